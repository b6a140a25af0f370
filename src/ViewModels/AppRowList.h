#pragma once

#include "Models/AppRow.h"

#include <QList>
#include <QMetaType>

#include <iterator>

namespace Quillmarten {

// Rows picked from a list of rows, in an order of their own. The list is shared rather than
// copied, so making one costs no more than its positions, and it keeps showing the rows it was
// made from after their owner has published others.
class AppRowList
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AppRow;
        using difference_type = qsizetype;
        using pointer = const AppRow *;
        using reference = const AppRow &;

        const_iterator() = default;
        const_iterator(const AppRowList *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        {}

        reference operator*() const { return m_list->at(m_index); }
        pointer operator->() const { return &m_list->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        const AppRowList *m_list = nullptr;
        qsizetype m_index = 0;
    };

    AppRowList() = default;
    // `positions` index `source`.
    AppRowList(QList<AppRow> source, QList<qsizetype> positions)
        : m_source(std::move(source))
        , m_positions(std::move(positions))
    {}

    qsizetype size() const { return m_positions.size(); }
    bool isEmpty() const { return m_positions.isEmpty(); }
    const AppRow &at(qsizetype i) const { return m_source.at(m_positions.at(i)); }
    const AppRow &operator[](qsizetype i) const { return at(i); }
    // The list the rows are picked from, and where row `i` stands in it.
    const QList<AppRow> &source() const { return m_source; }
    qsizetype sourcePosition(qsizetype i) const { return m_positions.at(i); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    QList<AppRow> toList() const;

    // The same rows in the same order.
    bool operator==(const AppRowList &other) const;

private:
    QList<AppRow> m_source;
    QList<qsizetype> m_positions;
};

} // namespace Quillmarten

Q_DECLARE_METATYPE(Quillmarten::AppRowList)
