#include "Views/Main/AppTableModel.h"

#include "Views/Common/OutsideText.h"
#include "Views/Main/InfoCell.h"
#include "Views/Main/NameCell.h"

#include <QSet>

#include <utility>

namespace Quillmarten {

namespace {

// Calls `announce(first, last)` for each run of consecutive positions in `positions` (ascending).
template<typename Announce> void forEachRun(const QList<int> &positions, Announce announce)
{
    for (qsizetype i = 0; i < positions.size();) {
        qsizetype end = i + 1;
        while (end < positions.size() && positions.at(end) == positions.at(end - 1) + 1)
            ++end;
        announce(positions.at(i), positions.at(end - 1));
        i = end;
    }
}

// QUrl's own comparison works out each side's scheme first, which costs more than the rest of a
// row together; a path that was never changed still shares its data, and that settles it.
bool samePath(const QUrl &left, const QUrl &right)
{
    return const_cast<QUrl &>(left).data_ptr() == const_cast<QUrl &>(right).data_ptr() || left == right;
}

bool sameInstalled(const InstalledApp &left, const InstalledApp &right)
{
    // Bound by name so that a field added to InstalledApp stops this compiling until it is compared.
    const auto &[id, name, bundleId, version, path, architecture, updateSource, modificationDate,
                 readFailure] = left;
    return samePath(path, right.path) && id == right.id && name == right.name && bundleId == right.bundleId &&
           version == right.version && architecture == right.architecture &&
           updateSource == right.updateSource && modificationDate == right.modificationDate &&
           readFailure == right.readFailure;
}

// AppRow's equality (the revision is not part of it), with the bundle compared as above. Rows
// whose revisions tell nothing are compared this way against the rows shown.
bool sameRow(const AppRow &left, const AppRow &right)
{
    const auto &[installed, match, cells, info, update, revision] = left;
    return sameInstalled(installed, right.installed) && cells == right.cells && info == right.info &&
           update == right.update && match == right.match;
}

} // namespace

AppTableModel::AppTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int AppTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AppTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

MatrixCellView AppTableModel::verdictCell(const AppRow &row, const AppTableColumn &column) const
{
    MatrixCellView cell;
    if (const auto found = row.cells.constFind(column.releaseKey); found != row.cells.constEnd())
        cell.cell = *found;
    cell.appName = row.installed.name;
    cell.versionName = column.header;
    return cell;
}

QVariant AppTableModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole &&
        role != Qt::AccessibleDescriptionRole)
        return {};
    const AppRow &shown = *m_rows.at(index.row());
    const AppTableColumn &where = m_columns.at(index.column());

    if (where.kind == AppTableColumn::Kind::app) {
        if (role == Qt::DisplayRole)
            return OutsideText::shown(shown.installed.name);
        if (role == Qt::AccessibleTextRole)
            return OutsideText::shown(nameAccessibilityLabel(shown));
        return {};
    }
    if (where.isVerdict()) {
        const MatrixCellView cell = verdictCell(shown, where);
        switch (role) {
        case Qt::DisplayRole:
            return cell.glyph();
        // The catalog's words (a developer's statement and version) and the application's name
        // are in these.
        case Qt::ToolTipRole:
            return OutsideText::shownMultiline(cell.helpText());
        case Qt::AccessibleTextRole:
            return OutsideText::shown(cell.accessibilityLabel());
        case Qt::AccessibleDescriptionRole:
            return OutsideText::shown(cell.accessibilityValue());
        default:
            return {};
        }
    }
    const InfoCell cell = InfoCell::of(shown, where.kind);
    if (role == Qt::DisplayRole)
        return cell.text;
    if (role == Qt::AccessibleTextRole)
        return OutsideText::shown(cell.accessibleText());
    return {};
}

QVariant AppTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).header;
    // The headers are cut to their columns' widths.
    if (role == Qt::ToolTipRole)
        return m_columns.at(section).fullHeader();
    if (role == Qt::TextAlignmentRole) {
        const bool centred = m_columns.at(section).isVerdict();
        return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter) |
                                   (centred ? Qt::AlignHCenter : Qt::AlignLeading));
    }
    return {};
}

Qt::ItemFlags AppTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void AppTableModel::setRows(const AppRowList &rows)
{
    // Until the new rows are all in, the rows still shown point into the previous list.
    const AppRowList previous = std::exchange(m_shown, rows);
    // The identities worked out for the previous list go with it.
    if (!previous.source().isSharedWith(m_shown.source()))
        m_sourceIDs = QStringList(m_shown.source().size());
    // Background patches keep every row in its place; that case costs one pass and no lookups.
    bool samePlaces = m_shown.size() == m_rows.size();
    for (qsizetype i = 0; samePlaces && i < m_shown.size(); ++i)
        samePlaces = samePath(m_shown.at(i).installed.path, m_rows.at(i)->installed.path);
    if (!samePlaces)
        restructureRows();
    announceChangedRows();
}

