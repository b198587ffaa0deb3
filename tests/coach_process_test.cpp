// The coach process as a user runs it: its command line, its banner, its end.

#include "tests/support/child_process.h"
#include "tests/support/fixtures.h"
#include "tests/support/udp_peer.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBannerRule(65, '*');

// True only once both rule lines have arrived whole, newline included, so output read halfway
// through the banner does not pass. The second search starts at the newline that ends the first
// rule, because that newline may also be the one in front of the next rule.
bool hasBanner(const std::string& out) {
    const std::size_t first = out.find(kBannerRule + "\n");
    return first != std::string::npos &&
           out.find("\n" + kBannerRule + "\n", first + kBannerRule.size()) != std::string::npos;
}

// Plays the server for one coach: accepts its init, sends the init burst of a real session,
// then a view every 20 ms until told to fall silent. Keeps what the coach sent.
class FakeServer {
  public:
    FakeServer() {
        // Started in the constructor's body, when all the members that serve() uses have been
        // built.
        M_thread = std::thread([this] { serve(); });
    }
    ~FakeServer() {
        // The flag has to be set before the join, or serve() would never leave its loops. Joining
        // here also keeps the sockets and the mutex alive until the thread is done with them.
        M_stop = true;
        M_thread.join();
    }
    int port() const { return M_init.port(); }
    void fallSilent() { M_silent = true; }
    std::vector<std::string> received() {
        // Hands out a copy made under the lock, so that a test can walk through the messages while
        // the server's thread goes on adding to them.
        std::lock_guard<std::mutex> lock(M_mutex);
        return M_received;
    }
    bool receivedText(const std::string& text) {
        for (const std::string& m : received()) {
            // The whole datagram must match, with the null byte that ends it: a message sent
            // without its terminator does not count as received.
            if (m == text + '\0') {
                return true;
            }
        }
        return false;
    }

  private:
    void keep(const std::string& m) {
        if (!m.empty()) {
            std::lock_guard<std::mutex> lock(M_mutex);
            M_received.push_back(m);
        }
    }
    void serve() {
        std::string init;
        // Waits in slices of 50 ms so that a stop is noticed soon, even if no coach ever calls. In
        // that case init is still empty and keep() drops it.
        while (!M_stop && (init = M_init.receive(50)).empty()) {
        }
        keep(init);
        if (M_stop) {
            return;
        }
        const sockaddr_in coach = M_init.peer();
        M_reply.sendTo(coach, "(init l ok)");
        std::vector<std::string> views;
        // Parameters and player types go out at once, in recorded order. The views of cycle 0 are
        // set aside for the loop below, and other messages are left out.
        for (const std::string& m : testsupport::receivedMessages("init-v19.coach.jsonl.gz")) {
            if (m.rfind("(see_global 0 ", 0) == 0) {
                views.push_back(m);
            } else if (m.rfind("(server_param", 0) == 0 || m.rfind("(player_", 0) == 0) {
                M_reply.sendTo(coach, m);
            }
        }
        for (std::size_t i = 0; !M_stop; ++i) {
            // Silence stops only the sending. The loop still reads, so a goodbye sent after that
            // point would be recorded and a test can rely on its absence.
            if (!M_silent) {
                M_reply.sendTo(coach, views[i % views.size()]);
            }
            // Everything the coach sent, then the next cycle.
            for (std::string m = M_reply.receive(20); !m.empty(); m = M_reply.receive(0)) {
                keep(m);
            }
        }
    }

    // The init arrives on this socket, whose port goes on the command line. All answers leave from
    // M_reply, as the real server moves a client to another port, so the coach must send its later
    // commands there to be heard.
    testsupport::UdpPeer M_init;
    testsupport::UdpPeer M_reply;
    std::atomic<bool> M_stop{false};
    std::atomic<bool> M_silent{false};
    std::mutex M_mutex;
    std::vector<std::string> M_received;
    std::thread M_thread;
};

// The order matters to the replay test below, which replaces the port at index 5 and the log
// folder at the end.
std::vector<std::string> coachArgs(int port, const char* wait = "2") {
    return {"--team_name",
            "RecLeft",
            "--host",
            "127.0.0.1",
            "--port",
            std::to_string(port),
            "--server_wait_seconds",
            wait,
            "--log_dir",
            "/tmp"};
}

TEST(CoachProcess, RejectedCommandLineGivesNoBannerAndStatusOne) {
    const std::vector<std::vector<std::string>> lines = {
        {"--port", "abc"},
        {"--version", "20"},
        {"--team_name", "two words"},
        {"--team_name", "ThisNameIsMuchTooLong"},
        {"--server_wait_seconds", "-1"},
    };
    for (const auto& args : lines) {
        testsupport::ChildProcess coach;
        ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, args));
        // main returns 1 when the agent's init fails, before it prints the banner, hence the empty
        // standard output.
        EXPECT_EQ(coach.wait(10000), 1) << args[0];
        EXPECT_EQ(coach.out(), "") << args[0];
        EXPECT_NE(coach.err().find(args[0]), std::string::npos) << coach.err();
    }
}

