// Running part of a test as a user without the super-user's rights over files: run as root, a
// test would find every folder writable and listable whatever its mode says.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace candy::test {

// Runs `body` here, or, when the test runs as root, in a child process that has given those
// rights up (as "nobody"); the child's failures fail the test. `body` makes its own folders.
inline void run_unprivileged(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
        body();
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as an ordinary user failed (status " << status << ")";
}

}  // namespace candy::test
