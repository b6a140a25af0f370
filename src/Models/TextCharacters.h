#pragma once

#include <QStringView>

namespace Quillmarten {

// Helpers over user-perceived characters (extended grapheme clusters), which is what a user
// counts and what the rules on names and versions talk about.

// The cluster is a number when its first code point has a Unicode numeric type. That also covers
// the Han numerals, which are letters by general category.
bool isNumericCharacter(QStringView cluster);

// The number of clusters of `text`.
qsizetype characterCount(QStringView text);

// -1, 0 or 1 as `a` orders before, with or after `b` by code point (not by UTF-16 code unit,
// which puts the characters above U+FFFF before U+E000..U+FFFF).
int compareCodePoints(QStringView a, QStringView b);

// Calls `visit(QStringView cluster)` for each cluster of `text`, in order, until it returns false.
template<typename Visit> void forEachCharacter(QStringView text, Visit visit);

} // namespace Quillmarten

#include <QTextBoundaryFinder>

namespace Quillmarten {

template<typename Visit> void forEachCharacter(QStringView text, Visit visit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        if (!visit(text.mid(start, end - start)))
            return;
        start = end;
    }
}

} // namespace Quillmarten
