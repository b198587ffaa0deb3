// The coach agent and its client against a scripted server on loopback.

#include <rcsc/agent/coach_agent.h>
#include <rcsc/net/basic_client.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include "tests/support/fixtures.h"
#include "tests/support/serverless_coach.h"
#include "tests/support/udp_peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace rcsc {
namespace {

class QuietCoach : public CoachAgent {
  public:
    std::vector<GameTime> actions;

  protected:
    void actionImpl() override { actions.push_back(world().time()); }
};

using Socket = testsupport::UdpPeer;

std::string nul(const std::string& s) {
    return s + '\0';
}

// A server that first does not know the team, then accepts the coach from a port of its
// own, plays two cycles in synchronous mode, lets a stranger talk to the coach, and falls
// silent.
TEST(CoachConnection, ScriptedServerOnLoopback) {
    testsupport::resetParams();
    Socket init_port;
    Socket reply_port;
    Socket stranger;
    std::vector<std::string> received;
    std::vector<std::chrono::steady_clock::time_point> init_times;

    std::thread server([&] {
        // Two inits: the first is refused, the players are not on yet.
        for (int i = 0; i < 2; ++i) {
            std::string init = init_port.receive(5000);
            received.push_back(init);
            init_times.push_back(std::chrono::steady_clock::now());
            if (i == 0) {
                init_port.sendTo(init_port.peer(), "(error no_such_team)");
            }
        }
        const sockaddr_in coach = init_port.peer();
        reply_port.sendTo(coach, "(init l ok)");
        for (const std::string& m : testsupport::receivedMessages("init-v19.coach.jsonl.gz")) {
            if (m.rfind("(server_param", 0) == 0 || m.rfind("(player_", 0) == 0) {
                reply_port.sendTo(coach, m);
            }
        }
        received.push_back(reply_port.receive(2000));  // (eye on)
        reply_port.sendTo(coach, "(ok eye on)");
        // A message longer than the server's buffer comes in pieces: a full one without a
        // NUL, then the rest.
        const std::string long_param =
            "(server_param (landmark_file \"" + std::string(9000, 'x') + "\")(stamina_max 7000))";
        reply_port.sendRaw(coach, long_param.substr(0, 8192));
        reply_port.sendTo(coach, long_param.substr(8192));
        // A command on the init port after the reply is the coach's mistake: it must not
        // happen, so nothing should arrive there.
        const std::string view =
            "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"Us\" 1 goalie) "
            "-50 0 0 0 0 0))";
        for (int i = 0; i < 2; ++i) {
            reply_port.sendTo(coach, view);
            // A stranger's views, from another port: never believed.
            stranger.sendTo(coach, "(see_global 77 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0))");
            reply_port.sendTo(coach, "(think)");
            received.push_back(reply_port.receive(2000));  // (done)
        }
        received.push_back(init_port.receive(100));  // nothing
    });

    QuietCoach coach;
    BasicClient client;
    const std::string port = std::to_string(init_port.port());
    const char* argv[] = {"coach",     "--team_name", "Us",         "--host",
                          "127.0.0.1", "--port",      port.c_str(), "--server_wait_seconds",
                          "1.5"};
    const bool started = coach.init(&client, 9, argv);
    client.run(&coach);
    server.join();

    ASSERT_TRUE(started);
    ASSERT_EQ(received.size(), 6u);
    EXPECT_EQ(received[0], nul("(init Us (version 19))"));
    EXPECT_EQ(received[1], nul("(init Us (version 19))"));
    EXPECT_GE(init_times[1] - init_times[0], std::chrono::milliseconds(900));
    EXPECT_EQ(received[2], nul("(eye on)"));
    EXPECT_EQ(received[3], nul("(done)"));
    EXPECT_EQ(received[4], nul("(done)"));
    EXPECT_EQ(received[5], "");
    EXPECT_EQ(coach.actions, (std::vector<GameTime>{GameTime(0, 0), GameTime(0, 1)}));
    EXPECT_EQ(client.foreignCount(), 2u);
    EXPECT_EQ(coach.world().ourSide(), LEFT);
    EXPECT_EQ(ServerParam::i().staminaMax(), 7000);  // from the split message
    EXPECT_EQ(client.serverPort(), reply_port.port());
}

// The first init was taken but its reply lost: the server already talks to the coach from
// its own port, the parameters and a player type among it. The retry gets the answer that
// the coach is connected; what came from that port before it counts, and so does nothing
// from elsewhere. Then the (eye on) is lost: it goes again until a view comes.
TEST(CoachConnection, LostInitReplyAndEyeOn) {
    testsupport::resetParams();
    Socket init_port;
    Socket reply_port;
    Socket stranger;
    std::vector<std::string> eyes;
    std::thread server([&] {
        init_port.receive(5000);
        const sockaddr_in coach = init_port.peer();  // (init l ok) lost on the way
        reply_port.sendTo(coach, "(server_param (stamina_max 7000))");
        reply_port.sendTo(coach, "(player_param (player_types 3))");
        reply_port.sendTo(coach,
                          "(player_type (id 2)(player_speed_max 1.05)(stamina_inc_max 45)"
                          "(player_decay 0.45)(inertia_moment 5)(dash_power_rate 0.006)"
                          "(player_size 0.3)(kickable_margin 0.7)(kick_rand 0.1)"
                          "(extra_stamina 50)(effort_max 1)(effort_min 0.6))");
        stranger.sendTo(coach, "(server_param (stamina_max 1))");
        init_port.receive(3000);  // the retry
        reply_port.sendTo(coach, "(error only_init_allowed_on_init_port)");
        eyes.push_back(reply_port.receive(2000));  // lost
        eyes.push_back(reply_port.receive(2000));
        reply_port.sendTo(coach, "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0))");
        eyes.push_back(reply_port.receive(1000));  // nothing more
    });
    QuietCoach coach;
    BasicClient client;
    const std::string port = std::to_string(init_port.port());
    const char* argv[] = {
        "coach", "--host", "127.0.0.1", "--port", port.c_str(), "--server_wait_seconds", "1.5"};
    EXPECT_TRUE(coach.init(&client, 7, argv));
    client.run(&coach);
    server.join();
    EXPECT_EQ(client.serverPort(), reply_port.port());
    EXPECT_EQ(ServerParam::i().staminaMax(), 7000);
    EXPECT_EQ(PlayerParam::i().playerTypes(), 3);
    ASSERT_NE(PlayerTypeSet::i().get(2), nullptr);
    EXPECT_EQ(PlayerTypeSet::i().get(2)->playerDecay(), 0.45);
    EXPECT_EQ(eyes, (std::vector<std::string>{nul("(eye on)"), nul("(eye on)"), ""}));
    EXPECT_EQ(coach.actions, (std::vector<GameTime>{GameTime(0, 0)}));
}

// An init the server could not read was damaged on the way (the coach sends it well-formed):
// it goes again at once, a few times, before the start is given up.
TEST(CoachConnection, DamagedInitIsSentAgain) {
    for (const int damaged : {2, 3}) {
        SCOPED_TRACE(damaged);
        testsupport::resetParams();
        Socket init_port;
        Socket reply_port;
        int inits = 0;
        std::thread server([&] {
            for (int i = 0; i < damaged; ++i) {
                inits += !init_port.receive(2000).empty();
                init_port.sendTo(init_port.peer(), "(error illegal_command_form)");
            }
            if (!init_port.receive(damaged < 3 ? 2000 : 300).empty()) {
                ++inits;
                reply_port.sendTo(init_port.peer(), "(init l ok)");
            }
        });
        QuietCoach coach;
        BasicClient client;
        const std::string port = std::to_string(init_port.port());
        const char* argv[] = {"coach", "--host", "127.0.0.1", "--port", port.c_str()};
        ::testing::internal::CaptureStderr();
        const bool started = coach.init(&client, 5, argv);
        const std::string err = ::testing::internal::GetCapturedStderr();
        server.join();
        EXPECT_EQ(started, damaged < 3);
        EXPECT_EQ(inits, damaged < 3 ? damaged + 1 : 3);
        EXPECT_EQ(err.find("check --team_name") != std::string::npos, damaged == 3) << err;
    }
}

// The server's side of a start without trouble: the init, the reply from the server's own
// port, the (eye on). The coach's address.
sockaddr_in acceptCoach(Socket& init_port, Socket& reply_port) {
    init_port.receive(5000);
    const sockaddr_in coach = init_port.peer();
    reply_port.sendTo(coach, "(init l ok)");
    reply_port.receive(2000);  // (eye on)
    return coach;
}

// A view of cycle `t` with our goalie alone.
std::string goalieView(int t) {
    return "(see_global " + std::to_string(t) +
           " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"Us\" 1 goalie) -50 0 0 0 0 0))";
}

// A coach that records its datagrams into `log_dir`, connected to `init_port`, runs its loop
// once the server has sent a backlog (`sent`) and the backlog has arrived. Whether it started.
bool runAfterBacklog(CoachAgent& coach, BasicClient& client, const Socket& init_port,
                     const std::string& log_dir, const char* server_wait_seconds,
                     const std::atomic<bool>& sent) {
    const std::string port = std::to_string(init_port.port());
    const char* argv[] = {"coach",
                          "--team_name",
                          "Us",
                          "--host",
                          "127.0.0.1",
                          "--port",
                          port.c_str(),
                          "--log_dir",
                          log_dir.c_str(),
                          "--offline_logging",
                          "on",
                          "--server_wait_seconds",
                          server_wait_seconds};
    if (!coach.init(&client, 13, argv)) {
        return false;
    }
    while (!sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.run(&coach);
    return true;
}

// The cycles at which the replay of the record in `log_dir` acts; the folder is removed.
std::vector<GameTime> replayActions(const std::string& log_dir) {
    testsupport::resetParams();
    QuietCoach replay;
    BasicClient offline;
    const char* argv[] = {"coach",         "--team_name",           "Us", "--log_dir",
                          log_dir.c_str(), "--offline_client_mode", "on"};
    EXPECT_TRUE(replay.init(&offline, 7, argv));
    offline.run(&replay);
    std::system(("rm -rf " + log_dir).c_str());
    return replay.actions;
}

// A coach held up while three views arrive acts once, on the newest, after reading all
// that waits; a view that comes on its own is acted on at once. The replay of its offline
// log acts at the same points.
TEST(CoachConnection, AfterAHoldUpOnlyTheNewestViewIsActedOn) {
    testsupport::resetParams();
    char dir[] = "/tmp/coach-backlog-XXXXXX";
    const std::string log_dir = ::mkdtemp(dir);
    Socket init_port;
    Socket reply_port;
    std::atomic<bool> backlog_sent{false};
    const std::string view = goalieView(0);
    std::thread server([&] {
        const sockaddr_in coach = acceptCoach(init_port, reply_port);
        for (int i = 0; i < 3; ++i) {
            reply_port.sendTo(coach, view);
        }
        backlog_sent = true;
        // The coach runs 50 ms after the backlog: this view comes on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        reply_port.sendTo(coach, view);
    });

    QuietCoach coach;
    BasicClient client;
    const bool started = runAfterBacklog(coach, client, init_port, log_dir, "0.6", backlog_sent);
    server.join();
    ASSERT_TRUE(started);
    coach.finalize();
    const std::vector<GameTime> acted = {GameTime(0, 2), GameTime(0, 3)};
    EXPECT_EQ(coach.actions, acted);
    EXPECT_EQ(replayActions(log_dir), acted);
}

// A coach that holds up its action on one cycle until the test lets it go on.
class HeldCoach : public QuietCoach {
  public:
    long hold_at = -1;
    std::atomic<bool> holding{false};
    std::atomic<bool> released{false};

  protected:
    void actionImpl() override {
        QuietCoach::actionImpl();
        if (world().time().cycle() != hold_at) {
            return;
        }
        holding = true;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!released && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// In synchronous mode the server waits for one (done) at a time and moves on after its
// timeout. A coach held up past it finds two cycles waiting; while it acts on the newer, the
// server moves on again, and its (think) comes twice. The coach acts on the newest view it
// has and answers once: a (done) for each (think) would end the server's waits for the
// cycles to come before the coach had seen them. The replay acts at the same points.
TEST(CoachConnection, ThinksReadTogetherTakeOneDone) {
    testsupport::resetParams();
    char dir[] = "/tmp/coach-think-XXXXXX";
    const std::string log_dir = ::mkdtemp(dir);
    Socket init_port;
    Socket reply_port;
    HeldCoach coach;
    coach.hold_at = 2;
    std::atomic<bool> backlog_sent{false};
    std::vector<std::string> dones;
    std::thread server([&] {
        const sockaddr_in to = acceptCoach(init_port, reply_port);
        for (const std::string& m :
             {goalieView(1), std::string("(think)"), goalieView(2), std::string("(think)")}) {
            reply_port.sendTo(to, m);
        }
        backlog_sent = true;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!coach.holding && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const std::string& m :
             {goalieView(3), std::string("(think)"), std::string("(think)")}) {
            reply_port.sendTo(to, m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        coach.released = true;
        dones.push_back(reply_port.receive(2000));
        dones.push_back(reply_port.receive(300));
    });

    BasicClient client;
    const bool started = runAfterBacklog(coach, client, init_port, log_dir, "1", backlog_sent);
    server.join();
    ASSERT_TRUE(started);
    coach.finalize();
    EXPECT_EQ(dones, (std::vector<std::string>{nul("(done)"), ""}));
    const std::vector<GameTime> acted = {GameTime(2, 0), GameTime(3, 0)};
    EXPECT_EQ(coach.actions, acted);
    EXPECT_EQ(replayActions(log_dir), acted);
}

TEST(CoachConnection, RefusedInitEndsTheStartWithTheReason) {
    testsupport::resetParams();
    const struct {
        const char* reply;
        const char* reason;
    } cases[] = {
        {"(error illegal_client_version)", "try a lower --version"},
        {"(error already_have_coach)", "another online coach"},
        {"(error connection_failed)", "takes no new one"},
    };
    for (const auto& c : cases) {
        Socket init_port;
        std::thread server([&] {
            init_port.receive(5000);
            init_port.sendTo(init_port.peer(), c.reply);
        });
        QuietCoach coach;
        BasicClient client;
        const std::string port = std::to_string(init_port.port());
        const char* argv[] = {"coach", "--host", "127.0.0.1", "--port", port.c_str()};
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(coach.init(&client, 5, argv));
        const std::string err = ::testing::internal::GetCapturedStderr();
        server.join();
        EXPECT_NE(err.find(c.reply), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

TEST(CoachConnection, NoServerEndsTheStartAfterTheWait) {
    testsupport::resetParams();
    Socket nobody;  // bound, never answers
    QuietCoach coach;
    BasicClient client;
    const std::string port = std::to_string(nobody.port());
    const char* argv[] = {
        "coach", "--host", "127.0.0.1", "--port", port.c_str(), "--server_wait_seconds", "0.3"};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(coach.init(&client, 7, argv));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no answer from the server"), std::string::npos) << err;

    const char* bad_host[] = {"coach", "--host", "no-such-host.invalid"};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(coach.init(&client, 3, bad_host));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot resolve"), std::string::npos);
}

}  // namespace
}  // namespace rcsc

namespace rcsc {
namespace {

// A server that connects the coach, sends one view and falls silent, while a stranger
// sends a datagram every 2 ms: the silence counts from the server's last datagram, so the
// loop still ends, long before the stranger stops.
TEST(CoachConnection, ForeignTrafficDoesNotKeepASilentServerAlive) {
    testsupport::resetParams();
    Socket init_port;
    Socket reply_port;
    Socket stranger;
    std::atomic<bool> coach_done{false};
    std::atomic<bool> stranger_stopped{false};
    std::thread server([&] {
        init_port.receive(5000);
        const sockaddr_in coach = init_port.peer();
        reply_port.sendTo(coach, "(init l ok)");
        reply_port.receive(2000);  // (eye on)
        reply_port.sendTo(coach,
                          "(see_global 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"Us\" 1 "
                          "goalie) -50 0 0 0 0 0))");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!coach_done && std::chrono::steady_clock::now() < end) {
            stranger.sendTo(coach, "(hear 5 referee play_on)");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stranger_stopped = !coach_done;
    });
    QuietCoach coach;
    BasicClient client;
    const std::string port = std::to_string(init_port.port());
    const char* argv[] = {"coach",     "--team_name", "Us",         "--host",
                          "127.0.0.1", "--port",      port.c_str(), "--server_wait_seconds",
                          "0.5"};
    ::testing::internal::CaptureStdout();
    const bool started = coach.init(&client, 9, argv);
    if (started) {
        client.run(&coach);
    }
    coach_done = true;
    const std::string out = ::testing::internal::GetCapturedStdout();
    server.join();
    ASSERT_TRUE(started);
    EXPECT_FALSE(stranger_stopped);  // the coach ended while the stranger was still at it
    EXPECT_FALSE(client.failed());
    EXPECT_GT(client.foreignCount(), 10u);
    EXPECT_NE(out.find("the server has been silent for 0.5 seconds. exit."), std::string::npos)
        << out;
}

// The descriptor of this process's socket bound to `port`, or -1.
int socketOnPort(int port) {
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_in addr{};
        socklen_t len = sizeof(addr);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
            addr.sin_family == AF_INET && ntohs(addr.sin_port) == port) {
            return fd;
        }
    }
    return -1;
}

// A coach connected to a scripted server, whose socket is then closed behind its back, so
// that every wait fails at once. Exits 3 when the loop ended as failed.
[[noreturn]] void runOnAClosedSocket() {
    testsupport::resetParams();
    Socket init_port;
    int coach_port = 0;
    std::thread server([&] {
        init_port.receive(5000);
        coach_port = ntohs(init_port.peer().sin_port);
        Socket reply_port;
        reply_port.sendTo(init_port.peer(), "(init l ok)");
        reply_port.receive(2000);  // (eye on)
    });
    QuietCoach coach;
    BasicClient client;
    const std::string port = std::to_string(init_port.port());
    const char* argv[] = {"coach", "--host", "127.0.0.1", "--port", port.c_str()};
    const bool started = coach.init(&client, 5, argv);
    server.join();
    ::close(socketOnPort(coach_port));
    ::alarm(30);  // a loop that spins instead of ending fails the test, not the whole run
    if (started) {
        client.run(&coach);
    }
    std::exit(started && client.failed() ? 3 : 0);
}

// A failing wait ends the loop with one line that names the error, instead of going round
// again at once, for ever.
TEST(CoachConnection, FailingWaitEndsTheLoopWithTheReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runOnAClosedSocket(), ::testing::ExitedWithCode(3),
                "Tavoraskel coach: \\[0, 0\\] poll failed: the socket is no longer open\\. "
                "exit\\.");
}

}  // namespace
}  // namespace rcsc
