#include "OrdinaryUser.h"

#include <grp.h>
#include <unistd.h>

namespace Quillmarten {

namespace {

constexpr uid_t nobody = 65534;

} // namespace

OrdinaryUser::OrdinaryUser()
{
    if (geteuid() != 0) {
        m_active = true;
        return;
    }
    const int count = getgroups(0, nullptr);
    if (count < 0)
        return;
    m_groups.resize(static_cast<size_t>(count));
    if (getgroups(count, m_groups.data()) != count)
        return;
    // The saved ids stay root's, which is what lets the destructor go back.
    if (setgroups(0, nullptr) != 0)
        return;
    if (setresgid(nobody, nobody, 0) != 0 || setresuid(nobody, nobody, 0) != 0) {
        setresgid(0, 0, 0);
        setgroups(m_groups.size(), m_groups.data());
        return;
    }
    m_switched = true;
    m_active = true;
}

OrdinaryUser::~OrdinaryUser()
{
    if (!m_switched)
        return;
    // Root's user id first: only root may take back the group ids and the groups.
    [[maybe_unused]] const int user = setresuid(0, 0, 0);
    [[maybe_unused]] const int group = setresgid(0, 0, 0);
    [[maybe_unused]] const int groups = setgroups(m_groups.size(), m_groups.data());
}

} // namespace Quillmarten
