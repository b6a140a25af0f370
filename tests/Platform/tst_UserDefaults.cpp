#include "Platform/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Quillmarten;

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class UserDefaultsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.json")); }

private Q_SLOTS:
    void init() { QFile::remove(settingsPath()); }

    void valuesKeepTheirKindAcrossRestarts_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::optional<bool>>("asBool");
        QTest::addColumn<std::optional<QString>>("asString");
        QTest::addColumn<std::optional<qint64>>("asInteger");
        QTest::addColumn<std::optional<double>>("asDouble");
        QTest::addColumn<std::optional<QStringList>>("asStringList");

        const std::optional<bool> noBool;
        const std::optional<QString> noString;
        const std::optional<qint64> noInteger;
        const std::optional<double> noDouble;
        const std::optional<QStringList> noList;

        QTest::newRow("false") << QVariant(false) << std::optional(false) << noString << noInteger << noDouble
                               << noList;
        QTest::newRow("true") << QVariant(true) << std::optional(true) << noString << noInteger << noDouble
                              << noList;
        QTest::newRow("text that reads like a Boolean")
            << QVariant(QStringLiteral("false")) << noBool << std::optional(QStringLiteral("false"))
            << noInteger << noDouble << noList;
        QTest::newRow("empty text") << QVariant(QString()) << noBool << std::optional(QString()) << noInteger
                                    << noDouble << noList;
        QTest::newRow("integer") << QVariant(qint64(42)) << noBool << noString << std::optional(qint64(42))
                                 << std::optional(42.0) << noList;
        QTest::newRow("large integer")
            << QVariant(qint64(1) << 40) << noBool << noString << std::optional(qint64(1) << 40)
            << std::optional(double(qint64(1) << 40)) << noList;
        QTest::newRow("fraction") << QVariant(2.5) << noBool << noString << noInteger << std::optional(2.5)
                                  << noList;
        QTest::newRow("list of texts")
            << QVariant(QStringList{QStringLiteral("/Applications"), QStringLiteral("/x")}) << noBool
            << noString << noInteger << noDouble
            << std::optional(QStringList{QStringLiteral("/Applications"), QStringLiteral("/x")});
        QTest::newRow("empty list") << QVariant(QStringList()) << noBool << noString << noInteger << noDouble
                                    << std::optional(QStringList());
        QTest::newRow("list holding a number") << QVariant(QVariantList{QStringLiteral("a"), 1}) << noBool
                                               << noString << noInteger << noDouble << noList;
    }

    void valuesKeepTheirKindAcrossRestarts()
    {
        QFETCH(QVariant, stored);
        QFETCH(std::optional<bool>, asBool);
        QFETCH(std::optional<QString>, asString);
        QFETCH(std::optional<qint64>, asInteger);
        QFETCH(std::optional<double>, asDouble);
        QFETCH(std::optional<QStringList>, asStringList);

        const QString key = QStringLiteral("checkAppUpdates");
        {
            UserDefaults writer(settingsPath());
            writer.setValue(key, stored);
        }
        // Only a fresh reader proves what the file holds. The in-memory store the fuzzing
        // reads the settings through must read the same bytes the same way.
        const UserDefaults fileReader(settingsPath());
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::unique_ptr<UserDefaults> memoryReader = UserDefaults::inMemory(file.readAll());
        for (const UserDefaults *reader :
             {&fileReader, static_cast<const UserDefaults *>(memoryReader.get())}) {
            QVERIFY(reader->contains(key));
            QCOMPARE(reader->boolValue(key), asBool);
            QCOMPARE(reader->stringValue(key), asString);
            QCOMPARE(reader->integerValue(key), asInteger);
            QCOMPARE(reader->doubleValue(key), asDouble);
            QCOMPARE(reader->stringListValue(key), asStringList);
        }
    }

    void dictionariesRoundTrip()
    {
        const QVariantMap versions{{QStringLiteral("1,2"), true}, {QStringLiteral("2,0"), true}};
        {
            UserDefaults writer(settingsPath());
            writer.setValue(QStringLiteral("analytics.reportedAppVersions"), versions);
        }
        const UserDefaults reader(settingsPath());
        QCOMPARE(reader.mapValue(QStringLiteral("analytics.reportedAppVersions")), std::optional(versions));
        QCOMPARE(reader.boolValue(QStringLiteral("analytics.reportedAppVersions")), std::nullopt);
    }

    void removedKeysStayRemoved()
    {
        {
            UserDefaults writer(settingsPath());
            writer.setValue(QStringLiteral("focusKey"), QStringLiteral("sequoia"));
            writer.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
            writer.remove(QStringLiteral("focusKey"));
        }
        const UserDefaults reader(settingsPath());
        QVERIFY(!reader.contains(QStringLiteral("focusKey")));
        QCOMPARE(reader.stringValue(QStringLiteral("focusKey")), std::nullopt);
        QCOMPARE(reader.stringValue(QStringLiteral("tableLens")), std::optional(QStringLiteral("info")));
    }

    void everyWriteAndRemovalSignalsLater()
    {
        UserDefaults defaults(settingsPath());
        QSignalSpy spy(&defaults, &UserDefaults::changed);

        defaults.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
        defaults.setValue(QStringLiteral("tableLens"), QStringLiteral("info"));
        defaults.setValue(QStringLiteral("checkAppUpdates"), false);
        defaults.remove(QStringLiteral("focusKey"));
        // Delivered on the event loop, never inside the writer's call.
        QCOMPARE(spy.count(), 0);

        QTRY_COMPARE(spy.count(), 4);
        QTest::qWait(20);
        QCOMPARE(spy.count(), 4);
    }

    void aCorruptFileReadsAsEmpty()
    {
        QFile file(settingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("checkAppUpdates=false\n[General]\n");
        file.close();

        {
            UserDefaults defaults(settingsPath());
            QCOMPARE(defaults.boolValue(QStringLiteral("checkAppUpdates")), std::nullopt);
            defaults.setValue(QStringLiteral("checkAppUpdates"), false);
            QCOMPARE(defaults.boolValue(QStringLiteral("checkAppUpdates")), std::optional(false));
        }
        // The unreadable file gives way to the new settings instead of refusing every later write.
        const UserDefaults reader(settingsPath());
        QCOMPARE(reader.boolValue(QStringLiteral("checkAppUpdates")), std::optional(false));
    }
};

QTEST_GUILESS_MAIN(UserDefaultsTest)
#include "tst_UserDefaults.moc"
