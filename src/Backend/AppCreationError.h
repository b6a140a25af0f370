#pragma once

#include "Platform/Error.h"

#include <QHashFunctions>

namespace Quillmarten {

// An installed application that cannot be given a catalog record. Failures of the database
// come unchanged from the database client (DatabaseError).
class AppCreationError : public Error
{
public:
    enum class Kind
    {
        // The application has no bundle identifier (or there is no application at all).
        missingBundleId,
        // Every identifier tried was already taken.
        uniqueIdAllocationFailed,
        // The application's name gives no catalog slug: it holds no letter a to z, digit,
        // "_" or space.
        unusableName,
    };

    explicit AppCreationError(Kind kind);

    Kind kind() const noexcept { return m_kind; }

    bool operator==(const AppCreationError &other) const noexcept { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

inline size_t qHash(const AppCreationError &error, size_t seed = 0) noexcept
{
    return ::qHash(int(error.kind()), seed);
}

} // namespace Quillmarten
