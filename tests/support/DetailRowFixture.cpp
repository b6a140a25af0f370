/*
 * Builds AppRow fixtures for the detail view tests. catalogRecord() decodes a catalog record from
 * JSON text, and detailRow() pairs an installed app with an optional record, computing its version
 * cells across every known macOS release key. sketchyRow() and lonerRow() use both to give one
 * matched row and one unmatched row.
 */
#include "DetailRowFixture.h"

#include "InstalledAppFixture.h"
#include "Models/MacOSVersionTable.h"

#include <QtDebug>

namespace Quillmarten {

CatalogApp catalogRecord(const QByteArray &json)
{
    std::optional<CatalogApp> record = CatalogApp::decode(json);
    if (!record) {
        qWarning("catalog record fixture does not decode: %s", json.constData());
        // A default record lets the test go on and fail on its comparisons instead of stopping
        // here.
        return {};
    }
    return *record;
}

AppRow detailRow(const InstalledApp &installed, std::optional<CatalogApp> record,
                 AppMatch::Confidence confidence)
{
    AppRow row;
    row.installed = installed;
    // Without a record the row keeps no match and default cells.
    if (record) {
        // As the row builder fills them: one cell per release.
        row.cells = versionCells(*record, installed.version, MacOSVersionTable::allKeys());
        // The cells are computed before the record is moved into the match; reversing the two
        // lines would read a moved-from record.
        row.match = AppMatch{std::move(*record), confidence};
    }
    return row;
}

AppRow sketchyRow()
{
    InstalledApp installed =
        installedApp(QStringLiteral("Sketchy"), QStringLiteral("com.pencil.Sketchy"), QStringLiteral("2.1"));
    installed.architecture = AppArchitecture::universal;
    // Sonoma carries counts for "2,1", the installed version, while Ventura has counts only for
    // "2,0", so each release shows a different case.
    return detailRow(installed, catalogRecord(R"({
        "slug": "sketchy", "name": "Sketchy", "developer": "Pencil Works",
        "bundle_id_osx": ["com.pencil.Sketchy"],
        "statuses": {"osx": {
            "macos14": {"2,1": {"Works fine": 3, "Some problems": 1, "Doesn't work": 0}},
            "ventura": {"2,0": {"Works fine": 0, "Some problems": 0, "Doesn't work": 2}}}},
        "developer_status": {"osx": {"macos14": {"status": "supported", "appVersion": "2.1",
                                                 "reference": "https://pencil.example/sonoma"}}}
    })"));
}

AppRow lonerRow()
{
    return detailRow(installedApp(QStringLiteral("Loner"), QStringLiteral("org.example.Loner")));
}

} // namespace Quillmarten
