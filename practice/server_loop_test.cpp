// The practice server as a process, over real UDP on loopback.
#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A child process running practice_server, its stdout and stderr read through pipes. It
// is killed when the test lets go of it.
class ServerProcess {
  public:
    explicit ServerProcess(const std::vector<std::string>& args) {
        int out[2];
        int err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            return;
        }
        M_pid = fork();
        if (M_pid == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            close(out[0]);
            close(err[0]);
            // execv() takes writable char pointers ending in a null one, so the arguments are
            // copied; bin and copy own the bytes and must live until the call.
            std::vector<char*> argv;
            std::string bin = TAVORASKEL_PRACTICE_BIN;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            // Reached only if execv() fails. _exit() skips the exit handlers inherited from the
            // test process, and 127 is the shell's status for a command not found.
            _exit(127);
        }
        // The parent must give up its write ends, or read() would not report end of file once the
        // child is gone.
        close(out[1]);
        close(err[1]);
        M_out = out[0];
        M_err = err[0];
    }
    ~ServerProcess() {
        // After wait() has reaped the child, its pid may belong to another process, so it must not
        // be signalled again. Otherwise the waitpid() here keeps a killed child from staying
        // behind as a zombie.
        if (M_pid > 0 && !M_reaped) {
            kill(M_pid, SIGKILL);
            waitpid(M_pid, nullptr, 0);
        }
        if (M_out >= 0) {
            close(M_out);
        }
        if (M_err >= 0) {
            close(M_err);
        }
    }

    // One line of stdout, waiting at most `ms`.
    std::string readLine(int ms) { return readLineFrom(M_out, M_out_buffer, ms); }
    std::string readErrLine(int ms) { return readLineFrom(M_err, M_err_buffer, ms); }

    // The exit status, or -1 if the process did not end within `ms`.
    int wait(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(M_pid, &status, WNOHANG) == M_pid) {
                M_reaped = true;
                // A death by signal is reported the way shells do it: SIGKILL, number 9, gives
                // 137.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // waitpid() has no time-out of its own, so the child is checked every 10 ms.
            usleep(10000);
        }
        return -1;
    }
    void signal(int sig) { kill(M_pid, sig); }

  private:
    // Returns the first complete line without its newline and keeps the rest for the next call:
    // "port 6001\nabc" gives "port 6001" and leaves "abc". The result is empty on a time-out, at
    // end of file and for an empty line alike.
    static std::string readLineFrom(int fd, std::string& buffer, int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (buffer.find('\n') == std::string::npos && Clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            // Short waits of 20 ms let the loop notice the end time; the call can overrun `ms` by
            // about that much.
            if (poll(&p, 1, 20) > 0) {
                char chunk[4096];
                const ssize_t n = read(fd, chunk, sizeof chunk);
                if (n <= 0) {
                    break;
                }
                buffer.append(chunk, static_cast<std::size_t>(n));
            }
        }
        const std::size_t nl = buffer.find('\n');
        if (nl == std::string::npos) {
            return {};
        }
        std::string line = buffer.substr(0, nl);
        buffer.erase(0, nl + 1);
        return line;
    }

    pid_t M_pid = -1;
    int M_out = -1;
    int M_err = -1;
    bool M_reaped = false;
    std::string M_out_buffer;
    std::string M_err_buffer;
};

// A coach's UDP socket on loopback.
class CoachSocket {
  public:
    CoachSocket() {
        M_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is left at 0, so the system picks a free one. It stays the same for the
        // socket's whole life, which gives the coach one fixed address across its sends.
        bind(M_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~CoachSocket() { close(M_fd); }
    void sendTo(int port, const std::string& text) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(port));
        // The NUL becomes part of the string, so size() counts it and it is sent: "(done)" goes
        // out as 7 bytes.
        const std::string bytes = text + '\0';
        sendto(M_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&addr),
               sizeof addr);
    }
    // One datagram within `ms`: its bytes and the port it came from (0 on time-out).
    std::pair<std::string, int> receive(int ms) {
        pollfd p{M_fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return {{}, 0};
        }
        char buffer[9000];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            recvfrom(M_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) {
            return {{}, 0};
        }
        // Built from the length and not as a C string, so that NULs in the datagram survive for
        // the test to check.
        return {std::string(buffer, static_cast<std::size_t>(n)), ntohs(from.sin_port)};
    }

  private:
    int M_fd = -1;
};

