/*
 * Spawns a program with its output and error on two pipes and gathers both into strings. Reading
 * happens only inside readUntil() and wait(), which poll the pipes in short turns and ask
 * running() whether the child has ended. running() is also where the exit status is collected,
 * once; after that no signal may go to the pid, since the system can reuse it.
 */
#include "tests/support/child_process.h"

#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace testsupport {

ChildProcess::~ChildProcess() {
    if (M_pid > 0 && !M_reaped) {
        ::kill(M_pid, SIGKILL);
        ::waitpid(M_pid, nullptr, 0);
    }
    if (M_out_fd >= 0) {
        ::close(M_out_fd);
    }
    if (M_err_fd >= 0) {
        ::close(M_err_fd);
    }
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& args) {
    int out[2];
    int err[2];
    // Close-on-exec keeps these descriptors out of the child; the copies that dup2 makes as 1 and
    // 2 stay open there.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const int rc = ::posix_spawn(&M_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // The parent has closed its write ends, so the pipes can report a hang-up once the child's
    // copies are gone.
    M_out_fd = out[0];
    M_err_fd = err[0];
    return rc == 0;
}

void ChildProcess::drain(int ms) {
    pollfd fds[2] = {{M_out_fd, POLLIN, 0}, {M_err_fd, POLLIN, 0}};
    if (::poll(fds, 2, ms) <= 0) {
        return;
    }
    char buf[4096];
    for (int i = 0; i < 2; ++i) {
        // A hang-up can come with data still in the pipe, so it is read too.
        if (fds[i].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = ::read(fds[i].fd, buf, sizeof(buf));
            if (n > 0) {
                (i == 0 ? M_out : M_err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
}

bool ChildProcess::readUntil(
    const std::function<bool(const std::string&, const std::string&)>& done, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done(M_out, M_err)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) {
            return false;
        }
        // The cast cuts off fractions: with 0.4 ms left it gives 0, and the added 1 makes poll()
        // wait instead of spinning.
        drain(static_cast<int>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count()) +
              1);
        // The child may write and exit between the drain and this test, so one more read comes
        // before the final answer.
        if (!running() && !done(M_out, M_err)) {
            drain(0);
            return done(M_out, M_err);
        }
    }
    return true;
}

void ChildProcess::signal(int sig) {
    if (M_pid > 0 && !M_reaped) {
        ::kill(M_pid, sig);
    }
}

bool ChildProcess::running() {
    if (M_pid <= 0 || M_reaped) {
        return false;
    }
    int status = 0;
    if (::waitpid(M_pid, &status, WNOHANG) == M_pid) {
        M_reaped = true;
        M_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int ChildProcess::wait(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Draining while waiting keeps the child from blocking on a full pipe and never ending.
    while (running() && std::chrono::steady_clock::now() < end) {
        drain(10);
    }
    if (running()) {
        ::kill(M_pid, SIGKILL);
        ::waitpid(M_pid, nullptr, 0);
        M_reaped = true;
        M_status = -1;
    }
    // What is left in the pipes.
    for (int i = 0; i < 100; ++i) {
        // Each round takes up to 4096 bytes a pipe; the first that adds nothing ends the loop.
        const std::size_t before = M_out.size() + M_err.size();
        drain(0);
        if (M_out.size() + M_err.size() == before) {
            break;
        }
    }
    return M_status;
}

int startPracticeServer(ChildProcess& server, const std::vector<std::string>& args) {
    int port = 0;
    if (!server.start(TAVORASKEL_PRACTICE_BIN, args) ||
        !server.readUntil(
            [&port](const std::string& out, const std::string&) {
                // The newline is required because output can arrive in pieces: "port 60" of "port
                // 6000" would otherwise read as port 60.
                return std::sscanf(out.c_str(), "port %d\n", &port) == 1 &&
                       out.find('\n') != std::string::npos;
            },
            10000)) {
        return 0;
    }
    return port;
}

}  // namespace testsupport
