// The shapes of the practice server's per-cycle messages against the real server's.
#include "practice/server_messages.h"

#include "practice/number_format.h"
#include "practice/scripted_coach.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <set>

namespace practice {
namespace {

// Numbers become N, team names T.
std::string tokenShape(const std::string& message) {
    // Team names go first, so that digits inside a name cannot be taken for numbers afterwards.
    static const std::regex team(R"(\(p "[^"]*")");
    // The lookahead leaves the separator after a number unread, so it can open the next match;
    // without it every second number in "1 2 3" would be missed. `(p "RecLeft" 9) -10 2.5)` ends
    // up as `(p "T" N) N N)`.
    static const std::regex number(R"((^|[ (])-?\d+(\.\d+)?(e[-+]\d+)?(?=[ )]))");
    return std::regex_replace(std::regex_replace(message, team, "(p \"T\""), number, "$1N");
}

// The player elements of a see_global shape, and the skeleton of the whole message (every
// player element without its optional parts).
std::vector<std::string> playerElements(const std::string& shape) {
    // Expects text that has been through tokenShape. Nothing after the name holds a bracket, so
    // the first closing one ends the element.
    static const std::regex element(R"(\(\(p "T" N( goalie)?\)[^)]*\))");
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(shape.begin(), shape.end(), element);
         it != std::sregex_iterator(); ++it) {
        out.push_back(it->str());
    }
    return out;
}

std::string skeleton(const std::string& shape) {
    // Six numbers are required, so the ball with its four is left alone. "N N N N N N N k)"
    // shrinks to "N N N N N N)", while the goalie marks, the number of players and the object
    // order still count in a comparison.
    static const std::regex optional(R"( N N N N N N( N)?( [tkf])?( [yr])?\))");
    return std::regex_replace(shape, optional, " N N N N N N)");
}

// The player element the server prints for `version`.
std::regex playerGrammar(int version) {
    // From version 14 on, the seventh number and "f" exclude each other, and a card letter may
    // come last. Below 14 there is neither "f" nor a card. The patterns are meant for regex_match,
    // which must consume the whole element.
    return std::regex(
        version >= 14 ? R"(\(\(p "T" N( goalie)?\) N N N N N N(( N( [tk])?)|( [tkf])?)( [yr])?\))"
                      : R"(\(\(p "T" N( goalie)?\) N N N N N N( N)?( [tk])?\))");
}

// Plays a fresh match with a scripted coach and returns what the coach received. The strings are
// returned by value, so they outlive the server and the coach, which end with this call.
std::vector<std::string> ourMessages(int version, int cycles) {
    PracticeConfig config;
    config.synch = true;
    config.kick_off_wait = 5;
    PracticeServer server(config);
    ScriptedCoach coach(server);
    server.connectPlayers();
    coach.send("(init Tavoraskel (version " + std::to_string(version) + "))");
    coach.send("(eye on)");
    coach.runCycles(cycles);
    return coach.textsSince(0);
}

// The parameter is the coach protocol version; it picks the recording, the grammar and the version
// our own coach announces.
class SeeGlobalShapeTest : public ::testing::TestWithParam<int> {};

TEST_P(SeeGlobalShapeTest, HasTheRealObjectOrderAndElements) {
    const int version = GetParam();
    // Any version other than 13 is compared with the version 19 recording, so a new value in the
    // list below needs a recording whose elements fit its grammar.
    const std::vector<std::string> real = testsupport::receivedMessages(
        version == 13 ? "init-v13.coach.jsonl.gz" : "rcss19-ht200.coach.jsonl.gz");
    const std::regex grammar = playerGrammar(version);
    std::set<std::string> real_skeletons;
    int seen = 0;
    for (const std::string& m : real) {
        // A sample is enough, and keeps the regular expressions' time in bounds.
        if (m.rfind("(see_global ", 0) != 0 || seen++ % 10 != 0) {
            continue;
        }
        const std::string shape = tokenShape(m);
        real_skeletons.insert(skeleton(shape));
        for (const std::string& e : playerElements(shape)) {
            ASSERT_TRUE(std::regex_match(e, grammar)) << e;  // the grammar fits the server
        }
    }
    // With no real view to compare with, each of our views would fail below and hide the true
    // cause.
    ASSERT_FALSE(real_skeletons.empty());

    int views = 0;
    std::set<std::string> flags_seen;
    bool pointing = false;
    // Seven numbers after the name: position, velocity, body and neck make six, and the seventh
    // can only be the pointing direction.
    const std::regex pointing_element(R"(\) N N N N N N N)");
    int ours_seen = 0;
    for (const std::string& m : ourMessages(version, 1500)) {
        if (m.rfind("(see_global ", 0) != 0) {
            continue;
        }
        // Every third view is checked, plus those where an element ends in a kick or tackle flag,
        // since such flags are brief and could fall between samples.
        if (ours_seen++ % 3 != 0 && m.find(" k)") == std::string::npos &&
            m.find(" t)") == std::string::npos) {
            continue;
        }
        ++views;
        const std::string shape = tokenShape(m);
        // The set holds a skeleton once at most, so a count of 1 means the real server sent a view
        // of the same build.
        EXPECT_EQ(real_skeletons.count(skeleton(shape)), 1u) << shape;
        for (const std::string& e : playerElements(shape)) {
            EXPECT_TRUE(std::regex_match(e, grammar)) << e;
            pointing |= std::regex_search(e, pointing_element);
            // The search starts at the bracket that closes the name and takes the first letter
            // found, so "t y" is recorded as "t" alone.
            const std::size_t flag = e.find_first_of("tkfyr", e.find(')'));
            if (flag != std::string::npos) {
                flags_seen.insert(e.substr(flag, 1));
            }
        }
    }
    // One view in three over 1500 cycles comes to about 500 if each cycle brings one; the bound
    // leaves some room.
    EXPECT_GT(views, 400);
    // A match of that length shows kicks and tackles.
    EXPECT_EQ(flags_seen.count("k"), 1u);
    EXPECT_EQ(flags_seen.count("t"), 1u);
    EXPECT_TRUE(pointing);
}

// The two versions lie on either side of 14, where the card letters begin.
INSTANTIATE_TEST_SUITE_P(Versions, SeeGlobalShapeTest, ::testing::Values(13, 19));

TEST(HearShape, TheRefereeAndBothTeamsAsTheRealServerSendsThem) {
    // Reduces hear messages to their distinct shapes, marked by whether the coach's own team
    // spoke. With own team RecLeft, `(hear 12 (p "RecLeft" 9) "hi 3")` becomes `own (hear N (p "T"
    // N) "TEXT")`.
    auto shapes = [](const std::vector<std::string>& messages, const std::string& own) {
        std::set<std::string> out;
        for (const std::string& m : messages) {
            // The set stops growing at 201 shapes, which bounds the work if some part of a message
            // fails to reduce.
            if (m.rfind("(hear ", 0) != 0 || out.size() > 200) {
                continue;
            }
            std::string s = m;
            // Must be read before tokenShape, which replaces the team name it looks for.
            const bool ours = s.find("(p \"" + own + "\"") != std::string::npos;
            s = std::regex_replace(s, std::regex(R"(referee [a-z_0-9]+\))"), "referee WORD)");
            // The pattern is tied to the end of the message, so it takes the spoken text and not
            // the quoted team name.
            s = std::regex_replace(s, std::regex(R"("[^"]*"\)$)"), "\"TEXT\")");
            s = tokenShape(s);
            out.insert((ours ? "own " : "other ") + s);
        }
        return out;
    };
    std::vector<std::string> real_messages =
        testsupport::receivedMessages("rcss19-ht200.coach.jsonl.gz");
    // If the recording were shorter, resize would add empty strings, which the prefix test in
    // shapes skips.
    real_messages.resize(3000);  // a kick-off, set plays and both teams' players
    const auto real = shapes(real_messages, "RecLeft");
    const auto ours = shapes(ourMessages(19, 600), "Tavoraskel");
    // Equality works both ways: a shape we never send fails as surely as one the real server never
    // sends. The see_global test asks for the second alone.
    EXPECT_EQ(ours, real);
}

// Sets the flags directly on the match and runs no cycle, so the time is 0, the ball rests at the
// centre and the players stand where they were placed. Both messages are then built from the same
// state.
TEST(LookMessage, HasNoKickFlagButShowsATackle) {
    PracticeConfig config;
    PracticeServer server(config);
    server.connectPlayers();
    Match& match = server.match();
    SimPlayer& kicker = match.player(rcsc::LEFT, 9);
    kicker.kicked = true;
    SimPlayer& tackler = match.player(rcsc::RIGHT, 4);
    tackler.tackle_cycles = 3;
    const std::string look = lookMessage(match, 19);
    const std::string see = seeGlobalMessage(match, 19);
    EXPECT_EQ(look.rfind("(ok look 0 ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ", 0), 0u);
    EXPECT_NE(see.find("((p \"Tavoraskel\" 9) -10 -22 0 0 0 0 k)"), std::string::npos);
    EXPECT_NE(look.find("((p \"Tavoraskel\" 9) -10 -22 0 0 0 0)"), std::string::npos);
    EXPECT_NE(see.find("((p \"Sparring\" 4) 37 -8 0 0 180 0 t)"), std::string::npos);
    EXPECT_NE(look.find("((p \"Sparring\" 4) 37 -8 0 0 180 0 t)"), std::string::npos);
    // Cards only from version 14, and never in (look).
    tackler.tackle_cycles = 0;
    // With the tackle cleared, the card letter is the one flag left, so the same player should end
    // in "y" at version 14 and in nothing at 13 or in look.
    tackler.yellow_cards = 1;
    EXPECT_NE(seeGlobalMessage(match, 14).find("((p \"Sparring\" 4) 37 -8 0 0 180 0 y)"),
              std::string::npos);
    EXPECT_NE(seeGlobalMessage(match, 13).find("((p \"Sparring\" 4) 37 -8 0 0 180 0)"),
              std::string::npos);
    EXPECT_NE(lookMessage(match, 19).find("((p \"Sparring\" 4) 37 -8 0 0 180 0)"),
              std::string::npos);
}

TEST(TeamNamesMessage, ListsTheTeamsOnTheFieldWithTheServersNewline) {
    PracticeConfig config;
    config.team_l = "RecLeft";
    config.team_r = "DumbRight";
    PracticeServer server(config);
    // One server is used throughout and gains a team at a time, so the reply is checked with none,
    // one and both.
    EXPECT_EQ(teamNamesMessage(server.match()), "(ok team_names)\n");
    server.connectTeam(rcsc::LEFT);
    EXPECT_EQ(teamNamesMessage(server.match()), "(ok team_names (team l RecLeft))\n");
    server.connectTeam(rcsc::RIGHT);
    EXPECT_EQ(teamNamesMessage(server.match()),
              "(ok team_names (team l RecLeft) (team r DumbRight))\n");
}

}  // namespace
}  // namespace practice
