#include <rcsc/world/opponent_type_analyzer.h>

#include <rcsc/common/game_mode.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>

#include "tests/support/capture_messages.h"
#include "tests/support/fixtures.h"
#include "tests/support/identification_replay.h"
#include "tests/support/type_identification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace rcsc {
namespace {

// ---------------------------------------------------------------------------------------
// Replays of the real captures
// ---------------------------------------------------------------------------------------

using testsupport::ChangeReport;
using testsupport::printReport;
using ReplayResult = testsupport::IdentificationResult;

// The types of one player along the match: [[first cycle, type], ...].
int truthTypeAt(const nlohmann::json& types, long cycle) {
    int type = Hetero_Unknown;
    for (const auto& entry : types) {
        if (entry[0].get<long>() <= cycle) {
            type = entry[1].get<int>();
        }
    }
    return type < 0 && !types.empty() ? types[0][1].get<int>() : type;
}

// Whether the game log shows a type change at `cycle` (after the first kick-off).
bool changesAt(const nlohmann::json& types, long cycle) {
    for (const auto& entry : types) {
        if (entry[0].get<long>() == cycle && cycle > 1) {
            return true;
        }
    }
    return false;
}

// What a replay loses on the way, as a lossy link would: views by their index in the capture
// and cycle, notices by uniform number and cycle.
struct Losses {
    testsupport::IdentificationReplay::ViewLoss view;
    testsupport::IdentificationReplay::NoticeLoss notice;
};

// Feeds messages a coach received to the analyzer the way the world model does, and compares
// every answer with the game log's truth.
ReplayResult replayMessages(const std::vector<std::string>& messages, const std::string& truth_file,
                            const std::string& label, const Losses& losses = Losses()) {
    testsupport::resetParams();

    const nlohmann::json truth = testsupport::readJson(truth_file);
    testsupport::IdentificationReplay replay(
        label,
        [&truth](char side, int unum, long cycle, long last_notice) {
            const nlohmann::json& types =
                truth["players"][std::string(1, side) + std::to_string(unum)]["types"];
            // Without a notice a player is of the default type: the game log starts at
            // cycle 1, after the server's typing at kick-off. A change made while the clock
            // stands shows in the game log at that same cycle, so the views of that cycle
            // before its notice still had the old type.
            if (last_notice < 0 && cycle < 1) {
                return Hetero_Default;
            }
            const long at = std::max(cycle, last_notice + 1);
            return last_notice + 1 < cycle && changesAt(types, cycle)
                       ? truthTypeAt(types, cycle - 1)
                       : truthTypeAt(types, at);
        },
        losses.view, losses.notice);
    for (const std::string& msg : messages) {
        replay.take(msg);
    }
    return replay.result();
}

// A whole capture, as received.
ReplayResult replayCapture(const std::string& capture, const std::string& truth_file,
                           const std::string& label, const Losses& losses = Losses()) {
    return replayMessages(testsupport::receivedMessages(capture), truth_file, label, losses);
}

void expectSound(const ReplayResult& r) {
    EXPECT_TRUE(r.wrong_ids.empty())
        << r.wrong_ids.size() << " wrong ids, first " << r.wrong_ids.front();
    for (const ChangeReport& c : r.changes) {
        if (c.superseded) {
            continue;
        }
        EXPECT_GE(c.identified, 0) << r.label << ": " << r.opponent_side << c.unum << " changed at "
                                   << c.notice_cycle << " never identified";
        EXPECT_FALSE(c.lost) << r.label << ": " << r.opponent_side << c.unum;
        if (c.identifiable >= 0 && c.identified >= 0) {
            EXPECT_LE(c.identified - c.identifiable, 20)
                << r.label << ": " << r.opponent_side << c.unum;
        }
    }
}

const ReplayResult& leftCoachOfOppS101() {
    static const ReplayResult r =
        replayCapture("opp-s101.coach.jsonl.gz", "opp-s101.truth.json.gz", "opp-s101, left coach");
    return r;
}
const ReplayResult& rightCoachOfOppS101() {
    static const ReplayResult r = replayCapture("opp-s101.right.coach.jsonl.gz",
                                                "opp-s101.truth.json.gz", "opp-s101, right coach");
    return r;
}
const ReplayResult& leftCoachOfHt200() {
    static const ReplayResult r = replayCapture(
        "rcss19-ht200.coach.jsonl.gz", "rcss19-ht200.truth.json.gz", "rcss19-ht200, left coach");
    return r;
}

// The right team was typed before kick-off and substituted three players late; r4's new
// type never moves it by a printed digit and is known only from its velocity's decay.
TEST(OpponentTypeAnalyzerReplay, LeftCoachOfOppS101IdentifiesEveryChange) {
    const ReplayResult& r = leftCoachOfOppS101();
    printReport(r);
    expectSound(r);
    int late_changes = 0;
    for (const ChangeReport& c : r.changes) {
        late_changes += c.notice_cycle > 0;
    }
    EXPECT_EQ(late_changes, 3);
    EXPECT_EQ(r.changes.size(), 14u);
}

// The left team kept the server's typing at kick-off: ten notices, l1 stays type 0.
TEST(OpponentTypeAnalyzerReplay, RightCoachOfOppS101IdentifiesTheKickOffTyping) {
    const ReplayResult& r = rightCoachOfOppS101();
    printReport(r);
    expectSound(r);
    EXPECT_EQ(r.changes.size(), 10u);
}

TEST(OpponentTypeAnalyzerReplay, LeftCoachOfHt200IdentifiesTheKickOffTyping) {
    const ReplayResult& r = leftCoachOfHt200();
    printReport(r);
    expectSound(r);
    EXPECT_EQ(r.changes.size(), 10u);
}

// The two stamina captures: eleven typed opponents, three substituted at stoppages after
// cycle 3200 (goals among them, while the clock stands), who then move in set plays first.
TEST(OpponentTypeAnalyzerReplay, StaminaCapturesIdentifyEveryChange) {
    for (const char* stem : {"stam-s411", "stam-s522"}) {
        const ReplayResult r = replayCapture(std::string(stem) + ".coach.jsonl.gz",
                                             std::string(stem) + ".truth.json.gz", stem);
        printReport(r);
        expectSound(r);
        EXPECT_EQ(r.changes.size(), 14u);
        // Every substitution is known by the first step, in whatever play mode, that shows
        // the player moving freely.
        for (const ChangeReport& c : r.changes) {
            if (c.notice_cycle > 0 && c.identifiable >= 0) {
                EXPECT_LE(c.identified, c.identifiable) << stem << ": r" << c.unum;
            }
        }
    }
}

TEST(OpponentTypeAnalyzerReplay, NearlyAllChangesAreIdentifiedWithinThreeCycles) {
    testsupport::Timeliness t;
    for (const ReplayResult* r :
         {&leftCoachOfOppS101(), &rightCoachOfOppS101(), &leftCoachOfHt200()}) {
        t.add(*r);
    }
    t.print("all captures");
    EXPECT_EQ(t.identified, t.total);
    EXPECT_GE(t.within_three * 100, t.counted * 95);
    EXPECT_EQ(t.within_twenty, t.counted);
}

// A lossy link: every seventh view lost, and runs of five in the middle of the match, some of
// them inside the frozen clock after goals where the cycle does not show the gap.
TEST(OpponentTypeAnalyzerReplay, LostViewsNeverYieldAWrongId) {
    Losses losses;
    losses.view = [](long index, long cycle) {
        return index % 7 == 3 || (cycle >= 1200 && cycle < 1700 && index % 40 < 5);
    };
    for (const auto& [capture, truth] :
         {std::pair<std::string, std::string>{"opp-s101.coach.jsonl.gz", "opp-s101.truth.json.gz"},
          {"opp-s101.right.coach.jsonl.gz", "opp-s101.truth.json.gz"},
          {"rcss19-ht200.coach.jsonl.gz", "rcss19-ht200.truth.json.gz"}}) {
        const ReplayResult r = replayCapture(capture, truth, capture + ", lossy", losses);
        EXPECT_TRUE(r.wrong_ids.empty())
            << capture << ": " << r.wrong_ids.size() << " wrong, first " << r.wrong_ids.front();
        for (const ChangeReport& c : r.changes) {
            EXPECT_TRUE(c.superseded || c.identified >= 0)
                << capture << ": " << r.opponent_side << c.unum << " of " << c.notice_cycle;
        }
    }
}

// The network may deliver a datagram twice. A copy of a view is no step of the server, in
// play_on (where it would break the pairs of steps that a standing player's decay needs) as
// much as in a frozen clock: after the second goal of opp-s101, l4 (type 3) was slowing down
// so that its velocity was about its position's printing error; a copy's zero displacement
// then fitted only types of a higher decay, and alone named type 16.
TEST(OpponentTypeAnalyzerReplay, ACopyOfAViewIsNoStep) {
    const std::vector<std::string> capture =
        testsupport::receivedMessages("opp-s101.right.coach.jsonl.gz");
    // The init burst and the server's typing at kick-off, then that view twice.
    std::vector<std::string> messages;
    for (const std::string& msg : capture) {
        if (msg.rfind("(hear 0 referee kick_off_l)", 0) == 0) {
            break;
        }
        if (msg.rfind("(see_global ", 0) != 0) {
            messages.push_back(msg);
        }
    }
    const std::string view_1600 = "(see_global 1600 ";
    const std::string l4_slowing = "-5.65092e-06 -4.90385e-06";
    for (const std::string& msg : capture) {
        if (msg.rfind(view_1600, 0) == 0 && msg.find(l4_slowing) != std::string::npos) {
            messages.insert(messages.end(), {"(hear 1600 referee goal_r_2)", msg, msg});
        }
    }
    ASSERT_EQ(messages.back().rfind(view_1600, 0), 0u);
    const ReplayResult copied =
        replayMessages(messages, "opp-s101.truth.json.gz", "opp-s101, a view after a goal twice");
    EXPECT_TRUE(copied.wrong_ids.empty()) << copied.wrong_ids.front();

    // Every view of a whole match twice: the same answers at the same cycles as once.
    std::vector<std::string> twice;
    for (const std::string& msg : testsupport::receivedMessages("opp-s101.coach.jsonl.gz")) {
        twice.push_back(msg);
        if (msg.rfind("(see_global ", 0) == 0) {
            twice.push_back(msg);
        }
    }
    const ReplayResult r =
        replayMessages(twice, "opp-s101.truth.json.gz", "opp-s101, every view twice");
    const ReplayResult& once = leftCoachOfOppS101();
    EXPECT_TRUE(r.wrong_ids.empty()) << r.wrong_ids.front();
    ASSERT_EQ(r.changes.size(), once.changes.size());
    for (std::size_t i = 0; i < r.changes.size(); ++i) {
        EXPECT_EQ(r.changes[i].identified, once.changes[i].identified)
            << "r" << r.changes[i].unum << " of " << r.changes[i].notice_cycle;
        EXPECT_EQ(r.changes[i].reported, once.changes[i].reported);
    }
}

// If the notice of a substitution is lost, the old id goes on being reported (nothing says it
// changed) until the movement contradicts it three times; then the analyzer starts over and
// names the new type.
TEST(OpponentTypeAnalyzerReplay, ALostNoticeIsOvercomeByTheMovement) {
    Losses losses;
    losses.notice = [](int unum, long cycle) { return unum == 10 && cycle > 0; };
    const ReplayResult r = replayCapture("opp-s101.coach.jsonl.gz", "opp-s101.truth.json.gz",
                                         "opp-s101, r10's substitution unannounced", losses);
    long stale_from = -1;
    long stale_to = -1;
    for (const std::string& w : r.wrong_ids) {
        EXPECT_EQ(w.rfind("r10 at [", 0), 0u) << w;
        const long cycle = std::atol(w.c_str() + 8);
        stale_from = stale_from < 0 ? cycle : stale_from;
        stale_to = cycle;
        EXPECT_NE(w.find("reported 10, truth 12"), std::string::npos) << w;
    }
    ASSERT_GE(stale_from, 3230);
    std::cout << "\nr10 reported as its old type from " << stale_from << " to " << stale_to << "\n";
    // r10 first moves cleanly as type 12 at 3302 (see the table above).
    EXPECT_LE(stale_to, 3302 + 20);
}

// If the notice of a change before kick-off is lost, the opponent does not pass for the
// default type: without a notice that type is named only once the movement leaves it alone.
// Its movement rules the default type out three times running instead, and it is then
// identified like an announced one. It is never named wrongly.
TEST(OpponentTypeAnalyzerReplay, ALostNoticeOfTheDefaultTypeIsFoundOut) {
    Losses losses;
    losses.notice = [](int unum, long cycle) { return unum == 4 && cycle == 0; };
    const ReplayResult r = replayCapture("opp-s101.coach.jsonl.gz", "opp-s101.truth.json.gz",
                                         "opp-s101, r4's typing unannounced", losses);
    EXPECT_TRUE(r.wrong_ids.empty()) << r.wrong_ids.front();
}

// ---------------------------------------------------------------------------------------
// Focused cases on a small type set
// ---------------------------------------------------------------------------------------

// The server prints every number with 6 significant digits.
double printed(double v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", v);
    return std::strtod(buf, nullptr);
}

// Three types (0, 1, 2) with distinct decays, one view at a time built by hand.
class AnalyzerTest : public ::testing::Test {
  public:
    void SetUp() override {
        players = {};
        hidden = {};
        mode_known = true;
        ball_vel = Vector2D();
        cycle = 10;
        stopped = 0;
        testsupport::resetParams();
        setTypes(
            {"(player_type (id 1)(player_decay 0.45))", "(player_type (id 2)(player_decay 0.35))"});
        analyzer.reset();
        mode = GameMode(GameMode::PlayOn, NEUTRAL);
        for (int u = 1; u <= MAX_PLAYER; ++u) {
            SeenPlayer& p = opponent(u);
            p.unum = u;
            p.team = "Them";
            p.pos = Vector2D(-40.0 + 7.0 * u, 20.0);
            SeenPlayer& q = teammate(u);
            q.unum = u;
            q.team = "Us";
            q.pos = Vector2D(-40.0 + 7.0 * u, -20.0);
        }
        ball_pos = Vector2D(0.0, 30.0);
    }

