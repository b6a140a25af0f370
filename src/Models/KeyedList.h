#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <utility>

namespace Quillmarten {

// A small map kept as a list of (key, value) pairs in key order with unique keys. The catalog holds
// tens of thousands of maps with two or three entries each: a list costs one allocation where a map
// costs one per entry, and it is implicitly shared like the other Qt containers. Two lists in key
// order are equal exactly when the maps they stand for are equal.
template<typename T> using KeyedList = QList<std::pair<QString, T>>;

// The value under `key`, or null. Works on lists in any order.
template<typename T> const T *findValue(const KeyedList<T> &list, QStringView key)
{
    for (const auto &[itemKey, value] : list) {
        if (itemKey == key)
            return &value;
    }
    return nullptr;
}

// Puts the list in key order; of equal keys the one listed last stays, as when inserting into a map
// one pair after the other. Works in place: the catalog's lists are short and mostly in order.
template<typename T> void normalizeKeys(KeyedList<T> &list)
{
    const auto before = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (std::adjacent_find(list.cbegin(), list.cend(), [](const auto &a, const auto &b) {
            return !(a.first < b.first);
        }) == list.cend()) {
        return;
    }
    auto *items = list.data();
    const qsizetype size = list.size();
    if (size <= 16) {
        // A stable insertion sort, which needs no buffer.
        for (qsizetype i = 1; i < size; ++i) {
            if (!before(items[i], items[i - 1]))
                continue;
            auto item = std::move(items[i]);
            qsizetype j = i;
            for (; j > 0 && before(item, items[j - 1]); --j)
                items[j] = std::move(items[j - 1]);
            items[j] = std::move(item);
        }
    } else {
        std::stable_sort(list.begin(), list.end(), before);
        items = list.data();
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (i + 1 < size && items[i + 1].first == items[i].first)
            continue;
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
    }
    list.erase(list.begin() + kept, list.end());
}

} // namespace Quillmarten