TEST(CoachProcess, SilentServerEndsTheRunWithStatusZero) {
    FakeServer server;
    testsupport::ChildProcess coach;
    ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, coachArgs(server.port(), "1")));
    // The banner is complete and on its way while the loop runs.
    ASSERT_TRUE(coach.readUntil(
        [](const std::string& out, const std::string&) { return hasBanner(out); }, 10000))
        << coach.out() << coach.err();
    // The banner was read while the process was still alive, so it was flushed and did not just
    // come out at exit.
    EXPECT_TRUE(coach.running());
    server.fallSilent();
    EXPECT_EQ(coach.wait(15000), 0) << coach.err();
    EXPECT_EQ(coach.err().find("Killed. Exiting..."), std::string::npos);
    EXPECT_NE(coach.out().find("the server has been silent for 1 seconds"), std::string::npos)
        << coach.out();
    EXPECT_FALSE(server.receivedText("(bye)"));
    EXPECT_TRUE(server.receivedText("(init RecLeft (version 19))"));
    EXPECT_TRUE(server.receivedText("(eye on)"));
}

TEST(CoachProcess, TerminationSignalsFinaliseAndExitOne) {
    // Each signal ends its process, so each gets a server and a coach of its own.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        FakeServer server;
        testsupport::ChildProcess coach;
        ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, coachArgs(server.port())));
        ASSERT_TRUE(coach.readUntil(
            [](const std::string& out, const std::string&) { return hasBanner(out); }, 10000))
            << coach.err();
        // No goodbye may have gone out yet, or the one awaited below would prove nothing about the
        // signal.
        ASSERT_FALSE(server.receivedText("(bye)"));
        coach.signal(sig);
        EXPECT_EQ(coach.wait(10000), 1);
        EXPECT_NE(coach.err().find("Killed. Exiting...\n"), std::string::npos) << coach.err();
        // The agent was finalised: the server got its goodbye.
        for (int i = 0; i < 50 && !server.receivedText("(bye)"); ++i) {
            // At most 50 x 20 ms = 1 s: the process can be gone before the server's thread has
            // read its last datagram.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(server.receivedText("(bye)"));
    }
}

TEST(CoachProcess, SignalWhileWaitingForTheServer) {
    // Nobody answers the init: the coach keeps trying; a signal still ends it at once.
    testsupport::UdpPeer nobody;
    testsupport::ChildProcess coach;
    // With 30 seconds to wait for a server, the coach cannot give up by itself within the 5
    // seconds allowed below, so only the signal can end it.
    ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, coachArgs(nobody.port(), "30")));
    // Once an init has arrived the handlers are in place, since main sets them before it calls the
    // agent's init. A signal sent earlier could meet the default action and kill the process
    // without a message.
    ASSERT_FALSE(nobody.receive(5000).empty());  // the first init
    coach.signal(SIGTERM);
    EXPECT_EQ(coach.wait(5000), 1);
    EXPECT_EQ(coach.err(), "Killed. Exiting...\n");
    EXPECT_FALSE(hasBanner(coach.out()));
}

}  // namespace

namespace {

// What a run decided: its console lines but the start banner and the end.
std::vector<std::string> decisions(const std::string& out) {
    std::vector<std::string> lines;
    std::size_t begin = 0;
    // Takes complete lines only: text after the last newline is dropped, so "a\nb" yields just
    // "a".
    for (std::size_t end; (end = out.find('\n', begin)) != std::string::npos; begin = end + 1) {
        const std::string line = out.substr(begin, end - begin);
        if (line.rfind("RecLeft coach: ", 0) == 0 && line.find("silent") == std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST(CoachProcess, RecordedRunReplaysToTheSameDecisions) {
    // A writable array, because mkdtemp puts the name it chose in place of the X characters.
    char dir[] = "/tmp/coach-replay-XXXXXX";
    const std::string log_dir = ::mkdtemp(dir);
    std::vector<std::string> args = coachArgs(0, "1");
    args.back() = log_dir;
    std::string online;
    {
        // The server lives only in this block. It is gone before the replay starts, so the replay
        // has to draw its decisions from the log folder.
        FakeServer server;
        args[5] = std::to_string(server.port());
        args.insert(args.end(), {"--offline_logging", "on"});
        testsupport::ChildProcess coach;
        ASSERT_TRUE(coach.start(TAVORASKEL_COACH_BIN, args));
        // Past the first substitution, at [0, 11].
        ASSERT_TRUE(coach.readUntil(
            [](const std::string& out, const std::string&) {
                return out.find("change player 8 to type") != std::string::npos;
            },
            20000))
            << coach.out() << coach.err();
        server.fallSilent();
        EXPECT_EQ(coach.wait(15000), 0);
        online = coach.out();
    }
    args.back() = log_dir;
    // Takes off the logging option and its value, from 12 arguments back to 10, so that the replay
    // differs from the first run only in its client mode.
    args.resize(args.size() - 2);
    args.insert(args.end(), {"--offline_client_mode", "on"});
    testsupport::ChildProcess replay;
    ASSERT_TRUE(replay.start(TAVORASKEL_COACH_BIN, args));
    EXPECT_EQ(replay.wait(15000), 0) << replay.err();
    // Without this minimum, two runs that decided nothing would compare as equal.
    EXPECT_GE(decisions(online).size(), 11u);
    EXPECT_EQ(decisions(replay.out()), decisions(online));
    std::system(("rm -rf " + log_dir).c_str());
}

}  // namespace