    void setTypes(const std::vector<std::string>& more) {
        std::string pp = "(player_param (player_types " + std::to_string(more.size() + 1) + "))";
        ASSERT_TRUE(PlayerParam::instance().parse(pp));
        for (const std::string& t : more) {
            ASSERT_TRUE(PlayerTypeSet::instance().parse(t));
        }
    }

    SeenPlayer& opponent(int unum) { return players[MAX_PLAYER + unum - 1]; }
    SeenPlayer& teammate(int unum) { return players[unum - 1]; }

    // One step of free movement of opponent `unum` by `v`, then the type's decay.
    void move(int unum, const Vector2D& v, double decay) {
        SeenPlayer& p = opponent(unum);
        p.pos = Vector2D(printed(p.pos.x + v.x), printed(p.pos.y + v.y));
        p.vel = Vector2D(printed(v.x * decay), printed(v.y * decay));
    }

    void see() {
        OpponentTypeAnalyzer::Snapshot s;
        s.time = GameTime(cycle, stopped);
        s.mode = mode;
        s.mode_known = mode_known;
        s.ball_pos = ball_pos;
        s.ball_vel = ball_vel;
        s.opponent_side = opponent_side;
        for (int u = 1; u <= MAX_PLAYER; ++u) {
            s.teammates[static_cast<std::size_t>(u - 1)] = hidden[u - 1] ? nullptr : &teammate(u);
            s.opponents[static_cast<std::size_t>(u - 1)] =
                hidden[MAX_PLAYER + u - 1] ? nullptr : &opponent(u);
        }
        analyzer.update(s);
    }

