#include "localbackend/WebSite.h"

#include "Models/CatalogApp.h"
#include "Models/MacOSVersionTable.h"
#include "Models/VersionCell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace Quillmarten::LocalBackend {

namespace {

// Path prefixes: what follows one of them, up to the end of the path, names the application or
// bundle.
const QString appPrefix = QStringLiteral("/app/");
const QString statementPrefix = QStringLiteral("/statement/");
const QString storePrefix = QStringLiteral("/store/");
const QString helpPrefix = QStringLiteral("/help/");
// The tree path of the catalog: each child key of "v3/apps" is an application slug.
const QStringList cataloguePath{QStringLiteral("v3"), QStringLiteral("apps")};

QString escaped(const QString &text)
{
    // Qt's HTML escaping turns <, >, & and double quotes into entities, so text can go both
    // between tags and inside double-quoted attributes.
    return text.toHtmlEscaped();
}

HttpReply page(int status, const QString &title, const QString &body)
{
    // The title is escaped twice over, once for <title> and once for <h1>; `body` is inserted as
    // given, so each caller must escape outside text itself.
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>") +
        escaped(title) +
        QStringLiteral(
            " \u2014 Quillmarten</title>\n<style>body{font-family:sans-serif;max-width:46em;margin:2em "
            "auto;padding:0 1em;line-height:1.4}table{border-collapse:collapse}th,td{text-align:"
            "left;padding:.3em .8em;border-bottom:1px solid #ddd}.note{color:#666}</style>\n"
            "</head><body>\n<p class=\"note\"><a href=\"/\">Quillmarten</a> \u00b7 local stand-in "
            "for the web site</p>\n<h1>") +
        escaped(title) + QStringLiteral("</h1>\n") + body + QStringLiteral("</body></html>\n");
    // The pages hold catalog texts: nothing in them may run or load anything.
    return {status,
            QByteArrayLiteral("text/html; charset=utf-8"),
            html.toUtf8(),
            {{"Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'"}}};
}

HttpReply note(const QString &title, const QString &text)
{
    return page(200, title, QStringLiteral("<p>") + escaped(text) + QStringLiteral("</p>\n"));
}

// The word of the catalog's own reports for a verdict.
QString verdictWord(const std::optional<CommunityResult> &result)
{
    // A release with no community cell, or one whose cell has no result, reads "No reports".
    if (!result)
        return QStringLiteral("No reports");
    switch (*result) {
    case CommunityResult::worksFine:
        return RawStatusEntry::codingKeys[0];
    case CommunityResult::someProblems:
        return RawStatusEntry::codingKeys[1];
    case CommunityResult::doesntWork:
        return RawStatusEntry::codingKeys[2];
    // Conflicting reports have no coding key of their own and fall through to the "Mixed reports"
    // text below.
    case CommunityResult::conflicting:
        break;
    }
    return QStringLiteral("Mixed reports");
}

HttpReply homePage(const DatabaseTree &tree)
{
    // A missing or non-object catalog reads as an empty object, which leads to the "catalog is
    // empty" text.
    const QJsonObject catalog = tree.read(cataloguePath).toObject();
    QString list;
    for (auto it = catalog.begin(); it != catalog.end(); ++it) {
        // The link text is the record's "name" when that is a string, and otherwise the slug
        // itself.
        const QString name = it.value().toObject().value(QStringLiteral("name")).toString(it.key());
        // The slug is percent-encoded for the URL, then the whole link is HTML-escaped for the
        // attribute; a slug "a b" becomes href "/app/a%20b".
        list += QStringLiteral("<li><a href=\"") +
                escaped(appPrefix + QString::fromUtf8(QUrl::toPercentEncoding(it.key()))) +
                QStringLiteral("\">") + escaped(name) + QStringLiteral("</a></li>\n");
    }
    QString body = QStringLiteral("<p>This local stand-in serves the pages the program links to, made "
                                  "from the catalog it was seeded with.</p>\n");
    body += list.isEmpty() ? QStringLiteral("<p>The catalog is empty.</p>\n")
                           : QStringLiteral("<h2>Catalog</h2>\n<ul>\n") + list + QStringLiteral("</ul>\n");
    return page(200, QStringLiteral("Quillmarten"), body);
}

std::optional<CatalogApp> catalogApp(const QString &slug, const DatabaseTree &tree)
{
    // An invalid key is never read from the tree and is treated as not found.
    const QJsonValue stored =
        DatabaseTree::isValidKey(slug) ? tree.read(cataloguePath + QStringList{slug}) : QJsonValue();
    if (!stored.isObject())
        return std::nullopt;
    // The stored object is written back to compact JSON so that the catalog's own decoder parses
    // it the same way it parses the hosted data.
    return CatalogApp::decode(QJsonDocument(stored.toObject()).toJson(QJsonDocument::Compact));
}

HttpReply notInTheCatalog(const QString &slug)
{
    return page(404, QStringLiteral("Not in the catalog"),
                QStringLiteral("<p>The catalog has no application \u201c") + escaped(slug) +
                    QStringLiteral("\u201d.</p>\n"));
}

// A release's name with its version number, as a table cell.
QString releaseCell(const QString &release)
{
    return QStringLiteral("<td>") + escaped(MacOSVersionTable::displayName(release)) +
           QStringLiteral(" <span class=\"note\">") +
           escaped(MacOSVersionTable::familyVersionLabel(release)) + QStringLiteral("</span></td>");
}

HttpReply appPage(const QString &slug, const DatabaseTree &tree)
{
    const std::optional<CatalogApp> app = catalogApp(slug, tree);
    if (!app)
        return notInTheCatalog(slug);

    // Without a name in the record, the slug serves as the page title.
    const QString name = app->name.value_or(slug);
    QString body;
    if (app->developer && !app->developer->isEmpty())
        body += QStringLiteral("<p>by ") + escaped(*app->developer) + QStringLiteral("</p>\n");
    QString rows;
    const QStringList releases = MacOSVersionTable::allKeys();
    // Cells are asked for every known release, with no second argument, and come back keyed by
    // release.
    const VersionCells cells = versionCells(*app, std::nullopt, releases);
    for (const QString &release : releases) {
        const VersionCell cell = cells.value(release);
        // Releases with neither community reports nor a developer statement get no row, so the
        // table lists only releases that have something to show.
        if (!cell.community && !cell.developer)
            continue;
        QString counts;
        if (cell.community) {
            // The three counts follow the header's order; a cell with 3 fine, 1 problem and 0
            // failures shows "3 · 1 · 0".
            counts = QString::number(cell.community->worksFine) + QStringLiteral(" \u00b7 ") +
                     QString::number(cell.community->someProblems) + QStringLiteral(" \u00b7 ") +
                     QString::number(cell.community->doesntWork);
        }
        QString developer;
        if (cell.developer) {
            developer = escaped(cell.developer->status);
            if (cell.developer->appVersion)
                developer += QStringLiteral(" (") + escaped(*cell.developer->appVersion) + u')';
        }
        rows += QStringLiteral("<tr>") + releaseCell(release) + QStringLiteral("<td>") +
                escaped(verdictWord(cell.community ? cell.community->result : std::nullopt)) +
                QStringLiteral("</td><td>") + counts + QStringLiteral("</td><td>") + developer +
                QStringLiteral("</td></tr>\n");
    }
    // An application present in the catalog but with no cells at all still gets a 200 page, saying
    // it has no reports yet.
    if (rows.isEmpty()) {
        body += QStringLiteral("<p>No reports yet.</p>\n");
    } else {
        body += QStringLiteral("<table>\n<tr><th>Release</th><th>Verdict</th><th>Works fine \u00b7 Some "
                               "problems \u00b7 Doesn\u2019t work</th><th>Developer</th></tr>\n") +
                rows + QStringLiteral("</table>\n");
    }
    return page(200, name, body);
}

// Where a developer's statements about an application lead: what the developer said for each
// release, from the catalog record.
HttpReply statementPage(const QString &slug, const DatabaseTree &tree)
{
    const std::optional<CatalogApp> app = catalogApp(slug, tree);
    if (!app)
        return notInTheCatalog(slug);
    const QString name = app->name.value_or(slug);
    // Only statements filed under "osx" are shown; a record without developer statuses, or without
    // that key, gives no rows.
    const DeveloperStatusReleases *statements =
        app->developerStatus ? findValue(*app->developerStatus, u"osx") : nullptr;
    QString rows;
    // Rows follow the order of `MacOSVersionTable::allKeys`, not the order of the stored
    // statements.
    for (const QString &release : MacOSVersionTable::allKeys()) {
        const DeveloperStatus *statement = statements ? findValue(*statements, release) : nullptr;
        if (!statement)
            continue;
        // Absent version, author or date fields leave their cells empty rather than dropping the
        // row.
        rows += QStringLiteral("<tr>") + releaseCell(release) + QStringLiteral("<td>") +
                escaped(statement->status) + QStringLiteral("</td><td>") +
                escaped(statement->appVersion.value_or(QString())) + QStringLiteral("</td><td>") +
                escaped(statement->updatedBy.value_or(QString())) + QStringLiteral("</td><td>") +
                escaped(statement->updatedAt.value_or(QString())) + QStringLiteral("</td></tr>\n");
    }
    // A catalog application without a single statement gets a 404, unlike an application page
    // without reports.
    if (rows.isEmpty()) {
        return page(404, QStringLiteral("No developer statement"),
                    QStringLiteral("<p>The developer of \u201c") + escaped(name) +
                        QStringLiteral("\u201d has made no statement.</p>\n"));
    }
    QString body;
    if (app->developer && !app->developer->isEmpty())
        body += QStringLiteral("<p>What ") + escaped(*app->developer) + QStringLiteral(" says about ") +
                escaped(name) + QStringLiteral(" on each release.</p>\n");
    body += QStringLiteral("<table>\n<tr><th>Release</th><th>Status</th><th>App version</th><th>By</th>"
                           "<th>Updated</th></tr>\n") +
            rows + QStringLiteral("</table>\n");
    return page(200, QStringLiteral("Developer statement: ") + name, body);
}

// Where the store lookup's answer leads: the application's store page, with what the answer says.
HttpReply storePage(const QString &bundleId, const QJsonArray &results)
{
    // Only the first result counts; an empty array, or a first entry that is not an object, ends
    // in the 404 page.
    const QJsonObject result = results.isEmpty() ? QJsonObject() : results.first().toObject();
    if (result.isEmpty()) {
        return page(404, QStringLiteral("Not in the App Store"),
                    QStringLiteral("<p>The store knows no application \u201c") + escaped(bundleId) +
                        QStringLiteral("\u201d.</p>\n"));
    }
    QString body;
    const QString seller = result.value(QStringLiteral("sellerName")).toString();
    if (!seller.isEmpty())
        body += QStringLiteral("<p>by ") + escaped(seller) + QStringLiteral("</p>\n");
    const QString version = result.value(QStringLiteral("version")).toString();
    if (!version.isEmpty())
        body += QStringLiteral("<p>Version ") + escaped(version) + QStringLiteral("</p>\n");
    body += QStringLiteral("<p class=\"note\">This page stands for the application's App Store page. The "
                           "local stand-in offers nothing to download.</p>\n");
    // The title is the result's "trackName", or the bundle identifier when that is missing or not
    // a string.
    return page(200, result.value(QStringLiteral("trackName")).toString(bundleId), body);
}

} // namespace

