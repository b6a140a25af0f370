#pragma once

#include <QString>

namespace Quillmarten {

// The folders the program keeps its files in. Each falls back to the temporary folder when the
// system cannot name the standard one. On Linux they follow the XDG base directories:
//   Application Support: $XDG_DATA_HOME/Quillmarten  (~/.local/share/Quillmarten)
//   Caches:              $XDG_CACHE_HOME/Quillmarten (~/.cache/Quillmarten)
//   Logs:                $XDG_STATE_HOME/Quillmarten (~/.local/state/Quillmarten)
//   Library:             $XDG_DATA_HOME              (where other programs keep their data)
// Nothing here creates a folder; the callers create what they write into.
class StandardFolders
{
public:
    static QString programFolderName();

    static QString applicationSupport();
    static QString caches();
    static QString logs();
    static QString library();
    static QString temporary();
};

} // namespace Quillmarten
