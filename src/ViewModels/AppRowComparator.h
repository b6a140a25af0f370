#pragma once

#include "Models/AppFramework.h"
#include "Models/AppRow.h"
#include "Models/CommunityResult.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>

namespace Quillmarten {

// What sorting needs of one row beyond its fields, worked out once per row rather than once per
// comparison.
struct AppRowSortKeys
{
    QCollatorSortKey name;
    // The framework's display name as a position in collation order; none without one.
    std::optional<int> frameworkRank;
    // Available, up to date, unknown: 0, 1, 2.
    int updateRank = 2;
};

// Builds sort keys with one collator for the current locale.
class AppRowSortKeyMaker
{
public:
    AppRowSortKeyMaker();

    AppRowSortKeys keys(const AppRow &row) const;
    // The same with the key of the row's name made before.
    AppRowSortKeys keys(const AppRow &row, const QCollatorSortKey &name) const;

private:
    QCollator m_collator;
    std::array<int, allAppFrameworks.size()> m_frameworkRanks{};
};

// Texts in which each run of digits compares by its number ("1.9" before "1.10") and everything
// else by code unit; no locale. -1, 0 or 1.
int compareNumericText(QStringView left, QStringView right);

// One sort key of the table: a column's field and its order. The list orders its rows by a list
// of them, most significant first; the table's columns carry one each.
struct AppRowComparator
{
    struct Field
    {
        enum class Kind
        {
            version, // the verdict at `releaseKey`
            name,
            installedVersion,
            size,
            architecture,
            framework,
            update,
        };

        Kind kind = Kind::name;
        QString releaseKey; // `version` only

        static Field version(const QString &releaseKey) { return {Kind::version, releaseKey}; }
        static Field name() { return {Kind::name, {}}; }
        static Field installedVersion() { return {Kind::installedVersion, {}}; }
        static Field size() { return {Kind::size, {}}; }
        static Field architecture() { return {Kind::architecture, {}}; }
        static Field framework() { return {Kind::framework, {}}; }
        static Field update() { return {Kind::update, {}}; }

        bool operator==(const Field &) const = default;
    };

    // What a row sorts by under one field. A row without a value sorts after every row with one
    // (in ascending order).
    struct Value
    {
        bool present = false;
        qint64 number = 0;
        const QString *text = nullptr; // installedVersion only; points into the row
    };

    Field field;
    Qt::SortOrder order = Qt::AscendingOrder;

    // -1 when `left` comes first, 1 when `right` does, 0 when neither. Equal values,
    // and two missing ones, fall back to the names; the order then inverts the whole result.
    int compare(const AppRow &left, const AppRow &right) const;
    // The same with keys made beforehand (the rows must outlive the values).
    Value value(const AppRow &row, const AppRowSortKeys &keys) const;
    // The value of a row with that verdict at the release of a `version` field.
    static Value verdictValue(const std::optional<CommunityResult> &verdict);
    template<typename CompareNames>
    int compare(const Value &left, const Value &right, CompareNames names) const
    {
        int result = 0;
        if (left.present && right.present)
            result = compareValues(left, right);
        else if (left.present != right.present)
            result = left.present ? -1 : 1;
        if (result == 0)
            result = std::clamp(names(), -1, 1);
        return order == Qt::DescendingOrder ? -result : result;
    }

    // Whether the field's values are small ranks: every field but size and installed version.
    bool hasRankValues() const
    {
        return field.kind != Field::Kind::size && field.kind != Field::Kind::installedVersion;
    }
    // For a field with rank values: one row's value and the rank of its name among the names in
    // collation order as one number. Ascending numbers are this comparator's forward order, and
    // equal numbers mean equal rows.
    static quint64 rankKey(const Value &value, quint32 nameRank)
    {
        const quint64 missing = value.present ? 0 : quint64(1) << 63;
        return missing | quint64(value.number) << 32 | nameRank;
    }

    bool operator==(const AppRowComparator &) const = default;

private:
    static int compareValues(const Value &left, const Value &right)
    {
        if (left.text && right.text)
            return compareNumericText(*left.text, *right.text);
        return left.number < right.number ? -1 : (left.number > right.number ? 1 : 0);
    }
};

size_t qHash(const AppRowComparator &comparator, size_t seed = 0) noexcept;

} // namespace Quillmarten

Q_DECLARE_METATYPE(Quillmarten::AppRowComparator)
