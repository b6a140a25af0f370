#pragma once

#include <QString>

#include <array>
#include <string_view>
#include <variant>

namespace Quillmarten {

namespace Detail {
struct InlineAscii
{
    std::array<char, 31> bytes{};
    unsigned char length = 0;

    friend bool operator==(const InlineAscii &, const InlineAscii &) = default;
};
} // namespace Detail

// A text kept without an allocation when it is short and ASCII, as the catalog's timestamps are;
// any other text is held as a QString. Every text has one form, so equal texts compare equal.
class CompactText
{
public:
    CompactText() = default;
    // Implicit, so that it can be set like the QString it stands for.
    CompactText(const QString &text);
    static CompactText fromUtf8(std::string_view utf8);

    QString toString() const;

    friend bool operator==(const CompactText &, const CompactText &) = default;

private:
    using Ascii = Detail::InlineAscii;

    std::variant<Ascii, QString> m_text;
};

} // namespace Quillmarten
