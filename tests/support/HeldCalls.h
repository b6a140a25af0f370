#pragma once

#include "FakeSleeper.h"
#include "Platform/CancellationToken.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace Quillmarten {

// The calls of a fake client, recorded by key; while `hold` is set each call waits until the
// test releases it. A call whose token is set fails as a cancelled request does, also one that
// is held.
class HeldCalls
{
public:
    bool hold = false;
    // Every call's key, in the order the calls started.
    QStringList started;
    int inFlight = 0;
    int maxInFlight = 0;

    // Records the call and waits while it is held; throws NetworkError "network.cancelled".
    QCoro::Task<void> enter(QString key, CancellationToken cancellation);

    QStringList pendingKeys() const;
    // Releases the oldest held call with that key (any key when empty); false when none waits.
    bool release(const QString &key = QString());
    void releaseAll();

private:
    struct Pending
    {
        QString key;
        QPointer<SleepGate> gate;
    };
    QList<Pending> m_pending;
};

} // namespace Quillmarten
