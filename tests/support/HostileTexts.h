#pragma once

#include <QString>

namespace Quillmarten::HostileTexts {

// Markup that Qt would draw bold and with an image read from a local file, were it taken for
// markup.
QString markup();
// A right-to-left override in front of "exe.lanimreT", which then reads as "Terminal.exe".
QString reversed();
// What the reversed text must read as: its characters in their stored order.
QString reversedAsStored();
// One word of 100,000 characters, with no place to break it.
QString endlessWord();

// For a test's data: the columns "text" (as it comes from outside) and "read" (what the user must
// read of it), with a row for the markup and one for the reversed text.
void addTextsAndReadings();

// What Qt's tooltip (and help text) shows for `tip`: the text itself, or the text of the markup Qt
// takes it for, in which an image stands as U+FFFC.
QString asShownInToolTip(const QString &tip);
// Whether `text` still holds a control that reorders the characters around it.
bool hasBidiControl(const QString &text);

} // namespace Quillmarten::HostileTexts
