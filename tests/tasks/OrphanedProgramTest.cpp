#include <gtest/gtest.h>

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Reads one line from `fd`, waiting at most `seconds`.
std::string readLine(int fd, int seconds) {
    std::string line;
    char c = 0;
    while (line.empty() || line.back() != '\n') {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, seconds * 1000) <= 0)
            return {};
        if (read(fd, &c, 1) != 1)
            return {};
        line += c;
    }
    line.pop_back();
    return line;
}

// True when the process behind `pidfd` ends within `seconds`.
bool endsWithin(int pidfd, int seconds) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    while ((ready = poll(&p, 1, seconds * 1000)) < 0 && errno == EINTR) {
    }
    return ready == 1;
}

} // namespace

// The file manager killed with SIGKILL while a tool runs (an unpack, say):
// the tool must not run on with nobody to collect or clean up after it.
TEST(TaskContextOrphans, AProgramEndsWhenTheProcessThatRanItIsKilled) {
    for (const char* runner : {"pipe", "pty"}) {
        SCOPED_TRACE(runner);
        // The program tells its pid on descriptor 3, which it inherits from
        // the host, then waits for a long time. It ignores hangups, so the
        // end of the pseudo-terminal does not stop it either.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        fcntl(report[0], F_SETFD, FD_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, report[1], 3);
        std::vector<std::string> args = {HELPER_runner_host, runner, "/bin/sh", "-c",
                                         "trap '' HUP; echo $$ >&3; exec sleep 600"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t host = 0;
        ASSERT_EQ(posix_spawn(&host, HELPER_runner_host, &actions, nullptr, argv.data(), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        close(report[1]);

        const std::string line = readLine(report[0], 20);
        close(report[0]);
        ASSERT_FALSE(line.empty()) << "the program never started";
        const pid_t program = pid_t(std::stol(line));
        const int pidfd = int(syscall(SYS_pidfd_open, program, 0));
        ASSERT_GE(pidfd, 0);

        ASSERT_EQ(kill(host, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(host, &status, 0), host);
        ASSERT_TRUE(WIFSIGNALED(status));

        const bool ended = endsWithin(pidfd, 20);
        EXPECT_TRUE(ended) << "the program outlived the process that ran it";
        if (!ended)
            kill(program, SIGKILL);
        close(pidfd);
    }
}
