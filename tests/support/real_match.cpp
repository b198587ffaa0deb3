/*
 * Runs the server, two sparring teams, the coach and, when faults are asked for, a relay as child
 * processes for one match, and gathers the outcome in one result. The order is fixed: folder,
 * ports, server, our team, the other team, the coach, then the wait for the server to end. Text
 * the processes print tells one step that the next may begin. The waits for the coach's moment and
 * for the end share one deadline. When a checked step fails, its reason goes into `why` and `ran`
 * stays false.
 */
#include "tests/support/real_match.h"

#include "tests/support/child_process.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Three ports free right now (bound once, then let go): the players', the trainer's and
// the online coaches'. Another program may take one meanwhile; then the server fails to
// start and says so.
std::vector<int> freePorts(int count) {
    std::vector<int> fds;
    std::vector<int> ports;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        // The port field stays zero from the initialiser, so bind lets the system pick a free
        // port, and getsockname then reads the choice back in network byte order.
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        ports.push_back(ntohs(addr.sin_port));
        fds.push_back(fd);
    }
    // The sockets are closed only after the last port is picked: while one is still bound, the
    // system cannot hand out its port a second time.
    for (int fd : fds) {
        ::close(fd);
    }
    return ports;
}

std::vector<std::string> serverArgs(const RealMatchSetup& s, const std::vector<int>& ports,
                                    const std::string& dir) {
    // The order of `ports` matters here: players, trainer, online coach. Fixed names and no
    // compression put the logs at DIR/match.rcg and DIR/match.rcl as plain files, so a reader can
    // find them without searching.
    std::vector<std::string> args = {
        "server::port=" + std::to_string(ports[0]),
        "server::coach_port=" + std::to_string(ports[1]),
        "server::olcoach_port=" + std::to_string(ports[2]),
        "server::synch_mode=" + std::string(s.synch ? "true" : "false"),
        "server::auto_mode=true",
        "server::kick_off_wait=" + std::to_string(s.synch ? 60 : 40),
        "server::connect_wait=600",
        "server::game_over_wait=1",
        "server::half_time=" + std::to_string(s.half_time),
        "server::nr_extra_halfs=0",
        "server::penalty_shoot_outs=false",
        "server::coach=false",
        "player::random_seed=" + std::to_string(s.server_seed),
        "server::game_logging=true",
        "server::text_logging=true",
        "server::game_log_dir=" + dir,
        "server::text_log_dir=" + dir,
        "server::game_log_fixed=true",
        "server::text_log_fixed=true",
        "server::game_log_fixed_name=" + std::string(kLogName),
        "server::text_log_fixed_name=" + std::string(kLogName),
        "server::game_log_compression=0",
        "server::text_log_compression=0",
        "server::game_log_version=6",
        "server::keepaway_logging=false",
    };
    return args;
}

std::vector<std::string> sparringArgs(const char* team, int port, int coach_port, long seed,
                                      const std::string& say) {
    std::vector<std::string> args = {"--team",         team,
                                     "--port",         std::to_string(port),
                                     "--seed",         std::to_string(seed),
                                     "--say",          say,
                                     "--wait_seconds", "3",
                                     "--print_modes"};
    // Zero means that this team gets no sparring coach, which is how our team is started, since
    // the real coach takes that place.
    if (coach_port > 0) {
        args.push_back("--coach_port");
        args.push_back(std::to_string(coach_port));
    }
    return args;
}

// Whether the team's "mode T MODE" lines show the match running past `time`.
bool runningPast(const std::string& out, long time) {
    std::istringstream lines(out);
    std::string word;
    long t = 0;
    std::string mode;
    // Reads the text in threes from its start on every call, and stops at the first three whose
    // middle word is not a number. With `time` 300, "mode 300 play_on" does not count but "mode
    // 301 play_on" does. A mode name cut off at the end of the text does not match yet.
    while (lines >> word >> t >> mode) {
        if (word == "mode" && t > time && mode == "play_on") {
            return true;
        }
    }
    return false;
}

