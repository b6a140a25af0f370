/*
 * Checks that reportDisabledReason returns no text when a row may be reported, and otherwise
 * returns the one reason the report button is disabled. The table fixes the precedence between
 * reasons. An unreadable version wins over everything. Next comes a missing release key, which
 * reads differently on and off macOS. Then a low-confidence suggestion, then an unmatched row
 * without a bundle id. A match with an empty slug counts as no match. Each table row builds its
 * input through row() and compares the returned optional text exactly.
 */
#include "InstalledAppFixture.h"
#include "ViewModelPrinters.h"
#include "ViewModels/ReportDisabledReason.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using OptionalText = std::optional<QString>;
using Confidence = AppMatch::Confidence;

// Lets the optional confidence travel through QTest::addColumn and QFETCH, which only accept types
// known to the meta-type system.
Q_DECLARE_METATYPE(std::optional<Quillmarten::AppMatch::Confidence>)

namespace {

// The expected reasons, compared character for character with what reportDisabledReason returns,
// so any change to the wording there must be repeated here.
const QString versionReason = u"Quillmarten can\u2019t read this app\u2019s version."_s;
const QString releaseReason = u"This macOS version isn\u2019t in the catalog yet."_s;
const QString suggestionReason =
    u"This match is a low-confidence suggestion \u2014 reporting is only enabled for a confident bundle ID "
    u"or exact-name match, so reports always land on the right app."_s;
const QString bundleIdReason = u"Quillmarten can\u2019t read this app\u2019s bundle id."_s;
const QString otherSystemReason = u"Reports are sent from the Mac that runs the app."_s;

// The installed app is always named "Alpha". A match is attached only when a confidence is given,
// and its slug is taken as passed, so a confident match can still carry an empty slug.
AppRow row(OptionalText version, OptionalText bundleId, std::optional<Confidence> confidence,
           const QString &slug)
{
    AppRow row;
    // installedApp takes the bundle id before the version, the reverse of this helper's
    // parameters.
    row.installed = installedApp(u"Alpha"_s, std::move(bundleId), std::move(version));
    if (confidence) {
        AppMatch match;
        match.catalogApp.slug = slug;
        match.catalogApp.name = u"Alpha"_s;
        match.confidence = *confidence;
        row.match = match;
    }
    return row;
}

} // namespace

class ReportDisabledReasonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reason_data()
    {
        QTest::addColumn<OptionalText>("version");
        QTest::addColumn<OptionalText>("osKey");
        QTest::addColumn<OptionalText>("bundleId");
        QTest::addColumn<std::optional<Confidence>>("confidence"); // none: no match
        QTest::addColumn<QString>("slug");
        QTest::addColumn<OptionalText>("expected");
        // Only matters when osKey is none: true expects the release reason, false the other-system
        // reason.
        QTest::addColumn<bool>("onMacOS");

        const OptionalText none;
        const OptionalText v1 = u"1.0"_s;
        const OptionalText macos14 = u"macos14"_s;
        const OptionalText id = u"com.example.alpha"_s;
        const std::optional<Confidence> unmatched;
        const QString slug = u"alpha"_s;

        QTest::newRow("confident bundle-id match")
            << v1 << macos14 << id << std::optional(Confidence::bundleId) << slug << none << true;
        QTest::newRow("exact-name match without a bundle id")
            << v1 << macos14 << none << std::optional(Confidence::exactName) << slug << none << true;
        // Only an absent version is unreadable; a present but empty string passes the version
        // check.
        QTest::newRow("an empty version text still counts as readable")
            << OptionalText(u""_s) << macos14 << id << std::optional(Confidence::bundleId) << slug << none
            << true;
        // Every other input is also missing here, yet only the version reason comes back.
        QTest::newRow("no version beats every other reason")
            << none << none << none << unmatched << QString() << OptionalText(versionReason) << true;
        QTest::newRow("no release key") << v1 << none << id << std::optional(Confidence::bundleId) << slug
                                        << OptionalText(releaseReason) << true;
        QTest::newRow("suggestion, even with a bundle id")
            << v1 << macos14 << id << std::optional(Confidence::suggestion) << slug
            << OptionalText(suggestionReason) << true;
        // The release check runs before the confidence check, so a suggestion on an unknown
        // release reports the release.
        QTest::newRow("suggestion on a release without a key")
            << v1 << none << id << std::optional(Confidence::suggestion) << slug
            << OptionalText(releaseReason) << true;
        // Reporting an unmatched row is allowed as long as its bundle id can be read.
        QTest::newRow("unmatched with a bundle id: the report adds it")
            << v1 << macos14 << id << unmatched << QString() << none << true;
        QTest::newRow("unmatched without a bundle id")
            << v1 << macos14 << none << unmatched << QString() << OptionalText(bundleIdReason) << true;
        // A suggestion with an empty slug is treated as unmatched, so the suggestion rule no
        // longer applies and the bundle id alone allows it.
        QTest::newRow("empty slug counts as unmatched: allowed with a bundle id")
            << v1 << macos14 << id << std::optional(Confidence::suggestion) << QString() << none << true;
        QTest::newRow("empty slug counts as unmatched: refused without one")
            << v1 << macos14 << none << std::optional(Confidence::bundleId) << QString()
            << OptionalText(bundleIdReason) << true;
        // Off macOS there is no running release; the reason says where reports come from.
        QTest::newRow("another system, confident match")
            << v1 << none << id << std::optional(Confidence::bundleId) << slug
            << OptionalText(otherSystemReason) << false;
        QTest::newRow("another system, unmatched with a bundle id")
            << v1 << none << id << unmatched << QString() << OptionalText(otherSystemReason) << false;
        QTest::newRow("another system, no version beats it")
            << none << none << id << unmatched << QString() << OptionalText(versionReason) << false;
    }

    void reason()
    {
        QFETCH(OptionalText, version);
        QFETCH(OptionalText, osKey);
        QFETCH(OptionalText, bundleId);
        QFETCH(std::optional<Confidence>, confidence);
        QFETCH(QString, slug);
        QFETCH(OptionalText, expected);
        QFETCH(bool, onMacOS);

        // The row is rebuilt for every table row, so no state carries from one case to the next.
        QCOMPARE(reportDisabledReason(row(version, bundleId, confidence, slug), osKey, onMacOS), expected);
    }
};

QTEST_GUILESS_MAIN(ReportDisabledReasonTest)
#include "tst_ReportDisabledReason.moc"
