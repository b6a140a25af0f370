#include "Platform/SettingsFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class SettingsFileTest : public QObject
{
    Q_OBJECT

    static QStringList setAsideFiles(const QString &folder)
    {
        return QDir(folder).entryList({u"*-unreadable-*"_s}, QDir::Files);
    }

private Q_SLOTS:
    // A hand edit is read once the file stands still, but an editor may pause between two writes
    // of it: a file that reads as broken after a hand edit is set aside only when a second look
    // finds it as it was; one written whole by then is simply taken.
    void aBrokenFileIsTakenAsSuchAtASecondLook_data()
    {
        QTest::addColumn<QByteArray>("atTheSecondLook"); // empty: as at the first
        QTest::addColumn<bool>("setAside");

        QTest::newRow("the editor finished meanwhile")
            << QByteArray(R"({"tableLens": "info", "focusKey": "ventura"})") << false;
        QTest::newRow("still as it was") << QByteArray() << true;
        QTest::newRow("broken otherwise") << QByteArray("{\"tableLens\": \"info\", \"focusKey\": ") << true;
    }

    void aBrokenFileIsTakenAsSuchAtASecondLook()
    {
        QFETCH(QByteArray, atTheSecondLook);
        QFETCH(bool, setAside);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, R"({"tableLens": "compatibility"})"));
        SettingsFile file(path);
        const QJsonObject inUse = file.open().values;

        // Written half-way (braces left open trouble the meta-object compiler in a raw string).
        const QByteArray half = "{\"tableLens\": \"info\", \"focus";
        QVERIFY(writeFile(path, half));
        const SettingsFile::Outcome first = file.refresh(inUse);
        QVERIFY(first.lookAgain);
        QVERIFY(!first.unreadable);
        QCOMPARE(first.values, inUse);
        QVERIFY(setAsideFiles(dir.path()).isEmpty());
        QCOMPARE(readFile(path), half);

        // A different size: the second look tells the files apart.
        if (!atTheSecondLook.isEmpty())
            QVERIFY(writeFile(path, atTheSecondLook));
        SettingsFile::Outcome second = file.refresh(inUse);
        if (second.lookAgain && !atTheSecondLook.isEmpty())
            second = file.refresh(inUse);
        QVERIFY(!second.lookAgain);
        QCOMPARE(second.unreadable.has_value(), setAside);
        QCOMPARE(setAsideFiles(dir.path()).size(), setAside ? 1 : 0);
        QCOMPARE(second.values.value(u"tableLens"_s).toString(), u"info"_s);
        if (!setAside)
            QCOMPARE(second.values.value(u"focusKey"_s).toString(), u"ventura"_s);
    }

    // A change in the window is made to the file at once, broken or not: it cannot wait.
    void aChangeSetsABrokenFileAsideAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"settings.json"_s);
        QVERIFY(writeFile(path, R"({"tableLens": "compatibility",})"));
        SettingsFile file(path);
        QVERIFY(file.open().unreadable);
        QVERIFY(writeFile(path, R"({"tableLens": "info",})"));
        const SettingsFile::Outcome outcome =
            file.commit({[](QJsonObject &settings) { settings.insert(u"focusKey"_s, u"ventura"_s); }}, {});
        QVERIFY(!outcome.lookAgain);
        QVERIFY(outcome.unreadable);
        QCOMPARE(setAsideFiles(dir.path()).size(), 2);
        QCOMPARE(outcome.values.value(u"tableLens"_s).toString(), u"info"_s);
        QCOMPARE(outcome.values.value(u"focusKey"_s).toString(), u"ventura"_s);
    }
};

QTEST_GUILESS_MAIN(SettingsFileTest)
#include "tst_SettingsFile.moc"
