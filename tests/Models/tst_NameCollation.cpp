/*
 * Checks the collator that nameCollator builds for a locale. Order rows require the first name to
 * sort strictly before the second, checked in both directions. ignoresCase rows require names that
 * differ only in case to compare equal.
 */
#include "Models/NameCollation.h"

#include <QLocale>
#include <QTest>

using namespace Quillmarten;

class tst_NameCollation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");

        const QLocale c = QLocale::c();
        QTest::newRow("C: accented letter among its base letters")
            << c << QStringLiteral("éclair") << QStringLiteral("Zeta");
        QTest::newRow("C: lower case before a later capital")
            << c << QStringLiteral("apple") << QStringLiteral("Banana");
        QTest::newRow("C: capital before a later lower case")
            << c << QStringLiteral("Apple") << QStringLiteral("banana");
        QTest::newRow("German") << QLocale(QLocale::German) << QStringLiteral("Äpfel")
                                << QStringLiteral("Zucker");
    }

    void order()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, first);
        QFETCH(QString, second);
        const QCollator collator = nameCollator(locale);
        QVERIFY(collator.compare(first, second) < 0);
        // Reversing the arguments must flip the sign, so a collator that returned a constant would
        // fail.
        QVERIFY(collator.compare(second, first) > 0);
    }

    void ignoresCase_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("English") << QLocale(QLocale::English);
    }

    void ignoresCase()
    {
        QFETCH(QLocale, locale);
        QCOMPARE(nameCollator(locale).compare(QStringLiteral("Safari"), QStringLiteral("SAFARI")), 0);
    }
};

QTEST_GUILESS_MAIN(tst_NameCollation)
#include "tst_NameCollation.moc"
