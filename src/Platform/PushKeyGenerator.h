#pragma once

#include "Platform/Clock.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace Quillmarten {

// Child keys made on the client, as the hosted database makes them: 8 characters of the time in
// milliseconds and 12 random characters, all from an alphabet whose characters sort in the same
// order as their values. Keys therefore sort in the order they were made; within one
// millisecond the random part of the previous key is counted up instead of drawn again.
class PushKeyGenerator
{
public:
    static constexpr QStringView alphabet =
        u"-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
    static constexpr int timeLength = 8;
    static constexpr int randomLength = 12;

    // `randomDigit` gives values from 0 to 63; by default a system-seeded generator.
    explicit PushKeyGenerator(std::shared_ptr<const Clock> clock = Clock::system(),
                              std::function<int()> randomDigit = {});

    QString next();

private:
    std::shared_ptr<const Clock> m_clock;
    std::function<int()> m_randomDigit;
    qint64 m_lastTime = -1;
    std::array<int, randomLength> m_lastRandom{};
};

} // namespace Quillmarten
