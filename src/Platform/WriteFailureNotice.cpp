/*
 * Turns each write outcome into a log line only when failing starts.
 */
#include "Platform/WriteFailureNotice.h"

#include "Platform/WholeFile.h"

#include <utility>

namespace Quillmarten {

WriteFailureNotice::WriteFailureNotice(QString path)
    : m_path(std::move(path))
{}

std::optional<QString> WriteFailureNotice::note(const std::optional<QString> &failure)
{
    // Stores the new state before deciding: outcomes fail, fail, succeed, fail tell only the first
    // and fourth.
    const bool wasFailing = std::exchange(m_failing, failure.has_value());
    if (!failure || wasFailing)
        return std::nullopt;
    return WholeFile::failureLine(m_path, *failure);
}

} // namespace Quillmarten
