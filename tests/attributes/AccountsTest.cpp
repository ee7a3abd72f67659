/*
 * Checks, in a forked child that gives up root, which groups Accounts offers and whether it allows
 * an owner change; the child's exit status carries the verdict.
 */
#include "attributes/Accounts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Another user is offered their own groups only (the kernel refuses the
// others), and may not give items away.
TEST(Accounts, AUserIsOfferedTheirOwnGroupsOnly) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becomes another user, which takes root";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const gid_t groups[] = {4250, 4251};
        // Groups go first and the user last, since without root the other two calls would be
        // refused. Status 2 means this setup failed, 1 a wrong answer.
        if (::setgroups(2, groups) != 0 || ::setresgid(4249, 4249, 4249) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        QList<unsigned> ids;
        for (const Accounts::Account& account : Accounts::assignableGroups())
            ids << account.id;
        std::sort(ids.begin(), ids.end());
        const bool right = ids == QList<unsigned>{4249, 4250, 4251};
        ::_exit(right && !Accounts::mayChangeOwner() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
