// The practice server held to the real server: its init burst, its replies and the shapes
// of its per-cycle messages against the captures of rcssserver 19.
#include "practice/practice_server.h"
#include "practice/scripted_coach.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

namespace practice {
namespace {

using testsupport::CaptureRecord;

// name -> printed value of a "(HEAD (name value)...)" line, and the names in order.
struct Entries {
    std::vector<std::string> names;
    std::map<std::string, std::string> values;
};

Entries entriesOf(const std::string& line) {
    Entries e;
    static const std::regex entry(R"(\(([a-z_0-9]+) ([^()]*)\))");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), entry);
         it != std::sregex_iterator(); ++it) {
        e.names.push_back((*it)[1]);
        e.values[(*it)[1]] = (*it)[2];
    }
    return e;
}

// What a value looks like: a quoted string, an integer or another number.
std::string kindOf(const std::string& value) {
    if (!value.empty() && value[0] == '"') {
        return "string";
    }
    static const std::regex integer(R"(-?\d+)");
    return std::regex_match(value, integer) ? "integer" : "real";
}

std::string firstStartingWith(const std::vector<std::string>& messages, const std::string& head) {
    for (const std::string& m : messages) {
        if (m.rfind(head, 0) == 0) {
            return m;
        }
    }
    return {};
}

// The configuration the captures were made with, read from their server_param, so that the
// practice server can be compared value by value.
PracticeConfig configLike(const Entries& real) {
    PracticeConfig c;
    c.team_l = "RecLeft";
    c.team_r = "DumbRight";
    c.synch = real.values.at("synch_mode") == "1";
    c.half_time = std::stod(real.values.at("half_time"));
    c.kick_off_wait = std::stoi(real.values.at("kick_off_wait"));
    c.game_over_wait = std::stoi(real.values.at("game_over_wait"));
    c.connect_wait = std::stoi(real.values.at("connect_wait"));
    c.nr_extra_halfs = std::stoi(real.values.at("nr_extra_halfs"));
    c.port = std::stoi(real.values.at("olcoach_port"));
    return c;
}

// The entries the practice server has no say over: the other ports and the log files.
const std::set<std::string> kUnconfigured = {
    "coach_port",       "port",
    "game_log_dated",   "game_log_dir",
    "game_log_fixed",   "game_log_fixed_name",
    "text_log_dated",   "text_log_dir",
    "text_log_fixed",   "text_log_fixed_name",
    "keepaway_logging",
};

class InitBurstTest : public ::testing::TestWithParam<int> {};

