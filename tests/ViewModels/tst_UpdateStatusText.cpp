/*
 * Checks updateStatusText, which turns an update availability and an optional update source into a
 * short status. A known availability, either a version on offer or up to date, decides the text
 * whatever the source is. An unknown availability falls back to naming the source, or to Unknown
 * when there is no source.
 */
#include "ViewModels/UpdateStatusText.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class UpdateStatusTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<UpdateAvailability>("availability");
        QTest::addColumn<std::optional<UpdateSource>>("source");
        QTest::addColumn<QString>("text");

        const std::optional<UpdateSource> feed =
            UpdateSource::sparkle(QUrl(u"https://example.com/appcast.xml"_s));
        // The version text holds "%1" and must come through literally, so the function must not
        // treat it as a placeholder to fill.
        QTest::newRow("available") << UpdateAvailability::available(u"2.0 %1"_s) << feed
                                   << u"2.0 %1 available"_s;
        // Up to date wins even though a source is given.
        QTest::newRow("up to date") << UpdateAvailability::upToDate()
                                    << std::optional(UpdateSource::macAppStore()) << u"Up to date"_s;
        QTest::newRow("unknown, appcast") << UpdateAvailability::unknown() << feed << u"via Sparkle"_s;
        QTest::newRow("unknown, App Store")
            << UpdateAvailability::unknown() << std::optional(UpdateSource::macAppStore())
            << u"via Mac App Store"_s;
        // An empty optional is the only case with no source to name.
        QTest::newRow("unknown, no source")
            << UpdateAvailability::unknown() << std::optional<UpdateSource>() << u"Unknown"_s;
    }

    void text()
    {
        QFETCH(UpdateAvailability, availability);
        QFETCH(std::optional<UpdateSource>, source);
        QFETCH(QString, text);
        QCOMPARE(updateStatusText(availability, source), text);
    }
};

QTEST_MAIN(UpdateStatusTextTest)
#include "tst_UpdateStatusText.moc"
