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
// one pair after the other.
template<typename T> void normalizeKeys(KeyedList<T> &list)
{
    const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
    if (std::adjacent_find(list.cbegin(), list.cend(), [](const auto &a, const auto &b) {
            return !(a.first < b.first);
        }) == list.cend()) {
        return;
    }
    std::stable_sort(list.begin(), list.end(), byKey);
    KeyedList<T> unique;
    unique.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i + 1 < list.size() && list.at(i + 1).first == list.at(i).first)
            continue;
        unique.append(std::move(list[i]));
    }
    list = std::move(unique);
}

} // namespace Quillmarten
