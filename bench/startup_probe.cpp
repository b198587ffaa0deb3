// How long the coach takes from process start to its init datagram.
//
// The probe binds a UDP socket on 127.0.0.1 in place of the server, starts the coach with
// "-h 127.0.0.1 -p PORT" (plus the given arguments), and takes the time from just before the
// spawn to the arrival of "(init ...)". That covers loading the program and its libraries,
// static initialisation (the coach object), the command line, loading the logo, and opening
// the socket. The coach is then stopped with SIGTERM. bench/measure_startup.sh runs it.
//
// Usage: startup_probe [--runs N] COACH [ARG...]
// Prints one line per run and a summary: min, median, mean, p90 and max in milliseconds.
// Exit status 0 when every run got its init, 1 otherwise.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One run: the milliseconds to the init, or a negative value when none came.
double probeOnce(const std::string& coach, const std::vector<std::string>& extra) {
    const int sock = socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        std::perror("startup_probe: socket");
        return -1.0;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof(addr);
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        std::perror("startup_probe: bind");
        close(sock);
        return -1.0;
    }
    const std::string port = std::to_string(ntohs(addr.sin_port));

    std::vector<std::string> args = {coach};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-h", "127.0.0.1", "-p", port, "--server_wait_seconds", "5"});
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // The coach's banner and messages are not part of what is measured.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int rc = posix_spawn(&pid, coach.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "startup_probe: cannot start %s: %s\n", coach.c_str(),
                     std::strerror(rc));
        close(sock);
        return -1.0;
    }

    double ms = -1.0;
    const Clock::time_point deadline = start + std::chrono::seconds(5);
    char buf[8192];
    while (ms < 0.0 && Clock::now() < deadline) {
        pollfd p{sock, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) {
            continue;
        }
        const ssize_t n = recv(sock, buf, sizeof(buf), 0);
        if (n > 6 && std::memcmp(buf, "(init ", 6) == 0) {
            ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    close(sock);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = std::max(1, std::atoi(argv[2]));
        first = 3;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--runs N] COACH [ARG...]\n", argv[0]);
        return 2;
    }
    const std::string coach = argv[first];
    const std::vector<std::string> extra(argv + first + 1, argv + argc);

    std::vector<double> times;
    bool all = true;
    for (int i = 0; i < runs; ++i) {
        const double ms = probeOnce(coach, extra);
        if (ms < 0.0) {
            std::printf("run %d: no init within 5 s\n", i + 1);
            all = false;
            continue;
        }
        std::printf("run %d: %.2f ms\n", i + 1, ms);
        times.push_back(ms);
    }
    if (times.empty()) {
        return 1;
    }
    std::sort(times.begin(), times.end());
    const auto at = [&times](double q) {
        return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))];
    };
    const double mean = std::accumulate(times.begin(), times.end(), 0.0) / times.size();
    std::printf(
        "start-up to init: min %.2f ms, median %.2f ms, mean %.2f ms, p90 %.2f ms, "
        "max %.2f ms over %zu runs\n",
        times.front(), at(0.5), mean, at(0.9), times.back(), times.size());
    return all ? 0 : 1;
}