// Follows one coach through a short synchronous match: an init refused, an init accepted, views
// switched on, each (think) answered until time is over, then the exit status and the last line of
// the record.
TEST(PracticeServerProcess, PlaysAMatchWithACoachOverLoopback) {
    // Of this process alone: another run of the suite on the machine must not write it too.
    const std::string record =
        ::testing::TempDir() + "practice_udp_record_" + std::to_string(getpid()) + ".jsonl";
    // Port 0 avoids clashes with other processes, and the players' delay of 300 ms leaves time for
    // the first init to find no team.
    ServerProcess server({"--port", "0", "--synch", "on", "--half_time", "3", "--kick_off_wait",
                          "5", "--game_over_wait", "3", "--synch_bko_sleep_ms", "0",
                          "--players_delay", "300", "--record", record, "--quiet"});
    const std::string first = server.readLine(5000);
    ASSERT_EQ(first.rfind("port ", 0), 0u) << first;
    const int init_port = std::stoi(first.substr(5));
    ASSERT_GT(init_port, 0);

    CoachSocket coach;
    // Until the players are there, the team is unknown; then the reply comes from the
    // coach's own port.
    coach.sendTo(init_port, "(init Tavoraskel (version 19))");
    auto [reply, from] = coach.receive(2000);
    ASSERT_EQ(reply, std::string("(error no_such_team)") + '\0');
    EXPECT_EQ(from, init_port);
    int coach_port = 0;
    // Retries until the players have connected, pausing 50 ms before each attempt. The source port
    // of the successful reply is how the coach learns where to send from now on.
    for (int attempt = 0; attempt < 100 && coach_port == 0; ++attempt) {
        usleep(50000);
        coach.sendTo(init_port, "(init Tavoraskel (version 19))");
        auto [r, f] = coach.receive(1000);
        if (r == std::string("(init l ok)") + '\0') {
            coach_port = f;
        }
    }
    ASSERT_NE(coach_port, 0);
    EXPECT_NE(coach_port, init_port);

    // The first of these goes to the wrong port on purpose and should draw the error looked for
    // below; the second should be accepted. Both replies are expected from the coach's port.
    coach.sendTo(init_port, "(eye on)");
    coach.sendTo(coach_port, "(eye on)");
    bool told_to_use_own_port = false;
    bool saw_eye = false;
    bool saw_time_over = false;
    int views = 0;
    // Answer every (think) until the server falls silent (a minute at most).
    const auto give_up = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < give_up) {
        auto [m, port] = coach.receive(saw_time_over ? 1000 : 3000);
        if (port == 0) {
            break;
        }
        // receive() returns port 0 for an empty datagram, so m has at least one byte here and
        // back() is valid.
        ASSERT_EQ(m.back(), '\0');
        ASSERT_EQ(m.find('\0'), m.size() - 1);  // exactly one NUL, at the end
        EXPECT_EQ(port, coach_port) << m;
        m.pop_back();
        told_to_use_own_port |= m == "(error only_init_allowed_on_init_port)";
        saw_eye |= m == "(ok eye on)";
        saw_time_over |= m.find("referee time_over") != std::string::npos;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        views += m.rfind("(see_global ", 0) == 0 ? 1 : 0;
        if (m == "(think)") {
            // Without this answer the server would sit out its synchronous time-out in each cycle
            // that waits for the coach.
            coach.sendTo(coach_port, "(done)");
        }
    }
    EXPECT_TRUE(told_to_use_own_port);
    EXPECT_TRUE(saw_eye);
    EXPECT_TRUE(saw_time_over);
    EXPECT_GT(views, 60);
    EXPECT_EQ(server.wait(5000), 0);

    std::ifstream in(record);
    std::string line;
    std::string last;
    // Only the last line matters: the end event has to close the record.
    while (std::getline(in, line)) {
        last = line;
    }
    EXPECT_NE(last.find("\"event\":\"end\""), std::string::npos) << last;
    std::remove(record.c_str());
}

TEST(PracticeServerProcess, EndsOnSignalAndRefusesBadOptions) {
    ServerProcess server({"--port", "0", "--quiet", "--summary"});
    // Waiting for the port line makes sure that the program is up before it is signalled.
    ASSERT_EQ(server.readLine(5000).rfind("port ", 0), 0u);
    server.signal(SIGTERM);
    // Zero shows that the program handled the signal and exited by itself; had SIGTERM killed it,
    // wait() would give 128 + 15 = 143.
    EXPECT_EQ(server.wait(5000), 0);
    // The pipe keeps what was written before the exit, so the summary can still be read after
    // wait().
    EXPECT_EQ(server.readLine(2000), "Practice match summary");

    ServerProcess bad({"--port", "banana"});
    EXPECT_EQ(bad.wait(5000), 2);
    const std::string error = bad.readErrLine(2000);
    EXPECT_EQ(error.rfind("practice_server: bad value 'banana' for --port", 0), 0u) << error;
    // The process has ended, so once the pipe is drained read() reports end of file and this need
    // not last the full 200 ms.
    EXPECT_EQ(bad.readErrLine(200), "");  // one line only
}

}  // namespace
