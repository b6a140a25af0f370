#pragma once

#include <QList>
#include <QString>

namespace Quillmarten {

// The one ordering of version strings the program uses to decide whether something is newer:
// update results against installed versions, appcast items against each other and against
// the running system. compare() is antisymmetric for every pair of strings.
class SparkleVersionComparator
{
public:
    SparkleVersionComparator() = delete;

    // -1 when a is older than b, 0 when they rank the same, +1 when a is newer.
    static int compare(const QString &a, const QString &b);
    // Whether the version begins with a number. Only then does compare() weigh it against a
    // numbered version by its numbers: text in front (markup, a word) ranks it below every
    // number, whatever follows.
    static bool beginsWithNumber(const QString &version);

private:
    struct Part
    {
        enum class Kind
        {
            // Declared in rank order: a string ranks below a separator, which ranks below a number.
            string,
            separator,
            number,
        };
        Kind kind = Kind::separator;
        qint64 number = 0;
        QString text;

        bool operator==(const Part &) const = default;
    };

    static QList<Part> parts(const QString &version);
};

} // namespace Quillmarten
