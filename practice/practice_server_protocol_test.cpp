// The connection rules and command handling of the practice server, in process.
#include "practice/practice_server.h"
#include "practice/scripted_coach.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <sstream>

namespace practice {
namespace {

using Link = PracticeServer::CoachLink;

// The short waits let a test play a whole match in-process. The record test relies on their size:
// it expects more than 400 truth lines from a match run to its end with these values, so
// shortening them can break that bound.
PracticeConfig quickConfig() {
    PracticeConfig c;
    c.kick_off_wait = 5;
    c.half_time = 20;
    c.game_over_wait = 3;
    return c;
}

PracticeConfig synchConfig() {
    PracticeConfig c = quickConfig();
    c.synch = true;
    return c;
}

// A practice server with its players on the field, and a coach connected with protocol 19.
struct Connected {
    // The players must connect before the init is sent, since a server that has seen no players
    // answers (error no_such_team). When the constructor returns, the init burst has already been
    // received, so tests take a mark before they look at later replies.
    explicit Connected(const PracticeConfig& config = quickConfig(), std::ostream* record = nullptr)
        : server(config, record), coach(server) {
        server.connectPlayers();
        coach.send("(init Tavoraskel (version 19))");
    }
    // Declared before the coach because members are built in declaration order and the coach is
    // constructed from the server.
    PracticeServer server;
    ScriptedCoach coach;
};

// All steps share one server, and their order matters: each refused init leaves the link at None,
// so the next attempt starts from the same state, until one succeeds and then (bye) ends it for
// good.
TEST(PracticeServerInit, ChecksInTheServersOrderAndAnswersFromTheRightPort) {
    PracticeServer server(quickConfig());
    ScriptedCoach coach(server);
    // Must differ from kSelf, because initFrom compares the two to decide which list of replies to
    // read.
    const Endpoint other{0x7f000001u, 40001};
    // Sends an init and returns only the first datagram that came back to that sender, or an empty
    // string if there was none. For an accepted init this is the (init l ok) at the head of the
    // burst; the rest of the burst is ignored.
    auto initFrom = [&](const Endpoint& from, const std::string& text) {
        const std::size_t mark = coach.received().size();
        const std::size_t others = coach.others().size();
        coach.sendFrom(from, ServerSocket::Init, text);
        if (from == ScriptedCoach::kSelf) {
            return coach.received().size() > mark ? coach.received()[mark].text : "";
        }
        return coach.others().size() > others ? coach.others()[others].text : "";
    };

    // No player yet: the server does not know the team.
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Tavoraskel (version 19))"),
              "(error no_such_team)");
    server.connectPlayers();
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Nobody (version 19))"), "(error no_such_team)");
    // Sparring is the right team, whose coach place counts as taken from the start, so this is
    // refused although no online coach has connected yet.
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Sparring (version 19))"),
              "(error already_have_coach)");
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Tavoraskel)"), "(error illegal_command_form)");
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Tavoraskel (version 20))"),
              "(error illegal_client_version)");
    // Without a connection there is no coach socket to answer from, so refusals leave through the
    // init port.
    EXPECT_EQ(coach.received().back().socket, ServerSocket::Init);
    EXPECT_EQ(server.coachLink(), Link::None);

    // A rejected version may simply be retried.
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Tavoraskel (version 19))"), "(init l ok)");
    EXPECT_EQ(coach.received().back().socket, ServerSocket::Coach);
    ASSERT_EQ(server.coachLink(), Link::Connected);

    // A second coach is refused, by the init port; the first one is told to use its port.
    EXPECT_EQ(initFrom(other, "(init Tavoraskel (version 19))"), "(error already_have_coach)");
    EXPECT_EQ(coach.others().back().socket, ServerSocket::Init);
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Tavoraskel (version 19))"),
              "(error only_init_allowed_on_init_port)");
    // The sender is the connected coach, so even the answer to a datagram sent to the init port
    // comes from its own socket.
    EXPECT_EQ(coach.received().back().socket, ServerSocket::Coach);

    // bye: no reply, and no way back.
    const std::size_t mark = coach.mark();
    coach.send("(bye)");
    // An unchanged mark means that nothing was received since it was taken.
    EXPECT_EQ(coach.mark(), mark);
    EXPECT_EQ(server.coachLink(), Link::Gone);
    EXPECT_EQ(initFrom(ScriptedCoach::kSelf, "(init Tavoraskel (version 19))"),
              "(error connection_failed)");
    // Version 20 got illegal_client_version earlier; here the lost connection is reported instead,
    // so that check has to come before the version check.
    EXPECT_EQ(initFrom(other, "(init Tavoraskel (version 20))"), "(error connection_failed)");
}

