/*
 * Strings that misread when taken as markup or reordered, plus two checks for tests:
 * asShownInToolTip mirrors the tooltip's choice between plain text and markup, and hasBidiControl
 * finds characters that reorder text.
 */
#include "HostileTexts.h"

#include <QTest>
#include <QTextDocument>

namespace Quillmarten::HostileTexts {

QString markup()
{
    return QStringLiteral("<b>Bold</b> <img src=\"file:///etc/passwd\">");
}

QString reversed()
{
    return QStringLiteral("\u202eexe.lanimreT");
}

QString reversedAsStored()
{
    return QStringLiteral("exe.lanimreT");
}

QString endlessWord()
{
    // A single repeated character with no space, so a layout finds nowhere to wrap.
    return QString(100'000, u'W');
}

void addTextsAndReadings()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("read");
    // The markup row must read exactly as typed, tags included, not as formatting.
    QTest::newRow("markup") << markup() << markup();
    // The reversed row must read in stored order, without the override taking effect.
    QTest::newRow("right-to-left override") << reversed() << reversedAsStored();
}

QString asShownInToolTip(const QString &tip)
{
    // The tooltip's label decides this way between plain text and markup.
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    // Parsed as HTML, then reduced to the visible text.
    document.setHtml(tip);
    return document.toPlainText();
}

bool hasBidiControl(const QString &text)
{
    for (const QChar character : text) {
        // Explicit embeddings, overrides, isolates and their terminators, found by Unicode bidi
        // class.
        switch (character.direction()) {
        case QChar::DirLRE:
        case QChar::DirRLE:
        case QChar::DirLRO:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            break;
        }
        // The direction marks are invisible characters of a strong direction.
        if (character == QChar(0x200e) || character == QChar(0x200f) || character == QChar(0x061c))
            return true;
    }
    return false;
}

} // namespace Quillmarten::HostileTexts
