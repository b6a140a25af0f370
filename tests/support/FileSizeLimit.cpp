/*
 * Lowers the soft file-size limit for the lifetime of the object, and ignores SIGXFSZ so that an
 * oversized write fails instead of ending the process.
 */
#include "FileSizeLimit.h"

namespace Quillmarten {

FileSizeLimit::FileSizeLimit(rlim_t maxBytes)
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Each failure below undoes only the steps already taken and leaves m_active false, so the
    // destructor then touches nothing.
    if (sigaction(SIGXFSZ, &ignore, &m_previousHandler) != 0)
        return;
    if (getrlimit(RLIMIT_FSIZE, &m_previousLimit) != 0) {
        sigaction(SIGXFSZ, &m_previousHandler, nullptr);
        return;
    }
    // Only the soft limit moves, so that the earlier one can be put back.
    rlimit limited = m_previousLimit;
    limited.rlim_cur = maxBytes;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        sigaction(SIGXFSZ, &m_previousHandler, nullptr);
        return;
    }
    m_active = true;
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active)
        return;
    // Restores the limit before the signal handling, the reverse of the setup order.
    setrlimit(RLIMIT_FSIZE, &m_previousLimit);
    sigaction(SIGXFSZ, &m_previousHandler, nullptr);
}

} // namespace Quillmarten