// Version 5 is told (init ok) without the side that version 19 gets in (init l ok).
TEST(PracticeServerInit, OldVersionsGetTheOldReplyAndUseTheInitPort) {
    PracticeServer server(quickConfig());
    server.connectPlayers();
    ScriptedCoach coach(server);
    coach.sendToInitPort("(init Tavoraskel (version 5))");
    ASSERT_FALSE(coach.received().empty());
    EXPECT_EQ(coach.received().front().text, "(init ok)");
    // Below version 8 a command on the init port is still executed.
    const std::size_t mark = coach.mark();
    coach.sendToInitPort("(eye on)");
    EXPECT_EQ(coach.textsSince(mark), std::vector<std::string>{"(ok eye on)"});
}

TEST(PracticeServerCommands, AnswerEveryCommandAsTheServerDoes) {
    Connected session;
    // The cases run in order on one session, so an earlier command's effect stays in place for
    // later ones. No cycle is run, which is why check_ball reports time 0. An empty list means
    // that no reply at all may come. Command names must match whole: change_player_types is
    // unknown, not a malformed change_player_type.
    const struct {
        const char* command;
        std::vector<std::string> replies;
    } cases[] = {
        {"(eye on)", {"(ok eye on)"}},
        {"(eye off)", {"(ok eye off)"}},
        {"(eye)", {"(error illegal_command_form)"}},
        {"(eye maybe)", {"(error illegal_command_form)"}},
        {"(check_ball)", {"(ok check_ball 0 in_field)"}},
        {"(team_names)", {"(ok team_names (team l Tavoraskel) (team r Sparring))\n"}},
        {"(compression 5)", {"(warning compression_unsupported)"}},
        {"(compression 10)", {"(error illegal_command_form)"}},
        {"(compression x)", {"(error illegal_command_form)"}},
        {"(done)", {}},
        {"(change_player_type 2 goalie)", {"(error goalie_already_exists)"}},
        {"(change_player_type Tavoraskel 2 3)", {"(error illegal_command_form)"}},
        {"(change_player_type 2 3 4)", {"(error illegal_command_form)"}},
        {"(change_player_types (2 12))", {"(error unknown_command)"}},
        {"(say (freeform \"hi\"))", {"(ok say)"}},
        {"(say (advice (6000 (true) \"x\")))", {"(error could_not_parse_say)"}},
        {"(start)", {"(error unknown_command)"}},
        {"(init Tavoraskel (version 19))", {"(error unknown_command)"}},
        {"(clang (ver 7 8))", {"(error unknown_command)"}},
        {"hello", {"(error illegal_command_form)"}},
        {"()", {"(error illegal_command_form)"}},
        {"", {"(error illegal_command_form)"}},
        {"(eye on)(look)", {"(ok eye on)"}},  // only the first command counts
    };
    for (const auto& c : cases) {
        const std::size_t mark = session.coach.mark();
        session.coach.send(c.command);
        // Compares the complete list, so an extra or reordered reply fails as well as a wrong one.
        EXPECT_EQ(session.coach.textsSince(mark), c.replies) << c.command;
    }
    // Without its NUL a command is still executed, after a warning.
    const std::size_t mark = session.coach.mark();
    session.coach.send("(check_ball)", false);
    EXPECT_EQ(session.coach.textsSince(mark),
              (std::vector<std::string>{"(warning message_not_null_terminated)",
                                        "(ok check_ball 0 in_field)"}));
}

// The change is first announced in the form the coach also gets in a later init burst, and only
// then confirmed with ok.
TEST(PracticeServerCommands, ChangePlayerTypeAnnouncesBeforeItReplies) {
    Connected session;
    std::size_t mark = session.coach.mark();
    session.coach.send("(change_player_type 4 7)");
    EXPECT_EQ(
        session.coach.textsSince(mark),
        (std::vector<std::string>{"(change_player_type 4 7)", "(ok change_player_type 4 7)"}));
    // A coach connecting later learns the types already changed in its init burst.
    PracticeServer later(quickConfig());
    later.connectPlayers();
    // Changed directly in the match, before any coach exists, so the burst is the only way the
    // late coach can learn of it.
    later.match().changePlayerType(rcsc::LEFT, 4, 7, "coach");
    later.match().changePlayerType(rcsc::RIGHT, 9, 2, "opponent_coach");
    ScriptedCoach late(later);
    late.send("(init Tavoraskel (version 19))");
    const auto burst = late.textsSince(0);
    const auto own = std::find(burst.begin(), burst.end(), "(change_player_type 4 7)");
    // The opponent's change names only the player: number 9 took type 2, but the type is left out
    // for our coach.
    const auto theirs = std::find(burst.begin(), burst.end(), "(change_player_type 9)");
    ASSERT_NE(own, burst.end());
    ASSERT_NE(theirs, burst.end());
    EXPECT_LT(own, theirs);
    // The datagram just before the first change describes type 17, so the changes follow the
    // player_type list directly. Calling rfind with position 0 and comparing with 0 is a prefix
    // test.
    EXPECT_EQ((own - 1)->rfind("(player_type (id 17)", 0), 0u);
}

