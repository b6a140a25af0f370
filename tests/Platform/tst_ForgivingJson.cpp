#include "Platform/ForgivingJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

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

        const QByteArray folders = R"("sourceDirectories": ["/Volumes/Apps", "/home/me/Mac"])";
        QTest::newRow("no mistake") << QByteArray("{" + folders + R"(, "checkAppUpdates": false})")
                                    << QByteArray("{" + folders + R"(, "checkAppUpdates": false})")
                                    << QStringList() << false;
        QTest::newRow("a comma before the closing brace")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false,})")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false})") << QStringList() << false;
        QTest::newRow("a comma before a closing bracket")
            << QByteArray(R"({"sourceDirectories": ["/Volumes/Apps",], "tableLens": "info"})")
            << QByteArray(R"({"sourceDirectories": ["/Volumes/Apps"], "tableLens": "info"})") << QStringList()
            << false;
        QTest::newRow("a missing comma between members")
            << QByteArray("{\n  \"tableLens\": \"info\"\n  \"checkAppUpdates\": false\n}")
            << QByteArray(R"({"tableLens": "info", "checkAppUpdates": false})") << QStringList() << false;
        QTest::newRow("a value that cannot be read")
            << QByteArray("{" + folders + R"(, "tableLens": info, "checkAppUpdates": false})")
            << QByteArray("{" + folders + R"(, "checkAppUpdates": false})") << QStringList{u"tableLens"_s}
            << false;
        QTest::newRow("a list left open")
            << QByteArray("{\"checkAppUpdates\": false, \"sourceDirectories\": [\"/Volumes/Apps\"}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"sourceDirectories"_s} << false;
        QTest::newRow("a text without its closing quote")
            << QByteArray("{\n\"tableLens\": \"info,\n\"checkAppUpdates\": false\n}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"tableLens"_s} << false;
        QTest::newRow("a name without its closing quote")
            << QByteArray("{\n\"tableLens: \"info\",\n\"checkAppUpdates\": false\n}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true;
        QTest::newRow("the last that reads counts")
            << QByteArray(R"({"focusKey": "macos14", "focusKey": "macos15", "focusKey": macos16})")
            << QByteArray(R"({"focusKey": "macos15"})") << QStringList() << false;
        QTest::newRow("one brace too many")
            << QByteArray(R"({"mainWindowFrame": {"x": 1}}, "checkAppUpdates": false})")
            << QByteArray(R"({"mainWindowFrame": {"x": 1}, "checkAppUpdates": false})") << QStringList()
            << false;
        QTest::newRow("cut off inside a member")
            << QByteArray("{" + folders + ", \"analytics.reportedOSKeys\": [\"macos14\", \"mac")
            << QByteArray("{" + folders + "}") << QStringList{u"analytics.reportedOSKeys"_s} << false;
        QTest::newRow("bytes that are no text in one value")
            << QByteArray("{\"tableLens\": \"\xff\xfe\", \"checkAppUpdates\": false}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList{u"tableLens"_s} << false;
        QTest::newRow("a comment") << QByteArray("{\n// mine\n\"checkAppUpdates\": false\n}")
                                   << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << true;
        QTest::newRow("a byte order mark")
            << QByteArray("\xEF\xBB\xBF{\"checkAppUpdates\": false,}")
            << QByteArray(R"({"checkAppUpdates": false})") << QStringList() << false;
        QTest::newRow("a list instead of an object")
            << QByteArray(R"([{"checkAppUpdates": false}])") << QByteArray("{}") << QStringList() << true;
        QTest::newRow("another format")
            << QByteArray("[General]\ncheckAppUpdates=false\n") << QByteArray("{}") << QStringList() << true;
        QTest::newRow("bytes that are no text")
            << QByteArray("\xff\xfe\x00{\x01", 5) << QByteArray("{}") << QStringList() << true;
        QTest::newRow("nothing") << QByteArray(" \n") << QByteArray("{}") << QStringList() << false;
    }

    void readsWhatAHandEditLeft()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QFETCH(QStringList, lostNames);
        QFETCH(bool, lostUnnamed);

        const RecoveredObject recovered = readObjectForgiving(text);
        QCOMPARE(recovered.members, QJsonDocument::fromJson(expected).object());
        QCOMPARE(recovered.lostNames, lostNames);
        QCOMPARE(recovered.lostUnnamed, lostUnnamed);
    }
};

QTEST_APPLESS_MAIN(ForgivingJsonTest)
#include "tst_ForgivingJson.moc"
