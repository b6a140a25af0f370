#pragma once

#include "Platform/Clock.h"

#include <chrono>

namespace Quillmarten {

// A clock that stands still until the test moves it.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC))
        : m_now(std::move(start))
    {}

    QDateTime now() const override { return m_now; }
    void set(QDateTime moment) { m_now = std::move(moment); }
    void advance(std::chrono::milliseconds by) { m_now = m_now.addMSecs(by.count()); }

private:
    QDateTime m_now;
};

} // namespace Quillmarten
