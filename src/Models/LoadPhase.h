/*
 * Holds the store's load state as a kind plus a message; only failed fills the message, and
 * equality compares both, so two failures with different messages are unequal.
 */
#pragma once

#include <QString>

namespace Quillmarten {

// Load state of the library store.
struct LoadPhase
{
    enum class Kind
    {
        idle,
        loading,
        loaded,
        failed, // carries `message`
    };

    Kind kind = Kind::idle;
    QString message;

    static LoadPhase idle() { return {Kind::idle, {}}; }
    static LoadPhase loading() { return {Kind::loading, {}}; }
    static LoadPhase loaded() { return {Kind::loaded, {}}; }
    static LoadPhase failed(const QString &message) { return {Kind::failed, message}; }

    bool operator==(const LoadPhase &) const = default;
};

} // namespace Quillmarten
