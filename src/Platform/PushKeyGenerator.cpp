/*
 * Builds 20-character keys that sort in the order they were made: the clock's milliseconds as 8
 * base-64 digits, then 12 random digits that are kept between calls so that keys made in the same
 * millisecond stay in order.
 */
#include "Platform/PushKeyGenerator.h"

#include <QRandomGenerator>

#include <algorithm>

namespace Quillmarten {

PushKeyGenerator::PushKeyGenerator(std::shared_ptr<const Clock> clock, std::function<int()> randomDigit)
    : m_clock(std::move(clock))
    , m_randomDigit(std::move(randomDigit))
{
    if (!m_randomDigit)
        m_randomDigit = [] { return int(QRandomGenerator::global()->bounded(64)); };
}

QString PushKeyGenerator::next()
{
    // Times before 1970 cannot be written with this alphabet.
    const qint64 now = std::max<qint64>(0, m_clock->now().toMSecsSinceEpoch());
    if (now == m_lastTime) {
        // Count the previous random part up by one, so that this key sorts after it.
        int index = randomLength - 1;
        // Carries like an odometer: trailing digits of 63 become 0 and the digit to their left
        // grows by one, so the digits ending 5, 63 become 6, 0.
        while (index >= 0 && m_lastRandom[size_t(index)] == 63)
            m_lastRandom[size_t(index--)] = 0;
        if (index >= 0)
            ++m_lastRandom[size_t(index)];
    } else {
        for (int &digit : m_lastRandom)
            digit = std::clamp(m_randomDigit(), 0, 63);
    }
    m_lastTime = now;

    QString key(timeLength + randomLength, Qt::Uninitialized);
    qint64 time = now;
    // Writes the most significant digit first; 65 ms is 1×64 + 1, so the time part is six '-'
    // characters followed by "00".
    for (int index = timeLength - 1; index >= 0; --index) {
        key[index] = alphabet[time % 64];
        time /= 64;
    }
    for (int index = 0; index < randomLength; ++index)
        key[timeLength + index] = alphabet[m_lastRandom[size_t(index)]];
    return key;
}

} // namespace Quillmarten
