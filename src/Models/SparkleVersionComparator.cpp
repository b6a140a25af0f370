/*
 * Orders version strings by splitting each into parts: runs of numeric characters, runs of other
 * characters, and single separators (".", "-", space). The split works on user-perceived
 * characters, so a combining mark stays with its base. compare() walks the two part lists side by
 * side, deciding first by part kind and then by value, and settles a shared prefix by what follows
 * in the longer list; beginsWithNumber() reuses the same split.
 */
#include "Models/SparkleVersionComparator.h"

#include "Models/TextCharacters.h"

#include <limits>
#include <optional>

namespace Quillmarten {

namespace {

bool isSeparator(QStringView cluster)
{
    // A cluster with a combining mark has more than one unit, so a "." carrying an accent is not a
    // separator.
    return cluster.size() == 1 && (cluster[0] == u'.' || cluster[0] == u'-' || cluster[0] == u' ');
}

// Only plain ASCII digits that fit a signed 64-bit value count as a number; anything else
// numeric-looking (other scripts, fractions, overflow) is compared as text.
std::optional<qint64> parseNumber(QStringView run)
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (QChar c : run) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        // Checks before multiplying so value * 10 + digit never overflows; nineteen 9s exceed the
        // maximum and the run falls back to text.
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

QList<SparkleVersionComparator::Part> SparkleVersionComparator::parts(const QString &version)
{
    QList<Part> result;
    QString run;
    bool runIsNumeric = false;

    const auto closeRun = [&] {
        if (run.isEmpty())
            return;
        Part part;
        // A numeric run that parseNumber rejects, such as Han numerals or an overflowing run,
        // becomes a string part.
        const std::optional<qint64> number = runIsNumeric ? parseNumber(run) : std::nullopt;
        if (number) {
            part.kind = Part::Kind::number;
            part.number = *number;
        } else {
            part.kind = Part::Kind::string;
            part.text = run;
        }
        result.append(part);
        run.clear();
    };

    forEachCharacter(version, [&](QStringView cluster) {
        if (isSeparator(cluster)) {
            closeRun();
            result.append(Part{Part::Kind::separator, 0, {}});
            return true;
        }
        const bool numeric = isNumericCharacter(cluster);
        // A switch between numeric and non-numeric characters ends the run: "10b2" gives number
        // 10, string "b", number 2.
        if (!run.isEmpty() && numeric != runIsNumeric)
            closeRun();
        run += cluster;
        runIsNumeric = numeric;
        return true;
    });
    // Flushes the last run, which no separator closed.
    closeRun();
    return result;
}

bool SparkleVersionComparator::beginsWithNumber(const QString &version)
{
    const QList<Part> all = parts(version);
    // An empty version has no parts and so does not begin with a number.
    return !all.isEmpty() && all.constFirst().kind == Part::Kind::number;
}

int SparkleVersionComparator::compare(const QString &a, const QString &b)
{
    const QList<Part> left = parts(a);
    const QList<Part> right = parts(b);
    const qsizetype common = std::min(left.size(), right.size());

    for (qsizetype i = 0; i < common; ++i) {
        const Part &l = left[i];
        const Part &r = right[i];
        // Kinds compare by enum order: "1.a" against "1.2" sets string "a" against number 2, so
        // "1.a" is older.
        if (l.kind != r.kind)
            return l.kind < r.kind ? -1 : 1;
        switch (l.kind) {
        case Part::Kind::number:
            if (l.number != r.number)
                return l.number < r.number ? -1 : 1;
            break;
        case Part::Kind::string: {
            // Canonically equivalent spellings of one text rank the same.
            const int order = compareCodePoints(l.text.normalized(QString::NormalizationForm_C),
                                                r.text.normalized(QString::NormalizationForm_C));
            if (order != 0)
                return order;
            break;
        }
        case Part::Kind::separator:
            // Separator parts all rank the same, whichever character they came from.
            break;
        }
    }
    if (left.size() == right.size())
        return 0;

    const bool leftIsLonger = left.size() > right.size();
    const QList<Part> &longer = leftIsLonger ? left : right;
    for (qsizetype i = common; i < longer.size(); ++i) {
        // Separators in the tail are skipped, so "1.0." ranks the same as "1.0".
        if (longer[i].kind == Part::Kind::separator)
            continue;
        // A trailing number makes the longer version newer (1.0.0 > 1.0); trailing text
        // marks a pre-release (1.0b1 < 1.0).
        const int longerIsNewer = longer[i].kind == Part::Kind::number ? 1 : -1;
        return leftIsLonger ? longerIsNewer : -longerIsNewer;
    }
    return 0;
}

} // namespace Quillmarten
