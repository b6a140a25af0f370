#pragma once

#include <QString>

namespace Quillmarten {

// Byte counts as file sizes are shown: decimal units (1,000 bytes to the kilobyte), the unit
// chosen by magnitude, no decimals up to kilobytes, one for megabytes, two above, trailing zeros
// dropped, and "Zero KB" for nothing. Numbers follow the default locale.
class ByteCountFormatter
{
public:
    QString string(qint64 byteCount) const;
};

// The one formatter every byte count of the windows goes through.
const ByteCountFormatter &byteCountFormatter();

} // namespace Quillmarten