TEST(PracticeServerInit, CanSpeakAnotherVersionThanTheCoachAsked) {
    PracticeConfig config = quickConfig();
    // Connected still asks for version 19; the forced version decides the formats of the burst.
    config.force_version = 13;
    Connected session(config);
    const auto burst = session.coach.textsSince(0);
    const auto type0 = std::find_if(burst.begin(), burst.end(), [](const std::string& m) {
        return m.rfind("(player_type (id 0)", 0) == 0;
    });
    // An ASSERT, because the next check dereferences the iterator and must not run on end().
    ASSERT_NE(type0, burst.end());
    EXPECT_EQ(*type0,
              "(player_type (id 0)(player_speed_max 1.05)(stamina_inc_max 45)(player_decay 0.4)"
              "(inertia_moment 5)(dash_power_rate 0.006)(player_size 0.3)(kickable_margin 0.7)"
              "(kick_rand 0.1)(extra_stamina 50)(effort_max 1)(effort_min 0.6))");
    // Index 1 is the datagram right after the init reply, the server parameters.
    EXPECT_EQ(burst[1].find("(foul_cycles"), std::string::npos);  // a v14 entry
}

// Follows the (think) and (done) exchange. With the eye off neither a view nor a (think) goes out,
// so the server is not left waiting after the first cycle.
TEST(PracticeServerCycles, SendViewsWhileTheEyeIsOnAndWaitForDoneInSynchMode) {
    Connected session(synchConfig());
    std::size_t mark = session.coach.mark();
    session.coach.runCycle();
    for (const std::string& m : session.coach.textsSince(mark)) {
        EXPECT_NE(m.rfind("(see_global", 0), 0u);  // the eye starts off
        EXPECT_NE(m, "(think)");
    }
    EXPECT_FALSE(session.server.waitingForDone());
    session.coach.send("(eye on)");
    mark = session.coach.mark();
    // With false the coach leaves (think) unanswered, so that the waiting state can be inspected.
    session.coach.runCycle(false);
    const auto cycle = session.coach.textsSince(mark);
    ASSERT_GE(cycle.size(), 2u);
    // The view must come directly before the closing (think). Its time is still 0 in this second
    // cycle because the clock has not started.
    EXPECT_EQ(cycle[cycle.size() - 2].rfind("(see_global 0 ", 0), 0u);
    EXPECT_EQ(cycle.back(), "(think)");
    EXPECT_TRUE(session.server.waitingForDone());
    // An ordinary command is handled while the server waits, but does not count as the answer;
    // (done) does.
    session.coach.send("(look)");
    EXPECT_TRUE(session.server.waitingForDone());
    session.coach.send("(done)");
    EXPECT_FALSE(session.server.waitingForDone());
}

TEST(PracticeServerCycles, GiveUpOnACoachThatStopsAnswering) {
    Connected session(synchConfig());
    session.coach.send("(eye on)");
    // Misses count towards giving up only once the clock has started, so the match is first played
    // past time 0.
    session.coach.runUntil([&] { return session.server.match().time() > 0; });
    // Twenty misses in a row (i from 0 to 19) are tolerated; the one after the loop, the 21st,
    // ends the match.
    for (int i = 0; i < 20; ++i) {
        session.coach.runCycle(false);
        session.server.noteMissedDone();
        ASSERT_FALSE(session.server.over()) << i;
    }
    session.coach.runCycle(false);
    session.server.noteMissedDone();
    EXPECT_TRUE(session.server.over());
}

// A failed socket leaves the same state as (bye): the link is Gone, and a new init is refused from
// the init port.
TEST(PracticeServerCycles, DropTheCoachWhenItsSocketFails) {
    Connected session;
    session.server.noteCoachUnreachable();
    EXPECT_EQ(session.server.coachLink(), Link::Gone);
    const std::size_t mark = session.coach.mark();
    session.coach.sendToInitPort("(init Tavoraskel (version 19))");
    EXPECT_EQ(session.coach.textsSince(mark),
              std::vector<std::string>{"(error connection_failed)"});
}