// Holds references to the setup and the result, so both must outlive it. The processes are members
// and so last as long as the object, whichever way run() returns. The ports are filled in by
// startServer(), which therefore comes before anything that connects.
class Match {
  public:
    Match(const RealMatchSetup& setup, RealMatchResult& result) : M_s(setup), M_r(result) {}
    void run();

  private:
    bool startServer();
    bool startRelay(int server_port, int& port);
    void startCoach(int port);
    bool waitForStart(Clock::time_point deadline);
    bool waitForServer(Clock::time_point deadline);

    const RealMatchSetup& M_s;
    RealMatchResult& M_r;
    std::vector<int> M_ports;
    ChildProcess M_server;
    ChildProcess M_ours;
    ChildProcess M_theirs;
    ChildProcess M_relay;
    ChildProcess M_coach;
};

bool Match::startServer() {
    // The configuration folder is set in this process's environment before the server starts,
    // replacing any earlier value, and it lies inside the match folder.
    M_ports = freePorts(3);
    ::setenv("RCSS_CONF_DIR", (M_r.dir + "/conf").c_str(), 1);
    if (!M_server.start(M_s.server, serverArgs(M_s, M_ports, M_r.dir))) {
        M_r.why = "cannot start " + M_s.server;
        return false;
    }
    const bool up = M_server.readUntil(
        [](const std::string& out, const std::string&) {
            return out.find("Hetero Player Seed") != std::string::npos;
        },
        20000);
    if (!up) {
        M_r.why = "the server did not start: " + M_server.out() + M_server.err();
    }
    return up;
}

bool Match::startRelay(int server_port, int& port) {
    const std::vector<std::string> args = {"--server_port",  std::to_string(server_port),
                                           "--seed",         std::to_string(M_s.sparring_seed),
                                           "--drop",         std::to_string(M_s.drop),
                                           "--duplicate",    std::to_string(M_s.duplicate),
                                           "--reorder",      std::to_string(M_s.reorder),
                                           "--garble",       std::to_string(M_s.garble),
                                           "--idle_seconds", "5"};
    // Waits for a whole line before reading the number: from a partly received "port 6012", sscanf
    // would accept "port 60" and the coach would be sent to the wrong port.
    if (!M_relay.start(TAVORASKEL_RELAY_BIN, args) ||
        !M_relay.readUntil([](const std::string& out,
                              const std::string&) { return out.find('\n') != std::string::npos; },
                           5000) ||
        std::sscanf(M_relay.out().c_str(), "port %d", &port) != 1) {
        M_r.why = "the fault relay did not start: " + M_relay.err();
        return false;
    }
    return true;
}

void Match::startCoach(int port) {
    M_coach.start(
        TAVORASKEL_COACH_BIN,
        {"--team_name", kOurTeam, "--host", "127.0.0.1", "--port", std::to_string(port),
         "--version", std::to_string(M_s.coach_version), "--server_wait_seconds", "3", "--log_dir",
         M_r.dir, "--offline_logging", "on", "--stamina_log", M_s.stamina_log ? "on" : "off"});
}

// Starts the coach when the setup asks for it: before kick-off at once, else once the
// sparring team has heard play go on past the moment.
bool Match::waitForStart(Clock::time_point deadline) {
    // The cycle that play must get past before the coach starts; -1 means no wait. Half-time is
    // given in seconds at ten cycles each, so a half_time of 30 gives 300.
    const long past = M_s.start == RealMatchSetup::Start::AfterKickOff    ? 0
                      : M_s.start == RealMatchSetup::Start::AfterHalfTime ? 10L * M_s.half_time
                                                                          : -1;
    if (past >= 0) {
        // Only what is left of the whole match's time is spent here, so a late start of the coach
        // does not extend the deadline.
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (!M_ours.readUntil([past](const std::string& out,
                                     const std::string&) { return runningPast(out, past); },
                              ms)) {
            M_r.why = "the match never got past cycle " + std::to_string(past);
            return false;
        }
    }
    // The coach talks straight to the server's online coach port unless some fault rate is above
    // zero; then startRelay() replaces `port` with the relay's own.
    int port = M_ports[2];
    const bool faults = M_s.drop > 0 || M_s.duplicate > 0 || M_s.reorder > 0 || M_s.garble > 0;
    if (faults && !startRelay(M_ports[2], port)) {
        return false;
    }
    startCoach(port);
    return true;
}

