#include "Platform/ForgivingJson.h"
#include "SettingsFiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <optional>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(std::optional<qsizetype>)

namespace {

QByteArray jsonOf(const QVariantMap &members)
{
    return QJsonDocument(QJsonObject::fromVariantMap(members)).toJson();
}

QVariantMap without(QVariantMap members, const QString &name)
{
    members.remove(name);
    return members;
}

QByteArray replaced(QByteArray text, const QByteArray &before, const QByteArray &after)
{
    return text.replace(before, after);
}

} // namespace

class ForgivingJsonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsWhatAHandEditLeft_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected"); // the members, as a JSON object
        QTest::addColumn<QStringList>("lostNames");
        QTest::addColumn<bool>("lostUnnamed");
        QTest::addColumn<std::optional<qsizetype>>("endsEarlyAt");

        const std::optional<qsizetype> none;
        const QByteArray folders = R"("sourceDirectories": ["/Volumes/Apps", "/home/me/Mac"])";
        QTest::newRow("no mistake") << QByteArray("{" + folders + R"(, "checkAppUpdates": false})")
                                    << QByteArray("{" + folders + R"(, "checkAppUpdates": false})")
                                    << QStringList() << false << none;
        QTest::newRow("a comma before the closing brace")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false,})")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false})") << QStringList() << false << none;
        QTest::newRow("a comma before a closing bracket")
            << QByteArray(R"({"sourceDirectories": ["/Volumes/Apps",], "tableLens": "info"})")
            << QByteArray(R"({"sourceDirectories": ["/Volumes/Apps"], "tableLens": "info"})") << QStringList()
            << false << none;
        QTest::newRow("a missing comma between members")
            << QByteArray("{\n  \"tableLens\": \"info\"\n  \"checkAppUpdates\": false\n}")
            << QByteArray(R"({"tableLens": "info", "checkAppUpdates": false})") << QStringList() << false
            << none;
        QTest::newRow("a value that cannot be read")
            << QByteArray("{" + folders + R"(, "tableLens": info, "checkAppUpdates": false})")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false})") << QStringList{u"tableLens"_s}
            << false << none;
        QTest::newRow("a list left open")
            << QByteArray("{\"checkAppUpdates\": false, \"sourceDirectories\": [\"/Volumes/Apps\"}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"sourceDirectories"_s} << false
            << none;
        QTest::newRow("a text without its closing quote")
            << QByteArray("{\n\"tableLens\": \"info,\n\"checkAppUpdates\": false\n}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"tableLens"_s} << false << none;
        QTest::newRow("a name without its closing quote")
            << QByteArray("{\n\"tableLens: \"info\",\n\"checkAppUpdates\": false\n}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true << none;
        QTest::newRow("the last that reads counts")
            << QByteArray(R"({"focusKey": "macos14", "focusKey": "macos15", "focusKey": macos16})")
            << QByteArray(R"({"focusKey": "macos15"})") << QStringList() << false << none;
        QTest::newRow("one brace too many")
            << QByteArray(R"({"mainWindowFrame": {"x": 1}}, "checkAppUpdates": false})")
            << QByteArray(R"({"mainWindowFrame": {"x": 1}, "checkAppUpdates": false})") << QStringList()
            << false << none;
        const QByteArray cutInAList = "{" + folders + ", \"analytics.reportedOSKeys\": [\"macos14\", \"mac";
        QTest::newRow("cut off inside a member")
            << cutInAList << QByteArray("{" + folders + "}") << QStringList{u"analytics.reportedOSKeys"_s}
            << false << std::optional(cutInAList.size());
        QTest::newRow("bytes that are no text in one value")
            << QByteArray("{\"tableLens\": \"\xff\xfe\", \"checkAppUpdates\": false}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"tableLens"_s} << false << none;
        QTest::newRow("a comment") << QByteArray("{\n// mine\n\"checkAppUpdates\": false\n}")
                                   << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true
                                   << none;
        QTest::newRow("a byte order mark")
            << QByteArray("\xEF\xBB\xBF{\"checkAppUpdates\": false,}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << false << none;
        QTest::newRow("a list instead of an object") << QByteArray(R"([{"checkAppUpdates": false}])")
                                                     << QByteArray("{}") << QStringList() << true << none;
        QTest::newRow("another format") << QByteArray("[General]\ncheckAppUpdates=false\n")
                                        << QByteArray("{}") << QStringList() << true << none;
        QTest::newRow("bytes that are no text")
            << QByteArray("\xff\xfe\x00{\x01", 5) << QByteArray("{}") << QStringList() << true << none;
        QTest::newRow("nothing") << QByteArray(" \n") << QByteArray("{}") << QStringList() << false << none;

        QTest::newRow("text after the end")
            << QByteArray(R"({"checkAppUpdates": false} and more)")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true << none;

        // A quote too many or too few at a name whose value is an object or a list: what the value
        // holds is no setting of its own.
        const QVariantMap inUse = settingsInUse();
        const QByteArray asWritten = settingsFileAsWritten(inUse);
        const QByteArray frame = R"("mainWindowFrame")";
        QTest::newRow("a quote doubled before a name that opens an object")
            << replaced(asWritten, frame, "\"" + frame) << jsonOf(without(inUse, u"mainWindowFrame"_s))
            << QStringList() << true << none;
        QTest::newRow("a quote left out before a name that opens an object")
            << replaced(asWritten, frame, frame.mid(1)) << jsonOf(without(inUse, u"mainWindowFrame"_s))
            << QStringList() << true << none;
        QTest::newRow("a quote left out after a name that opens an object")
            << replaced(asWritten, frame, frame.chopped(1)) << jsonOf(without(inUse, u"mainWindowFrame"_s))
            << QStringList() << true << none;
        QTest::newRow("a quote doubled before a name that opens a list")
            << replaced(asWritten, R"("sourceDirectories")", "\"\"sourceDirectories\"")
            << jsonOf(without(inUse, u"sourceDirectories"_s)) << QStringList() << true << none;

        // Cut short, as a full disk or a crash leaves a file: every member before the cut is read,
        // and the end is told apart from a mistake.
        const QByteArray installID = asWritten.left(100);
        QVERIFY(installID.endsWith(inUse.value(u"analytics.installID"_s).toString().toUtf8().left(27)));
        QTest::newRow("cut short inside the install id")
            << installID << QByteArray(R"({"analytics.firstLaunchRecorded": true})")
            << QStringList{u"analytics.installID"_s} << false << std::optional<qsizetype>(100);
        const QByteArray inTheFrame = asWritten.left(asWritten.indexOf(R"("width")"));
        QTest::newRow("cut short inside an object")
            << inTheFrame
            << jsonOf(without(without(without(inUse, u"mainWindowFrame"_s), u"sourceDirectories"_s),
                              u"tableLens"_s))
            << QStringList{u"mainWindowFrame"_s} << false << std::optional(inTheFrame.size());
        const QByteArray betweenMembers = asWritten.left(asWritten.indexOf(R"("focusKey")"));
        QTest::newRow("cut short between members")
            << betweenMembers
            << jsonOf({{u"analytics.firstLaunchRecorded"_s, true},
                       {u"analytics.installID"_s, inUse.value(u"analytics.installID"_s)},
                       {u"checkAppUpdates"_s, false}})
            << QStringList() << false << std::optional(betweenMembers.size());
        const QByteArray beforeTheEnd = asWritten.left(asWritten.lastIndexOf('}'));
        QTest::newRow("cut short before the closing brace")
            << beforeTheEnd << jsonOf(inUse) << QStringList() << false << std::optional(beforeTheEnd.size());
        const QByteArray afterABraceTooMany = R"({"mainWindowFrame": {"x": 1}}, "checkAppUpdates": false)";
        QTest::newRow("cut short after a brace too many")
            << afterABraceTooMany << QByteArray(R"({"mainWindowFrame": {"x": 1}, "checkAppUpdates": false})")
            << QStringList() << false << std::optional(afterABraceTooMany.size());
    }

    void readsWhatAHandEditLeft()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, lostNames);
        QFETCH(bool, lostUnnamed);
        QFETCH(std::optional<qsizetype>, endsEarlyAt);

        const RecoveredObject recovered = readObjectForgiving(text);
        QCOMPARE(recovered.members, QJsonDocument::fromJson(expected).object());
        QCOMPARE(recovered.lostNames, lostNames);
        QCOMPARE(recovered.lostUnnamed, lostUnnamed);
        QCOMPARE(recovered.endsEarlyAt, endsEarlyAt);
    }
};

QTEST_GUILESS_MAIN(ForgivingJsonTest)
#include "tst_ForgivingJson.moc"