std::optional<HttpReply> webSitePage(const QString &path, const DatabaseTree &tree, const StoreLookup &lookup)
{
    // Paths are compared exactly, so "/index.html" or a trailing slash is not the home page.
    if (path == u"/")
        return homePage(tree);
    if (path.startsWith(appPrefix)) {
        const QString slug = path.mid(appPrefix.size());
        // An empty slug ("/app/") or one with more segments ("/app/x/y") gives no page at all
        // rather than a 404, so the caller treats it like any unknown path.
        if (slug.isEmpty() || slug.contains(u'/'))
            return std::nullopt;
        return appPage(slug, tree);
    }
    if (path.startsWith(statementPrefix)) {
        const QString slug = path.mid(statementPrefix.size());
        if (slug.isEmpty() || slug.contains(u'/'))
            return std::nullopt;
        return statementPage(slug, tree);
    }
    if (path.startsWith(storePrefix)) {
        const QString bundleId = path.mid(storePrefix.size());
        if (bundleId.isEmpty() || bundleId.contains(u'/'))
            return std::nullopt;
        // An empty `lookup` function behaves like a lookup with no results and yields the store's
        // 404 page.
        return storePage(bundleId, lookup ? lookup(bundleId) : QJsonArray());
    }
    if (path == u"/register")
        return note(QStringLiteral("Create an account"),
                    QStringLiteral("The local stand-in makes no accounts: its accounts come from its seed. "
                                   "A local run prints its demo account when it starts."));
    if (path == u"/forgot-password")
        return note(QStringLiteral("Reset your password"),
                    QStringLiteral("The local stand-in sends no e-mail. A local run makes the demo account's "
                                   "password anew each time and prints it when it starts."));
    if (path == u"/contact")
        return note(QStringLiteral("Contact"),
                    QStringLiteral("Feedback and bug reports go to the Quillmarten web site; the local "
                                   "stand-in keeps nothing that is sent to it."));
    // Any path under "/help/", including "/help/" itself, gets the same help note.
    if (path.startsWith(helpPrefix))
        return note(QStringLiteral("Help"),
                    QStringLiteral("The program's help lives on the Quillmarten web site. For the local run, "
                                   "see the README of the source tree."));
    return std::nullopt;
}

} // namespace Quillmarten::LocalBackend