TEST_P(InitBurstTest, MatchesTheRealServerEntryByEntry) {
    const int version = GetParam();
    const std::string name = "init-v" + std::to_string(version) + ".coach.jsonl.gz";
    const std::vector<std::string> real = testsupport::receivedMessages(name);
    const Entries real_server = entriesOf(firstStartingWith(real, "(server_param "));
    const Entries real_player = entriesOf(firstStartingWith(real, "(player_param "));
    ASSERT_FALSE(real_server.names.empty());

    PracticeServer server(configLike(real_server));
    server.connectTeam(rcsc::LEFT);
    ScriptedCoach coach(server);
    coach.send("(init RecLeft (version " + std::to_string(version) + "))");
    const std::vector<std::string> ours = coach.textsSince(0);
    ASSERT_FALSE(ours.empty());

    // The order of the burst: init reply, server_param, player_param, the types, the
    // CLang declarations of the players.
    std::vector<std::string> real_heads;
    for (const std::string& m : real) {
        if (m.rfind("(see_global", 0) == 0 || m == "(ok eye on)") {
            break;
        }
        real_heads.push_back(m.substr(0, m.find_first_of(" )", 1)));
    }
    std::vector<std::string> our_heads;
    for (const std::string& m : ours) {
        our_heads.push_back(m.substr(0, m.find_first_of(" )", 1)));
    }
    EXPECT_EQ(our_heads, real_heads);
    EXPECT_EQ(ours.front(), "(init l ok)");

    const Entries our_server = entriesOf(firstStartingWith(ours, "(server_param "));
    EXPECT_EQ(our_server.names, real_server.names);
    for (const std::string& n : real_server.names) {
        const std::string& theirs = real_server.values.at(n);
        const std::string& mine = our_server.values.count(n) ? our_server.values.at(n) : "";
        EXPECT_EQ(kindOf(mine), kindOf(theirs)) << n;
        if (kUnconfigured.count(n) == 0) {
            EXPECT_EQ(mine, theirs) << n;
        }
    }

    Entries our_player = entriesOf(firstStartingWith(ours, "(player_param "));
    EXPECT_EQ(our_player.names, real_player.names);
    for (const std::string& n : real_player.names) {
        if (n != "random_seed") {
            EXPECT_EQ(our_player.values[n], real_player.values.at(n)) << n;
        }
    }

    std::vector<std::string> real_types;
    std::vector<std::string> our_types;
    for (const std::string& m : real) {
        if (m.rfind("(player_type ", 0) == 0) {
            real_types.push_back(m);
        }
    }
    for (const std::string& m : ours) {
        if (m.rfind("(player_type ", 0) == 0) {
            our_types.push_back(m);
        }
    }
    ASSERT_EQ(our_types.size(), real_types.size());
    // Type 0 is made of the server parameters alone: byte for byte the real one.
    EXPECT_EQ(our_types[0], real_types[0]);
    for (std::size_t i = 1; i < real_types.size(); ++i) {
        Entries a = entriesOf(our_types[i]);
        Entries b = entriesOf(real_types[i]);
        EXPECT_EQ(a.names, b.names) << i;
        EXPECT_EQ(a.values["id"], b.values["id"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions13To19, InitBurstTest, ::testing::Range(13, 20));

}  // namespace
}  // namespace practice

namespace practice {
namespace {

// The commands a coach sent in a row, the play mode the capture was in, and the replies
// the real server gave them.
struct CommandGroup {
    rcsc::GameMode::Type mode;
    long time;
    std::vector<std::string> commands;
    std::vector<std::string> replies;
};

bool isDataMessage(const std::string& m) {
    return m.rfind("(see_global", 0) == 0 || m == "(think)" || m.rfind("(hear ", 0) == 0;
}

std::vector<CommandGroup> commandGroups(const std::vector<CaptureRecord>& capture) {
    std::vector<CommandGroup> groups;
    rcsc::GameMode mode;
    bool collecting = false;
    bool replied = false;
    for (const CaptureRecord& r : capture) {
        if (r.in && r.msg.rfind("(hear ", 0) == 0 && r.msg.find(" referee ") != std::string::npos) {
            mode.update(r.msg.substr(r.msg.find(" referee ") + 9,
                                     r.msg.size() - 1 - (r.msg.find(" referee ") + 9)));
        }
        if (!r.in) {
            if (r.msg == "(done)" || r.msg.rfind("(init", 0) == 0 || r.msg == "(eye on)" ||
                r.msg == "(bye)") {
                continue;
            }
            if (!collecting || replied) {
                groups.push_back(CommandGroup{mode.type(), r.t, {}, {}});
                collecting = true;
                replied = false;
            }
            groups.back().commands.push_back(r.msg);
            continue;
        }
        if (!collecting) {
            continue;
        }
        if (r.msg.rfind("(see_global", 0) == 0 && replied) {
            collecting = false;  // the replies came in one waiting phase
            continue;
        }
        if (!isDataMessage(r.msg)) {
            groups.back().replies.push_back(r.msg);
            replied = true;
        }
    }
    return groups;
}

// A look reply reduced to its structure: numbers become N.
std::string shapeOf(const std::string& message) {
    static const std::regex number(R"((^|[ (])-?\d+(\.\d+)?(e[-+]\d+)?(?=[ )]))");
    return std::regex_replace(message, number, "$1N");
}

bool sameState(const Match& m, const CommandGroup& g) {
    using rcsc::GameMode;
    auto setPlay = [](GameMode::Type t) {
        return t == GameMode::KickIn_ || t == GameMode::CornerKick_ || t == GameMode::GoalKick_ ||
               t == GameMode::FreeKick_;
    };
    if (setPlay(g.mode)) {
        return setPlay(m.mode()) && m.time() > 0;
    }
    return m.mode() == g.mode && (m.time() > 0) == (g.time > 0);
}

TEST(PracticeServerReplies, AreTheRealServersForTheCommandsOfACapturedMatch) {
    const std::vector<CaptureRecord> capture =
        testsupport::readCapture("rcss19-ht200.coach.jsonl.gz");
    const std::vector<CommandGroup> groups = commandGroups(capture);
    ASSERT_EQ(groups.size(), 5u);  // before kick-off, play on, a corner, half time, time over

    PracticeConfig config;
    config.team_l = "RecLeft";
    config.team_r = "DumbRight";
    config.synch = true;
    config.half_time = 30;
    config.kick_off_wait = 30;
    config.game_over_wait = 10;
    PracticeServer server(config);
    ScriptedCoach coach(server);
    // As in the capture, the coach arrives while only its own team is on the field.
    server.connectTeam(rcsc::LEFT);
    coach.send("(init RecLeft (version 19))");
    coach.send("(eye on)");
    coach.runCycles(3);

    for (const CommandGroup& g : groups) {
        if (g.mode != rcsc::GameMode::BeforeKickOff || g.time > 0) {
            server.connectTeam(rcsc::RIGHT);
        }
        ASSERT_TRUE(coach.runUntil([&] { return sameState(server.match(), g); }))
            << "no " << rcsc::GameMode::typeName(g.mode) << " at " << g.time;
        const std::size_t from = coach.mark();
        for (const std::string& command : g.commands) {
            coach.send(command);
        }
        std::vector<std::string> ours;
        for (const std::string& m : coach.textsSince(from)) {
            if (!isDataMessage(m)) {
                ours.push_back(m.rfind("(ok look ", 0) == 0 ? shapeOf(m) : m);
            }
        }
        std::vector<std::string> theirs;
        for (const std::string& m : g.replies) {
            theirs.push_back(m.rfind("(ok look ", 0) == 0 ? shapeOf(m) : m);
        }
        EXPECT_EQ(ours, theirs) << "the commands at " << g.time << " ("
                                << rcsc::GameMode::typeName(g.mode) << ")";
    }
}

}  // namespace
}  // namespace practice

namespace practice {
namespace {

// The clock as a coach sees it from the first referee message matching `referee` on: the referee
// messages and the runs of see_globals with one time, times relative to that message's. With
// `sides` false the side letters and goal counts are dropped ("goal_l_2" and "goal_r_1" are both
// "goal").
std::vector<std::string> clockFrom(const std::vector<std::string>& messages,
                                   const std::string& referee, std::size_t tokens, bool sides) {
    const std::regex first(referee);
    static const std::regex hear(R"(\(hear (\d+) referee ([a-z_0-9]+)\))");
    static const std::regex see(R"(\(see_global (\d+) .*)");
    std::vector<std::string> out;
    long origin = -1;
    long run_time = -1;
    int run = 0;
    auto closeRun = [&] {
        if (run > 0) {
            out.push_back("see +" + std::to_string(run_time - origin) + " x" + std::to_string(run));
        }
        run = 0;
    };
    for (const std::string& m : messages) {
        std::smatch match;
        if (std::regex_match(m, match, hear)) {
            std::string word = match[2];
            if (origin < 0) {
                if (!std::regex_match(word, first)) {
                    continue;
                }
                origin = std::stol(match[1]);
            }
            if (!sides) {
                word = std::regex_replace(word, std::regex(R"(_[lr](_\d+)?$)"), "");
            }
            closeRun();
            out.push_back("referee +" + std::to_string(std::stol(match[1]) - origin) + " " + word);
        } else if (origin >= 0 && m.rfind("(see_global ", 0) == 0) {
            const long t = std::stol(m.substr(12, m.find(' ', 12) - 12));
            if (run > 0 && t != run_time) {
                closeRun();
            }
            run_time = t;
            ++run;
        }
        if (out.size() >= tokens) {
            break;
        }
    }
    closeRun();
    if (out.size() > tokens) {
        out.resize(tokens);
    }
    return out;
}

class ClockTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The clock after a goal needs a match with a goal: the first seed that gives one.
        for (std::uint32_t seed = 1; seed < 20; ++seed) {
            delete S_ours;
            S_ours = new std::vector<std::string>(playMatch(seed));
            const auto goal =
                std::find_if(S_ours->begin(), S_ours->end(), [](const std::string& m) {
                    return m.rfind("(hear ", 0) == 0 &&
                           (m.find(" referee goal_l_") != std::string::npos ||
                            m.find(" referee goal_r_") != std::string::npos);
                });
            if (goal != S_ours->end()) {
                break;
            }
        }
        S_real = new std::vector<std::string>(
            testsupport::receivedMessages("rcss19-ht200.coach.jsonl.gz"));
    }
    static std::vector<std::string> playMatch(std::uint32_t seed) {
        PracticeConfig config;
        config.team_l = "RecLeft";
        config.team_r = "DumbRight";
        config.seed = seed;
        config.synch = true;
        config.half_time = 200;  // as in the capture
        config.kick_off_wait = 30;
        config.game_over_wait = 10;
        PracticeServer server(config);
        ScriptedCoach coach(server);
        server.connectPlayers();
        coach.send("(init RecLeft (version 19))");
        coach.send("(eye on)");
        coach.runUntil([&] { return server.over(); });
        return coach.textsSince(0);
    }
    static void TearDownTestSuite() {
        delete S_ours;
        delete S_real;
    }

    void expectSameClock(const std::string& referee, std::size_t tokens, bool sides) {
        const auto real = clockFrom(*S_real, referee, tokens, sides);
        ASSERT_EQ(real.size(), tokens) << "the capture has no " << referee;
        EXPECT_EQ(clockFrom(*S_ours, referee, tokens, sides), real);
    }

    static std::vector<std::string>* S_ours;
    static std::vector<std::string>* S_real;
};

std::vector<std::string>* ClockTest::S_ours = nullptr;
std::vector<std::string>* ClockTest::S_real = nullptr;

TEST_F(ClockTest, KickOffIsFollowedByOneMoreViewAtTimeZero) {
    expectSameClock("kick_off_l", 3, true);
    // The kick-off typing is announced before the kick-off.
    const auto kick_off = std::find(S_ours->begin(), S_ours->end(), "(hear 0 referee kick_off_l)");
    ASSERT_NE(kick_off, S_ours->end());
    EXPECT_EQ(*(kick_off - 1), "(change_player_type 11 10)");
}

TEST_F(ClockTest, HalfTimeHoldsTheClockUntilTheOtherSideKicksOff) {
    expectSameClock("half_time", 6, true);
}

TEST_F(ClockTest, AGoalFreezesTheClockForFiftySteps) {
    expectSameClock("goal_[lr]_[0-9]+", 4, false);
}

TEST_F(ClockTest, TimeOverRepeatsTheLastViewThenFallsSilent) {
    expectSameClock("time_up", 3, true);
    // game_over_wait views with the final time, and nothing after them.
    EXPECT_EQ(S_ours->back().rfind("(see_global 4000 ", 0), 0u) << S_ours->back();
    EXPECT_EQ(S_real->back().rfind("(see_global 4000 ", 0), 0u);
}

// With --players_say off a coach hears no player at all, ours or the sparring team's, and
// still learns our players' CLang versions.
TEST(PlayersSay, OffSilencesEveryPlayerButKeepsTheClangDeclarations) {
    for (const bool say : {true, false}) {
        PracticeConfig config;
        config.synch = true;
        config.half_time = 10;
        config.kick_off_wait = 5;
        config.game_over_wait = 1;
        config.players_say = say;
        PracticeServer server(config);
        ScriptedCoach coach(server);
        server.connectPlayers();
        coach.send("(init Tavoraskel (version 19))");
        coach.send("(eye on)");
        coach.runUntil([&] { return server.over(); });
        int ours = 0, theirs = 0, clang = 0;
        for (const std::string& m : coach.textsSince(0)) {
            const bool hear = m.rfind("(hear ", 0) == 0;
            ours += hear && m.find(" (p \"Tavoraskel\" ") != std::string::npos;
            theirs += hear && m.find(" (p \"Sparring\" ") != std::string::npos;
            clang += m.rfind("(clang (ver ", 0) == 0;
        }
        EXPECT_EQ(ours > 0, say) << ours;
        EXPECT_EQ(theirs > 0, say) << theirs;
        EXPECT_EQ(clang, 11);
    }
}

}  // namespace
}  // namespace practice

