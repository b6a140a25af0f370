#pragma once

#include <QString>

#include <optional>

namespace Quillmarten {

// Tells of one file's failed writes once per run of them: while writes keep failing, such as on
// a full disk, only the first failure is told, and the next one after a write that succeeded is
// told again. A log that repeats the same line at every save would bury what else it says.
class WriteFailureNotice
{
public:
    explicit WriteFailureNotice(QString path);

    // The outcome of one write of the file: none when it succeeded, else the reason. Gives the
    // line to tell (the file's name and the reason), or none when there is nothing to tell.
    std::optional<QString> note(const std::optional<QString> &failure);

private:
    QString m_path;
    bool m_failing = false;
};

} // namespace Quillmarten
