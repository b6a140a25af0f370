#pragma once

#include <sys/resource.h>

#include <csignal>

namespace Quillmarten {

// While it lives, no regular file of this process may grow beyond `maxBytes`: a write past that
// point stops short and then fails ("File too large"), as on a full disk, for any user, root
// included. Restores the earlier limit and the earlier handling of SIGXFSZ, which would
// otherwise end the process at the first such write.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set; the test cannot show anything then.
    bool isActive() const { return m_active; }

private:
    rlimit m_previousLimit{};
    struct sigaction m_previousHandler
    {
    };
    bool m_active = false;
};

} // namespace Quillmarten
