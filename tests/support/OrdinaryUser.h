#pragma once

#include <sys/types.h>

#include <vector>

namespace Quillmarten {

// While it lives, a process that runs as root acts as the ordinary user "nobody", real and
// effective ids alike, so that file permissions hold as they do for any user: root may write a
// read-only file or folder. A process of another user stays as it is. Everything it made as root
// stays root's, so a folder it is to write in must be open to everyone first. Puts root back
// when it goes.
class OrdinaryUser
{
public:
    OrdinaryUser();
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser &) = delete;
    OrdinaryUser &operator=(const OrdinaryUser &) = delete;

    // False when root could not become the user; the test cannot show anything then.
    bool isActive() const { return m_active; }

private:
    bool m_active = false;
    bool m_switched = false;
    std::vector<gid_t> m_groups;
};

} // namespace Quillmarten