void AppTableModel::restructureRows()
{
    const AppRowList &rows = m_shown;
    QStringList ids;
    ids.reserve(rows.size());
    QSet<QString> incoming;
    incoming.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString &id = m_sourceIDs[rows.sourcePosition(i)];
        if (id.isNull())
            id = rows.at(i).id();
        ids.append(id);
        incoming.insert(id);
    }
    if (incoming.size() != ids.size()) {
        // Two rows with one identity cannot be told apart; show the list as it is.
        beginResetModel();
        m_rows.clear();
        m_rows.reserve(rows.size());
        for (const AppRow &shown : rows)
            m_rows.append(&shown);
        m_ids = ids;
        rebuildRowIndex();
        endResetModel();
        return;
    }

    // Rows that go, from the bottom up, so that the places above stay valid.
    QList<int> leaving;
    for (int i = 0; i < m_ids.size(); ++i) {
        if (!incoming.contains(m_ids.at(i)))
            leaving.append(i);
    }
    for (qsizetype run = leaving.size(); run > 0;) {
        qsizetype first = run - 1;
        while (first > 0 && leaving.at(first - 1) == leaving.at(first) - 1)
            --first;
        const int from = leaving.at(first);
        const int to = leaving.at(run - 1);
        beginRemoveRows({}, from, to);
        m_rows.remove(from, to - from + 1);
        m_ids.remove(from, to - from + 1);
        endRemoveRows();
        run = first;
    }

    // The rows that stay, in their new order.
    const QSet<QString> staying(m_ids.cbegin(), m_ids.cend());
    QStringList stayingOrder;
    stayingOrder.reserve(m_ids.size());
    for (const QString &id : std::as_const(ids)) {
        if (staying.contains(id))
            stayingOrder.append(id);
    }
    if (stayingOrder != m_ids) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        QHash<QString, int> newPlace;
        newPlace.reserve(stayingOrder.size());
        for (int i = 0; i < stayingOrder.size(); ++i)
            newPlace.insert(stayingOrder.at(i), i);
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex &index : before)
            after.append(index.isValid() ? this->index(newPlace.value(m_ids.at(index.row())), index.column())
                                         : QModelIndex());
        QList<const AppRow *> reordered(m_rows.size());
        for (int i = 0; i < m_ids.size(); ++i)
            reordered[newPlace.value(m_ids.at(i))] = m_rows.at(i);
        m_rows = std::move(reordered);
        m_ids = stayingOrder;
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Rows that come, from the top down: everything above a new run is already in its place.
    QList<int> arriving;
    for (int i = 0; i < ids.size(); ++i) {
        if (!staying.contains(ids.at(i)))
            arriving.append(i);
    }
    forEachRun(arriving, [&](int from, int to) {
        beginInsertRows({}, from, to);
        for (int i = from; i <= to; ++i) {
            m_rows.insert(i, &rows.at(i));
            m_ids.insert(i, ids.at(i));
        }
        endInsertRows();
    });
    rebuildRowIndex();
}

void AppTableModel::announceChangedRows()
{
    QList<int> changed;
    for (int i = 0; i < m_shown.size(); ++i) {
        const AppRow *incoming = &m_shown.at(i);
        const AppRow *shown = std::exchange(m_rows[i], incoming);
        // Equal contents under another revision (a rebuild) are taken quietly, so that the next
        // patch finds the revision it knows.
        if (shown != incoming && !AppRow::sameRevision(*shown, *incoming) && !sameRow(*shown, *incoming))
            changed.append(i);
    }
    if (m_columns.isEmpty())
        return;
    const int lastColumn = int(m_columns.size()) - 1;
    forEachRun(changed, [&](int from, int to) { Q_EMIT dataChanged(index(from, 0), index(to, lastColumn)); });
}

void AppTableModel::rebuildRowIndex()
{
    m_rowByID.clear();
    m_rowByID.reserve(m_ids.size());
    for (int i = 0; i < m_ids.size(); ++i)
        m_rowByID.insert(m_ids.at(i), i);
}

void AppTableModel::setColumns(const QList<AppTableColumn> &columns)
{
    if (columns == m_columns)
        return;
    QStringList identities;
    for (const AppTableColumn &column : columns)
        identities.append(column.identity());
    const QSet<QString> incoming(identities.cbegin(), identities.cend());
    const auto startOver = [&] {
        beginResetModel();
        m_columns = columns;
        endResetModel();
    };
    if (incoming.size() != identities.size()) {
        startOver();
        return;
    }

    for (int i = int(m_columns.size()) - 1; i >= 0; --i) {
        if (incoming.contains(m_columns.at(i).identity()))
            continue;
        beginRemoveColumns({}, i, i);
        m_columns.remove(i);
        endRemoveColumns();
    }
    QStringList staying;
    for (const AppTableColumn &column : std::as_const(m_columns))
        staying.append(column.identity());
    const QSet<QString> stayingSet(staying.cbegin(), staying.cend());
    QStringList stayingOrder;
    for (const QString &identity : std::as_const(identities)) {
        if (stayingSet.contains(identity))
            stayingOrder.append(identity);
    }
    if (stayingOrder != staying) {
        // Columns never trade places in either lens; should they, the table starts over.
        startOver();
        return;
    }

    for (int i = 0; i < columns.size(); ++i) {
        if (stayingSet.contains(identities.at(i)))
            continue;
        beginInsertColumns({}, i, i);
        m_columns.insert(i, columns.at(i));
        endInsertColumns();
    }
    for (int i = 0; i < columns.size(); ++i) {
        if (m_columns.at(i) == columns.at(i))
            continue;
        // The same column under another release: the information lens's focus column.
        m_columns[i] = columns.at(i);
        Q_EMIT headerDataChanged(Qt::Horizontal, i, i);
        if (!m_rows.isEmpty())
            Q_EMIT dataChanged(index(0, i), index(int(m_rows.size()) - 1, i));
    }
}

void AppTableModel::setFocusKey(const QString &key)
{
    if (key == m_focusKey)
        return;
    m_focusKey = key;
    announceVerdictColumns();
}

void AppTableModel::announceVerdictColumns()
{
    // The tint moves from one release column to another; nothing the model answers changes.
    if (m_rows.isEmpty())
        return;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).kind == AppTableColumn::Kind::release)
            Q_EMIT dataChanged(index(0, i), index(int(m_rows.size()) - 1, i));
    }
}

} // namespace Quillmarten