// Whatever arrives, the server answers with one line or not at all, and keeps going.
TEST(PracticeServerRobustness, SurvivesRandomDatagrams) {
    Connected session;
    session.coach.send("(eye on)");
    // The fixed seed lets a failing iteration be repeated with the same build.
    std::mt19937 rng(3);
    const std::vector<std::string> seeds = {"(change_player_type 3 4)",
                                            "(team_graphic (0 0 \"8 8 1 1\" \"a c #000000\"",
                                            "(say (freeform \"",
                                            "(init Tavoraskel (version 19))",
                                            "(eye on)",
                                            "(look)"};
    for (int i = 0; i < 3000; ++i) {
        std::string text = seeds[static_cast<std::size_t>(rng() % seeds.size())];
        // Zero to five bytes are overwritten in place, so some seeds go out intact and the length
        // stays the same.
        const int edits = static_cast<int>(rng() % 6);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            text[rng() % text.size()] = static_cast<char>(rng() % 256);
        }
        if (rng() % 10 == 0) {
            // With 9000 bytes added, the text passes the 8192-byte cut, and a closing NUL would
            // lie beyond it.
            text.append(9000, '(');  // longer than the server's buffer
        }
        // One edit can turn "(eye on)" into "(bye on)". Sending that could end the session and
        // fail the final check that the coach is still connected.
        if (text.find("(bye") != std::string::npos) {
            continue;  // a coach that leaves is gone; that is tested elsewhere
        }
        const std::size_t mark = session.coach.mark();
        session.coach.sendFrom(ScriptedCoach::kSelf,
                               rng() % 4 == 0 ? ServerSocket::Init : ServerSocket::Coach, text,
                               rng() % 2 == 0);
        // Several replies to one datagram are fine: a type change gives an announcement and an ok,
        // and a missing NUL adds a warning.
        for (const std::string& reply : session.coach.textsSince(mark)) {
            ASSERT_FALSE(reply.empty());
            ASSERT_EQ(reply.front(), '(');
        }
        // At most 300 cycles are mixed in, so commands also arrive while the match is moving on.
        if (i % 10 == 0) {
            session.coach.runCycle();
        }
    }
    EXPECT_EQ(session.server.coachLink(), Link::Connected);
}

TEST(PracticeServerRecord, HoldsTheDatagramsTheTruthAndTheEnd) {
    // Declared before the session so that it is destroyed after it; the server keeps writing to
    // the stream and needs it to outlive itself.
    std::ostringstream record;
    Connected session(quickConfig(), &record);
    session.coach.send("(eye on)");
    session.coach.send(
        "(team_graphic (1 2 \"8 8 1 1\" \"a c #000000\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" "
        "\"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\"))");
    session.coach.send("(change_player_type 3 9)");
    // finish() is not called here, so the server itself has to write the end line by the time
    // over() is true.
    session.coach.runUntil([&] { return session.server.over(); });

    std::istringstream lines(record.str());
    std::string line;
    int in = 0;
    int out = 0;
    int truths = 0;
    bool tile = false;
    bool typed_by_coach = false;
    bool typed_at_kick_off = false;
    nlohmann::json last;
    while (std::getline(lines, line)) {
        const nlohmann::json j = nlohmann::json::parse(line);  // every line is JSON
        ASSERT_TRUE(j.contains("t"));
        // Directions are seen from the coach: "in" is what it receives, "out" what it sends.
        if (j.contains("dir")) {
            (j["dir"] == "in" ? in : out) += 1;
        }
        if (j.contains("truth")) {
            ++truths;
            ASSERT_EQ(j["truth"]["l"].size(), 11u);
            ASSERT_EQ(j["truth"]["r"][0].size(), 4u);  // type, stamina, recovery, effort
        }
        // Lines without an event yield the empty default and are skipped. The ten xpm strings are
        // the "8 8 1 1" header, one colour and eight rows.
        if (j.value("event", "") == "tile") {
            tile = j["x"] == 1 && j["y"] == 2 && j["xpm"].size() == 10;
        }
        if (j.value("event", "") == "type_change" && j["side"] == "l") {
            // The |= keeps an earlier match when later type changes differ. It is no substitution
            // because the coach sent it before the first cycle.
            typed_by_coach |= j["by"] == "coach" && j["unum"] == 3 && j["type"] == 9 &&
                              j["substitution"] == false;
            typed_at_kick_off |= j["by"] == "kick_off";
        }
        last = j;
    }
    EXPECT_GT(in, 400);
    // The coach's four datagrams are the init, (eye on), the tile and the type change; without
    // synchronous mode no (done) is sent.
    EXPECT_EQ(out, 4);
    EXPECT_GT(truths, 400);
    EXPECT_TRUE(tile);
    EXPECT_TRUE(typed_by_coach);
    EXPECT_TRUE(typed_at_kick_off);
    EXPECT_EQ(last["event"], "end");
    EXPECT_EQ(last["reason"], "time_over");
    EXPECT_EQ(last["score_l"], session.server.match().score(rcsc::LEFT));
}

}  // namespace
}  // namespace practice