    // Advances the clock by one cycle and shows the view.
    void step() {
        ++cycle;
        stopped = 0;
        see();
    }

    OpponentTypeAnalyzer analyzer;
    std::array<SeenPlayer, 2 * MAX_PLAYER> players{};
    std::array<bool, 2 * MAX_PLAYER> hidden{};
    GameMode mode;
    bool mode_known = true;
    SideID opponent_side = RIGHT;
    Vector2D ball_pos;
    Vector2D ball_vel;
    long cycle = 10;
    long stopped = 0;
};

TEST_F(AnalyzerTest, NoticesDecideWhatIsKnownAndNumbersOutsideTheTeamAreIgnored) {
    // Never announced: the default type by the server's rules, not known until the movement
    // shows it (the notice may have been lost).
    EXPECT_EQ(analyzer.likelyTypeOf(3), Hetero_Default);
    EXPECT_EQ(analyzer.typeOf(3), Hetero_Unknown);
    analyzer.handleTypeChanged(3, GameTime(10, 0));
    EXPECT_EQ(analyzer.likelyTypeOf(3), Hetero_Unknown);
    for (int bad : {0, -1, 12, 1000}) {
        analyzer.handleTypeChanged(bad, GameTime(10, 0));
        EXPECT_EQ(analyzer.likelyTypeOf(bad), Hetero_Unknown) << bad;
    }
    analyzer.reset();
    EXPECT_EQ(analyzer.likelyTypeOf(3), Hetero_Default);
}

TEST_F(AnalyzerTest, OneCleanStepPinsTheDecay) {
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    see();
    move(4, Vector2D(0.61, -0.23), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(4), 1);
    // A new notice starts afresh.
    analyzer.handleTypeChanged(4, GameTime(11, 0));
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
    move(4, Vector2D(0.5, 0.4), 0.35);
    step();
    EXPECT_EQ(analyzer.typeOf(4), 2);
}

// Steps the relation does not hold for: each would name type 1 for a type-2 player.
TEST_F(AnalyzerTest, DisturbedStepsAreNotEvidence) {
    using Change = void (*)(AnalyzerTest&);
    const Change nothing = [](AnalyzerTest&) {};
    struct Case {
        const char* what;
        Change before;  // in both views
        Change during;  // in the step only
    } cases[] = {
        {"a teammate at collision distance", nothing,
         [](AnalyzerTest& t) { t.teammate(1).pos = t.opponent(4).pos + Vector2D(0.6, 0.0); }},
        {"the ball at collision distance", nothing,
         [](AnalyzerTest& t) { t.ball_pos = t.opponent(4).pos + Vector2D(0.0, 0.4); }},
        {"a tackle flag", nothing, [](AnalyzerTest& t) { t.opponent(4).tackling = true; }},
        {"a foul flag", nothing, [](AnalyzerTest& t) { t.opponent(4).fouled = true; }},
        {"a lost view", nothing, [](AnalyzerTest& t) { ++t.cycle; }},
        {"a change of play mode near the ball", nothing,
         [](AnalyzerTest& t) {
             t.mode = GameMode(GameMode::KickIn_, LEFT);
             t.ball_pos = t.opponent(4).pos + Vector2D(9.4, 0.0);
         }},
        {"a set play near the ball",
         [](AnalyzerTest& t) {
             t.mode = GameMode(GameMode::FreeKick_, LEFT);
             t.ball_pos = t.opponent(4).pos + Vector2D(9.4, 0.0);
         },
         nothing},
        {"a set play in a penalty area",
         [](AnalyzerTest& t) {
             t.mode = GameMode(GameMode::GoalKick_, LEFT);
             t.opponent(4).pos = Vector2D(-40.0, 5.0);
         },
         nothing},
        {"the edge of the field", [](AnalyzerTest& t) { t.opponent(4).pos = Vector2D(10.0, 38.7); },
         nothing},
        {"a goal post", [](AnalyzerTest& t) { t.opponent(4).pos = Vector2D(51.5, 7.0); }, nothing},
    };
    const auto run = [this](const Case& c) {
        SetUp();
        analyzer.handleTypeChanged(4, GameTime(10, 0));
        c.before(*this);
        see();
        move(4, Vector2D(0.5, 0.3), 0.45);
        c.during(*this);
        step();
        return analyzer.typeOf(4);
    };
    EXPECT_EQ(run(Case{"nothing", nothing, nothing}), 1);
    for (const Case& c : cases) {
        EXPECT_EQ(run(c), Hetero_Unknown) << c.what;
    }
}

// Outside play_on the referee moves players only in a few places: the circle round the ball
// of a set play against them, the penalty area of a goal kick against them, the half line at
// a kick-off. A step anywhere else is evidence as in play_on, whatever the mode.
TEST_F(AnalyzerTest, StepsOutOfTheRefereesReachAreEvidenceInEveryMode) {
    const struct {
        const char* what;
        GameMode mode;
        Vector2D pos;  // of the opponent, before the step
        Vector2D ball;
        SideID side;  // the opponents'
        int expected;
    } cases[] = {
        {"their kick-in, next to the ball",
         GameMode(GameMode::KickIn_, RIGHT),
         {0.0, 20.0},
         {2.0, 20.0},
         RIGHT,
         1},
        {"our kick-in, next to the ball",
         GameMode(GameMode::KickIn_, LEFT),
         {0.0, 20.0},
         {2.0, 20.0},
         RIGHT,
         Hetero_Unknown},
        {"our kick-in, a side unknown",
         GameMode(GameMode::KickIn_, RIGHT),
         {0.0, 20.0},
         {2.0, 20.0},
         NEUTRAL,
         Hetero_Unknown},
        {"our kick-in, far from the ball",
         GameMode(GameMode::KickIn_, LEFT),
         {0.0, 20.0},
         {30.0, -20.0},
         RIGHT,
         1},
        {"a goal, far from the ball",
         GameMode(GameMode::AfterGoal_, LEFT),
         {0.0, 20.0},
         {52.0, 0.0},
         RIGHT,
         1},
        {"a corner kick, in the penalty area",
         GameMode(GameMode::CornerKick_, LEFT),
         {40.0, 10.0},
         {52.5, -34.0},
         RIGHT,
         1},
        {"our goal kick, in the penalty area",
         GameMode(GameMode::GoalKick_, LEFT),
         {-40.0, 10.0},
         {-47.0, -9.0},
         RIGHT,
         Hetero_Unknown},
        {"a kick-off, at the half line",
         GameMode(GameMode::KickOff_, RIGHT),
         {-1.0, 20.0},
         {0.0, 0.0},
         RIGHT,
         Hetero_Unknown},
    };
    for (const auto& c : cases) {
        SetUp();
        analyzer.handleTypeChanged(4, GameTime(10, 0));
        mode = c.mode;
        opponent_side = c.side;
        ball_pos = c.ball;
        opponent(4).pos = c.pos;
        see();
        move(4, Vector2D(0.5, 0.3), 0.45);
        step();
        EXPECT_EQ(analyzer.typeOf(4), c.expected) << c.what;
    }
}

// A coach that joined during play does not know the play mode until the referee next
// speaks. A step of its clock is still a step in which everything moved; the referee may
// have moved anybody in the reach of any set play, for either side; a clock at 0 is before
// kick-off, and after normal and extra time a penalty shoot-out may place anybody anywhere.
TEST_F(AnalyzerTest, WithThePlayModeUnknownAStepOfTheClockIsEvidenceOutOfAnyRefereesReach) {
    const struct {
        const char* what;
        Vector2D pos;  // of the opponent, before the step
        Vector2D ball;
        long cycle;
        int expected;
    } cases[] = {
        {"far from the ball", {10.0, 20.0}, {30.0, -20.0}, 400, 1},
        {"next to the ball", {10.0, 20.0}, {12.0, 20.0}, 400, Hetero_Unknown},
        {"in a penalty area", {40.0, 10.0}, {0.0, -30.0}, 400, Hetero_Unknown},
        {"at the half line", {-1.0, 20.0}, {30.0, -20.0}, 400, Hetero_Unknown},
        {"from a clock at 0", {10.0, 20.0}, {30.0, -20.0}, 0, Hetero_Unknown},
        {"after extra time", {10.0, 20.0}, {30.0, -20.0}, 9000, Hetero_Unknown},
    };
    for (const auto& c : cases) {
        SetUp();
        analyzer.handleTypeChanged(4, GameTime(10, 0));
        mode = GameMode(GameMode::BeforeKickOff, NEUTRAL);  // what the world model holds
        mode_known = false;
        cycle = c.cycle;
        ball_pos = c.ball;
        opponent(4).pos = c.pos;
        see();
        move(4, Vector2D(0.5, 0.3), 0.45);
        step();
        EXPECT_EQ(analyzer.typeOf(4), c.expected) << c.what;
    }
    // A clock standing in a mode not known is no step.
    SetUp();
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    mode_known = false;
    opponent(4).pos = Vector2D(10.0, 20.0);
    see();
    move(4, Vector2D(0.5, 0.3), 0.45);
    ++stopped;
    see();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
}

// Type 3 decays like type 1 but is slower: what the step demands of the dash or of the
// speed cap tells them apart.
TEST_F(AnalyzerTest, MotionBoundsRuleOutTypesThatCannotMoveSoFast) {
    const struct {
        const char* what;
        const char* type3;
        Vector2D vel_before;
        Vector2D step;
    } cases[] = {
        // From standstill 0.55 m needs an acceleration of at least 0.5; type 3 has 0.4.
        {"acceleration", "(player_type (id 3)(player_decay 0.45)(dash_power_rate 0.004))",
         Vector2D(0.0, 0.0), Vector2D(0.55, 0.0)},
        // 0.9 m exceeds 1.1 x 0.7, the most type 3's cap and the noise allow.
        {"speed", "(player_type (id 3)(player_decay 0.45)(player_speed_max 0.7))",
         Vector2D(0.45, 0.0), Vector2D(0.9, 0.0)},
    };
    for (const auto& c : cases) {
        const auto typeAfter = [&](const Vector2D& delta) {
            SetUp();
            setTypes({"(player_type (id 1)(player_decay 0.45))",
                      "(player_type (id 2)(player_decay 0.35))", c.type3});
            analyzer.reset();
            analyzer.handleTypeChanged(4, GameTime(10, 0));
            opponent(4).vel = c.vel_before;
            see();
            move(4, delta, 0.45);
            step();
            return analyzer.typeOf(4);
        };
        EXPECT_EQ(typeAfter(c.step), 1) << c.what;
        // A gentler step leaves both.
        EXPECT_EQ(typeAfter(c.vel_before + Vector2D(0.2, 0.1)), Hetero_Unknown) << c.what;
    }
}

TEST_F(AnalyzerTest, SetPlaysFarFromTheBallCount) {
    mode = GameMode(GameMode::CornerKick_, RIGHT);
    ball_pos = Vector2D(52.5, -34.0);
    analyzer.handleTypeChanged(2, GameTime(10, 0));
    see();
    move(2, Vector2D(0.4, 0.2), 0.35);
    step();
    EXPECT_EQ(analyzer.typeOf(2), 2);
}

// A standing player: its position no longer changes in six digits, but its velocity still
// decays. One step could fit by chance; two in a row are needed. Exact decay is evidence
// only where the server's noise vanishes (speeds below 1e-163): above, the same numbers
// would be a coincidence of dash and noise.
TEST_F(AnalyzerTest, AStandingPlayerIsKnownByTheDecayOfItsVelocity) {
    const struct {
        Vector2D vel;
        int after_one;
        int after_two;
    } cases[] = {
        {Vector2D(-2.7638e-276, 7.54045e-277), Hetero_Unknown, 2},
        {Vector2D(-2.7638e-170, 7.54045e-171), Hetero_Unknown, 2},
        {Vector2D(-2.7638e-6, 7.54045e-7), Hetero_Unknown, Hetero_Unknown},
        {Vector2D(0.0, 7.54045e-200), Hetero_Unknown, 2},  // one axis is enough
    };
    for (const auto& c : cases) {
        SetUp();
        analyzer.handleTypeChanged(6, GameTime(10, 0));
        opponent(6).pos = Vector2D(33.1171, -7.76469);
        Vector2D v = c.vel;
        opponent(6).vel = v;
        see();
        for (int k = 0; k < 2; ++k) {
            v = Vector2D(printed(v.x * 0.35), printed(v.y * 0.35));
            opponent(6).vel = v;
            step();
            EXPECT_EQ(analyzer.typeOf(6), k == 0 ? c.after_one : c.after_two)
                << c.vel.x << " " << k;
        }
    }
}

TEST_F(AnalyzerTest, FrozenClockRepeatsAreStepsForTheVelocity) {
    mode = GameMode(GameMode::AfterGoal_, LEFT);
    analyzer.handleTypeChanged(6, GameTime(10, 0));
    Vector2D v(1e-200, -2e-200);
    opponent(6).vel = v;
    see();
    for (int k = 0; k < 2; ++k) {
        v = Vector2D(printed(v.x * 0.45), printed(v.y * 0.45));
        opponent(6).vel = v;
        ++stopped;
        see();
    }
    EXPECT_EQ(analyzer.typeOf(6), 1);
}

TEST_F(AnalyzerTest, ThreeConflictsInARowStartOver) {
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    see();
    move(4, Vector2D(0.6, 0.2), 0.45);
    step();
    ASSERT_EQ(analyzer.typeOf(4), 1);
    // Say the notice of a change to type 2 was lost.
    for (int k = 0; k < 3; ++k) {
        move(4, Vector2D(0.5, -0.3 + 0.1 * k), 0.35);
        step();
        EXPECT_EQ(analyzer.typeOf(4), k < 2 ? 1 : 2) << k;
    }
}

// Type 3 moves exactly like type 1 but reaches 0.8 m further for the ball: only a kick, or
// the server's limits on types, tells them apart.
// A type whose message never arrived is no candidate. An opponent that has it may fit a
// known type whose decay lies near its own, so while a type is missing only a decay pinned
// to 2e-4 names a type: near the centre spot one step does it; far out, with positions of
// fewer decimals, a short step does not.
TEST_F(AnalyzerTest, WithATypeMissingOnlyAPinnedDecayNamesAType) {
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 4))"));  // no 3
    analyzer.reset();
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    analyzer.handleTypeChanged(9, GameTime(10, 0));
    opponent(4).pos = Vector2D(0.5, 1.5);
    see();
    move(4, Vector2D(0.61, -0.23), 0.45);
    move(9, Vector2D(0.02, 0.0), 0.45);  // at x = 23: the decay known to about 1e-2
    step();
    EXPECT_EQ(analyzer.typeOf(4), 1);
    EXPECT_EQ(analyzer.typeOf(9), Hetero_Unknown);
    // With every type known, the same step names the type.
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 3))"));
    analyzer.reset();
    analyzer.handleTypeChanged(9, GameTime(11, 0));
    see();
    move(9, Vector2D(0.02, 0.0), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(9), 1);
}