namespace practice {
namespace {

PracticeConfig shortMatch() {
    PracticeConfig config;
    config.synch = true;
    config.half_time = 10;
    config.kick_off_wait = 5;
    config.game_over_wait = 1;
    return config;
}

NamedFault named(NamedFault::Kind kind, bool command, const std::string& text, long from = 0) {
    NamedFault f;
    f.kind = kind;
    f.command = command;
    f.text = text;
    f.from_cycle = from;
    return f;
}

// A named fault takes the first datagram its text fits ('#' any integer), from its cycle on,
// one datagram each: to the coach lost or cut in half, from the coach lost or cut in half
// before the server reads it.
TEST(NamedFaults, EachTakesOneDatagramOnItsWay) {
    PracticeConfig config = shortMatch();
    config.named_faults = {named(NamedFault::Kind::Lose, false, "(init l ok)"),
                           named(NamedFault::Kind::Damage, false, "(player_type (id #)"),
                           named(NamedFault::Kind::Damage, true, "(change_player_type # #)"),
                           named(NamedFault::Kind::Lose, true, "(eye on)"),
                           named(NamedFault::Kind::Lose, false, "(ok eye on)", 5)};
    PracticeServer server(config);
    ScriptedCoach coach(server);
    server.connectPlayers();
    coach.send("(init Tavoraskel (version 19))");
    std::vector<std::string> in = coach.textsSince(0);
    EXPECT_EQ(in.front().rfind("(server_param ", 0), 0u);  // the init reply lost
    const std::string type0 = in.at(2);
    EXPECT_EQ(type0.size(), PlayerTypeTable::message(server.types().get(0), 19).size() / 2);
    EXPECT_EQ(in.at(3).rfind("(player_type (id 1)", 0), 0u);  // only the first is cut

    std::size_t mark = coach.received().size();
    coach.send("(change_player_type 2 3)");
    // "(change_pla": no such command.
    EXPECT_EQ(coach.textsSince(mark), (std::vector<std::string>{"(error unknown_command)"}));
    mark = coach.received().size();
    coach.send("(change_player_type 2 3)");
    EXPECT_EQ(coach.textsSince(mark).back(), "(ok change_player_type 2 3)");

    coach.send("(eye on)");
    EXPECT_FALSE(server.eyeOn());
    mark = coach.received().size();
    coach.send("(eye on)");
    EXPECT_EQ(coach.textsSince(mark), (std::vector<std::string>{"(ok eye on)"}));  // before 5
}

// A late coach: its inits are not answered before the cycle, and the kick-off does not wait
// for it. The race: the first set play after kick-off in which the coach changes a type is
// taken just before the command, which is then refused as in play_on.
TEST(NamedFaults, LateCoachAndRace) {
    PracticeConfig config = shortMatch();
    config.coach_late = 20;
    config.race = 1;
    PracticeServer server(config);
    ScriptedCoach coach(server);
    server.connectPlayers();
    coach.send("(init Tavoraskel (version 19))");
    EXPECT_TRUE(coach.received().empty());
    ASSERT_TRUE(coach.runUntil([&] { return server.match().time() >= 20; }));
    coach.send("(init Tavoraskel (version 19))");
    ASSERT_EQ(server.coachLink(), PracticeServer::CoachLink::Connected);
    ASSERT_TRUE(coach.runUntil([&] {
        return server.match().mode() == rcsc::GameMode::KickIn_ ||
               server.match().mode() == rcsc::GameMode::FreeKick_ ||
               server.match().mode() == rcsc::GameMode::GoalKick_ ||
               server.match().mode() == rcsc::GameMode::CornerKick_;
    }));
    std::size_t mark = coach.received().size();
    coach.send("(change_player_type 2 3)");
    const std::vector<std::string> raced = coach.textsSince(mark);
    ASSERT_EQ(raced.size(), 2u);
    EXPECT_NE(raced[0].find(" referee play_on)"), std::string::npos);
    EXPECT_EQ(raced[1], "(warning cannot_sub_while_playon)");
}

}  // namespace
}  // namespace practice
