/*
 * Builds the column lists of the table's two lenses and answers each column's identity and long
 * header. Every column comes from one helper that pairs a kind, a header and a
 * minimum–ideal–maximum width triple with a comparator on the row field the column shows. Verdict
 * columns also carry their release key and take their header from the release table.
 */
#include "Views/Main/AppTableColumn.h"

#include "Models/MacOSVersionTable.h"

namespace Quillmarten {

namespace {

using Field = AppRowComparator::Field;

AppTableColumn column(AppTableColumn::Kind kind, QString header, Field field, AppTableColumn::Widths widths,
                      QString releaseKey = {})
{
    // Every column starts with an ascending comparator on its own field.
    return AppTableColumn{kind, std::move(releaseKey), std::move(header),
                          AppRowComparator{std::move(field), Qt::AscendingOrder}, widths};
}

AppTableColumn appColumn()
{
    return column(AppTableColumn::Kind::app, AppTableColumn::tr("App"), Field::name(), {240, 280, 360});
}

AppTableColumn verdictColumn(AppTableColumn::Kind kind, const QString &key)
{
    // Release names are shown as the release table has them, never translated.
    return column(kind, MacOSVersionTable::displayName(key), Field::version(key), {56, 64, 84}, key);
}

} // namespace

QString AppTableColumn::identity() const
{
    // Release columns are told apart by key, as "release:" plus the key. Every other kind is its
    // enum number, so the focus column stays "2" whichever release it shows.
    if (kind == Kind::release)
        return u"release:" + releaseKey;
    return QString::number(int(kind));
}

QString AppTableColumn::fullHeader() const
{
    if (!isVerdict())
        return header;
    // As the compatibility card names a release: "Sonoma, macOS 14".
    const QString version = MacOSVersionTable::familyVersionLabel(releaseKey);
    // A label equal to the key itself adds nothing, so the bare header is returned.
    return version == releaseKey ? header : header + u", " + version;
}

QList<AppTableColumn> AppTableColumn::compatibilityColumns(const QStringList &releaseKeys)
{
    QList<AppTableColumn> columns;
    // One slot for the application column plus one per release key.
    columns.reserve(releaseKeys.size() + 1);
    columns.append(appColumn());
    for (const QString &key : releaseKeys)
        columns.append(verdictColumn(Kind::release, key));
    return columns;
}

QList<AppTableColumn> AppTableColumn::infoColumns(const QString &focusKey, bool checkAppUpdates)
{
    QList<AppTableColumn> columns{
        appColumn(),
        verdictColumn(Kind::focus, focusKey),
        column(Kind::version, tr("Version"), Field::installedVersion(), {60, 76, 110}),
    };
    // With update checks on there are seven columns and Size moves from the fourth place to the
    // fifth; with them off there are six.
    if (checkAppUpdates)
        columns.append(column(Kind::update, tr("Update"), Field::update(), {70, 90, 130}));
    columns.append(column(Kind::size, tr("Size"), Field::size(), {64, 84, 120}));
    columns.append(column(Kind::architecture, tr("Architecture"), Field::architecture(), {110, 150, 200}));
    columns.append(column(Kind::framework, tr("Framework"), Field::framework(), {90, 112, 150}));
    return columns;
}

} // namespace Quillmarten