// Without a notice an opponent has the default type by the server's rules, but its notice
// may have been lost: the default type is named only when the movement leaves it alone.
TEST_F(AnalyzerTest, TheDefaultTypeIsNamedOnlyWhenTheMovementLeavesItAlone) {
    see();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
    EXPECT_EQ(analyzer.likelyTypeOf(4), Hetero_Default);  // the server's rule
    move(4, Vector2D(0.61, -0.23), 0.4);
    step();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Default);
    EXPECT_EQ(analyzer.typeOf(5), Hetero_Unknown);  // it has not moved
}

// Defaults in place of the server's parameters could make evidence of what is none: without
// server_param nothing is analysed.
TEST_F(AnalyzerTest, NothingIsAnalysedWithoutTheServerParameters) {
    analyzer.setParametersReceived(false, true);
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    see();
    move(4, Vector2D(0.61, -0.23), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
    analyzer.setParametersReceived(true, true);
    move(4, Vector2D(0.5, 0.4), 0.45);
    step();  // the limits are read again: this step counts, the one before did not
    move(4, Vector2D(0.4, 0.3), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(4), 1);
}

class TwinTypesTest : public AnalyzerTest {
  public:
    void SetUp() override {
        AnalyzerTest::SetUp();
        setTypes({"(player_type (id 1)(player_decay 0.45))",
                  "(player_type (id 2)(player_decay 0.35))",
                  "(player_type (id 3)(player_decay 0.45)(kickable_margin 0.8))"});
        analyzer.reset();
    }

    // Opponent `unum` kicks the ball by `kick` in the next step: the ball moves freely by
    // it and decays.
    void kick(int unum, const Vector2D& kick) {
        opponent(unum).kicking = true;
        ball_pos = Vector2D(printed(ball_pos.x + kick.x), printed(ball_pos.y + kick.y));
        ball_vel = Vector2D(printed(kick.x * 0.94), printed(kick.y * 0.94));
    }
};

// 5 changed before 4: what was handed out to 4 cannot have been refused to 5.
TEST_F(TwinTypesTest, ATypeOnTheFieldIsExcludedForTheOthers) {
    analyzer.handleTypeChanged(5, GameTime(10, 0));
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    see();
    move(4, Vector2D(0.5, 0.3), 0.45);
    move(5, Vector2D(-0.4, 0.3), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
    EXPECT_EQ(analyzer.typeOf(5), Hetero_Unknown);
    move(4, Vector2D(0.4, 0.3), 0.45);
    move(5, Vector2D(-0.3, 0.3), 0.45);
    ball_pos = opponent(4).pos + Vector2D(1.15, 0.0);
    ball_vel = Vector2D(0.0, 0.0);
    step();
    // A kick at 1.15 m: only type 3's kickable area reaches that far.
    kick(4, Vector2D(1.5, 0.5));
    move(4, Vector2D(0.3, 0.2), 0.45);
    move(5, Vector2D(-0.3, 0.2), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(4), 3);
    EXPECT_EQ(analyzer.typeOf(5), 1);
}

// Without player_param the server's limits on types are unknown (pt_max may not be 1): the
// twins stay apart only by their movement.
TEST_F(TwinTypesTest, WithoutThePlayerParametersNoTypeIsExcludedByTheRules) {
    analyzer.setParametersReceived(true, false);
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    analyzer.handleTypeChanged(5, GameTime(10, 0));
    see();
    move(4, Vector2D(0.4, 0.3), 0.45);
    move(5, Vector2D(-0.3, 0.3), 0.45);
    ball_pos = opponent(4).pos + Vector2D(1.15, 0.0);
    ball_vel = Vector2D(0.0, 0.0);
    step();
    kick(4, Vector2D(1.5, 0.5));
    move(4, Vector2D(0.3, 0.2), 0.45);
    move(5, Vector2D(-0.3, 0.2), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(4), 3);
    EXPECT_EQ(analyzer.typeOf(5), Hetero_Unknown);  // 1 or 3: only the rules could tell
}

// After the kick-off a change can only give a type not handed out before.
TEST_F(TwinTypesTest, AChangeAfterKickOffCannotGiveAUsedType) {
    cycle = 0;
    mode = GameMode(GameMode::BeforeKickOff, NEUTRAL);
    analyzer.handleTypeChanged(4, GameTime(0, 0));
    see();  // before kick-off: the change above was made before the server's count
    mode = GameMode(GameMode::PlayOn, NEUTRAL);
    step();
    ball_pos = opponent(4).pos + Vector2D(0.0, 1.12);
    move(4, Vector2D(0.5, 0.0), 0.45);
    step();
    ASSERT_EQ(analyzer.typeOf(4), Hetero_Unknown);  // 1 or 3
    ball_pos = opponent(4).pos + Vector2D(0.0, 1.12);
    step();
    // A kick at 1.12 m names type 3 ...
    kick(4, Vector2D(1.0, 1.0));
    move(4, Vector2D(0.0, -0.4), 0.45);
    step();
    ASSERT_EQ(analyzer.typeOf(4), 3);
    // ... so opponent 6, substituted later and moving like type 1 or 3, is type 1. Opponent 4
    // leaves the view: only the handed-out tally can decide.
    hidden[MAX_PLAYER + 4 - 1] = true;
    opponent(4).kicking = false;
    analyzer.handleTypeChanged(6, GameTime(cycle, 0));
    move(6, Vector2D(0.5, 0.3), 0.45);
    step();
    EXPECT_EQ(analyzer.typeOf(6), 1);
}

TEST_F(AnalyzerTest, GarbageNumbersNeitherCrashNorCount) {
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    see();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Vector2D& bad : {Vector2D(nan, 0.0), Vector2D(inf, -inf), Vector2D(1e308, 1e308),
                                Vector2D(-1e300, 5e-324)}) {
        opponent(4).pos = bad;
        opponent(4).vel = bad;
        ball_pos = bad;
        step();
        EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
    }
    // An older view is ignored.
    cycle -= 5;
    see();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
}

// The clock at the very end of a long (a view the coach fuzzer made up): one more view at
// the same time is no step, and nothing overflows on the way (UBSan would stop here).
TEST_F(AnalyzerTest, AClockAtTheLargestLongIsNoStep) {
    analyzer.handleTypeChanged(4, GameTime(10, 0));
    cycle = std::numeric_limits<long>::max();
    see();
    move(4, Vector2D(0.5, 0.2), 0.45);
    see();
    EXPECT_EQ(analyzer.typeOf(4), Hetero_Unknown);
}

}  // namespace
}  // namespace rcsc