// The server ends by itself after time_over (auto mode); its output is read meanwhile so
// that its pipe never fills.
bool Match::waitForServer(Clock::time_point deadline) {
    while (Clock::now() < deadline) {
        // A condition that never holds makes readUntil just collect output until its time is up.
        // The 200 ms on the server sets the pace of the loop, and the zero waits on the others add
        // almost nothing to it.
        M_server.readUntil([](const std::string&, const std::string&) { return false; }, 200);
        M_ours.readUntil([](const std::string&, const std::string&) { return false; }, 0);
        M_theirs.readUntil([](const std::string&, const std::string&) { return false; }, 0);
        M_coach.readUntil([](const std::string&, const std::string&) { return false; }, 0);
        if (!M_server.running()) {
            return true;
        }
    }
    M_r.why = "the match did not end in " + std::to_string(M_s.timeout_seconds) + " s";
    return false;
}

void Match::run() {
    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(M_s.timeout_seconds);
    if (!startServer()) {
        return;
    }
    M_ours.start(TAVORASKEL_SPARRING_BIN,
                 sparringArgs(kOurTeam, M_ports[0], 0, M_s.sparring_seed, M_s.our_say));
    // The first team on the field plays on the left: ours, always.
    if (!M_ours.readUntil([](const std::string& out,
                             const std::string&) { return out.find("mode ") != std::string::npos; },
                          20000)) {
        M_r.why = "our sparring team did not connect: " + M_ours.err();
        return;
    }
    // The next seed up gives the two teams different choices: with sparring_seed 1, ours plays
    // with 1 and this one with 2. It also gets the online coach port, for its sparring coach.
    M_theirs.start(TAVORASKEL_SPARRING_BIN,
                   sparringArgs("Sparring", M_ports[0], M_ports[2], M_s.sparring_seed + 1, "none"));
    if (!waitForStart(deadline) || !waitForServer(deadline)) {
        return;
    }
    // Taken before the waits below, so the time covers the server's start and the match but not
    // the closing down of the other processes.
    M_r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    M_r.coach_status = M_coach.wait(15000);
    M_r.coach_out = M_coach.out();
    M_r.coach_err = M_coach.err();
    M_ours.wait(10000);
    M_theirs.wait(10000);
    // The relay is stopped after the wait for the coach, whose traffic passes through it when
    // faults are on.
    M_relay.signal(SIGTERM);
    M_relay.wait(5000);
    // Set last, so that every early return above leaves it false.
    M_r.ran = true;
}

}  // namespace

RealMatchResult runRealMatch(const RealMatchSetup& setup) {
    RealMatchResult result;
    if (!setup.keep_dir.empty()) {
        result.dir = setup.keep_dir;
        std::filesystem::create_directories(result.dir);
    } else {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavoraskel-real-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so `pattern` has to be a string of
        // our own and holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) {
            result.why = "cannot make a temporary folder";
            return result;
        }
        result.dir = pattern;
    }
    std::filesystem::create_directories(result.dir + "/conf");
    // The Match is a temporary that ends with this statement, so its process members are destroyed
    // before the result is returned.
    Match(setup, result).run();
    return result;
}

void removeMatchDir(const RealMatchResult& result) {
    // Deletes whatever folder the result names, one given as keep_dir too, so a caller that wants
    // the logs must not call this. The error code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(result.dir, ignored);
}

}  // namespace testsupport
