#include <rcsc/world/global_world_model.h>

#include <rcsc/audio/audio_memory.h>
#include <rcsc/audio/say_message_builder.h>
#include <rcsc/audio/say_message_dispatcher.h>
#include <rcsc/audio/say_message_parser.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace rcsc {
namespace {

// A world model for the left team "Us" against "Them", with a say dispatcher on its memory.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ServerParam::instance().setDefaults();
        PlayerParam::instance().setDefaults();
        PlayerTypeSet::instance().clear();
        PlayerTypeSet::instance().resetDefaultType();
        memory.reset(new AudioMemory);
        world.setTeamName("Us");
        world.setOurSide(LEFT);
        world.setAudioMemory(memory);
        dispatcher.add(boost::shared_ptr<SayMessageParser>(new StaminaMessageParser(memory)));
        dispatcher.add(boost::shared_ptr<SayMessageParser>(new RecoveryMessageParser(memory)));
    }

    // A view at `cycle` with all 22 players standing still, and the ball at `ball_x` rolling
    // at `ball_vx`.
    void see(long cycle, double ball_x = 0.0, double ball_vx = 0.0) {
        char ball[64];
        std::snprintf(ball, sizeof(ball), "((b) %g 0 %g 0)", ball_x, ball_vx);
        std::string text =
            "(see_global " + std::to_string(cycle) + " ((g r) 52.5 0) ((g l) -52.5 0) " + ball;
        for (const char* team : {"Us", "Them"}) {
            for (int u = 1; u <= MAX_PLAYER; ++u) {
                text += " ((p \"" + std::string(team) + "\" " + std::to_string(u) +
                        (u == 1 ? " goalie" : "") + ") " + std::to_string(u) + " 0 0 0 0 0)";
            }
        }
        text += ")";
        SeeGlobalMessage view;
        ASSERT_TRUE(parseSeeGlobal(text, view));
        taken = world.updateSeeGlobal(view);
    }

    void referee(const char* msg, long cycle) { world.updateRefereeMessage(msg, cycle); }

    void say(int unum, const std::string& text) {
        ASSERT_TRUE(dispatcher.dispatch(unum, text, world.time()));
        world.updatePlayerStates();
    }

    // Kick-off at 0, the server typing our players 0 .. 10 without notices for 0.
    void kickOff() {
        for (int u = 2; u <= MAX_PLAYER; ++u) {
            world.updateOurPlayerType(u, u - 1);
        }
        referee("kick_off_l", 0);
        see(1);
    }

    boost::shared_ptr<AudioMemory> memory;
    SayMessageDispatcher dispatcher;
    GlobalWorldModel world;
    bool taken = false;  // what updateSeeGlobal() said of the last view
};

TEST_F(WorldTest, ClockCountsRepeatedCyclesAndDropsStaleViews) {
    const struct {
        long view;
        long cycle;
        long stopped;
    } steps[] = {
        {0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 1, 0},
        {2, 2, 0}, {2, 2, 1}, {1, 2, 1},  // a reordered, older view: dropped
        {2, 2, 2}, {4, 4, 0},             // a lost view: the cycle jumps
    };
    for (const auto& s : steps) {
        see(s.view);
        EXPECT_EQ(world.time(), GameTime(s.cycle, s.stopped)) << "view " << s.view;
    }
    EXPECT_EQ(world.teammates().size(), 11u);
    EXPECT_EQ(world.opponents().size(), 11u);
    EXPECT_EQ(world.theirTeamName(), "Them");
    ASSERT_NE(world.teammate(1), nullptr);
    EXPECT_TRUE(world.teammate(1)->goalie());
    EXPECT_EQ(world.teammate(12), nullptr);
}

// A view the network delivered twice is dropped where the server would have moved what
// moves; the server's own exact repeats (nothing moves in before_kick_off, and in the step
// that leaves it) and repeats in which nothing moves stay views of a standing clock.
TEST_F(WorldTest, ACopyOfAViewIsDroppedWhereObjectsMove) {
    see(0, 3.0, 0.5);
    see(0, 3.0, 0.5);
    EXPECT_TRUE(taken);  // before kick-off
    referee("kick_off_l", 0);
    see(0, 3.0, 0.5);
    EXPECT_TRUE(taken);  // the server's view after the kick-off, still at 0
    const struct {
        const char* mode;     // announced before the first view; nullptr: none
        const char* between;  // announced between the two views; nullptr: none
        double ball_vx;
        bool second_taken;
    } cases[] = {
        {"play_on", nullptr, 0.5, false},      {"goal_l_1", nullptr, 0.5, false},  // a frozen clock
        {"kick_in_r", nullptr, 1e-200, false}, {"play_on", nullptr, 0.0, true},    // nothing moves
        {"goal_kick_l", "play_on", 0.5, true}, {"time_over", nullptr, 0.5, true},
    };
    long cycle = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ++cycle;
        referee(c.mode, cycle);
        see(cycle, 3.0, c.ball_vx);
        if (c.between != nullptr) {
            referee(c.between, cycle);
        }
        see(cycle, 3.0, c.ball_vx);
        EXPECT_EQ(taken, c.second_taken);
        EXPECT_EQ(world.time(), GameTime(cycle, c.second_taken ? 1 : 0));
    }
}

TEST_F(WorldTest, FreeformFollowsTheServersWindowsAndQuota) {
    see(0);
    EXPECT_TRUE(world.canSendFreeform());  // before kick-off
    kickOff();
    referee("play_on", 100);
    const struct {
        long cycle;
        bool allowed;
    } cases[] = {
        {101, false}, {700, false},  {701, true},
        {719, true},  {720, false},  {1300, true},  // d = 1200: 1200 % 600 = 0 < 20
        {1319, true}, {1320, false},
    };
    for (const auto& c : cases) {
        see(c.cycle);
        EXPECT_EQ(world.canSendFreeform(), c.allowed) << "cycle " << c.cycle;
    }
    referee("kick_in_r", 1320);
    EXPECT_TRUE(world.canSendFreeform());

    // The quota: say_coach_cnt_max accepted messages, then another lot at the end of normal
    // time (6000 with the defaults), reached with the clock running.
    for (int i = 0; i < ServerParam::i().sayCoachCountMax(); ++i) {
        world.noteFreeformAccepted();
    }
    EXPECT_FALSE(world.canSendFreeform());
    see(5999);
    see(6000);
    EXPECT_TRUE(world.canSendFreeform());
    world.noteFreeformQuotaSpent();  // the server said so: trust it
    EXPECT_FALSE(world.canSendFreeform());
}

// A quota as large as an int (an input of the coach fuzzer): twice 2147483647 overflowed an
// int and made the quota look spent after the first extension.
TEST_F(WorldTest, FreeformQuotaAsLargeAsAnInt) {
    ASSERT_TRUE(ServerParam::instance().parse("(server_param (say_coach_cnt_max 2147483647))"));
    see(0);
    kickOff();
    see(5999);
    see(6000);  // the first extension
    referee("kick_in_l", 6000);
    EXPECT_TRUE(world.canSendFreeform());
    world.noteFreeformQuotaSpent();
    EXPECT_FALSE(world.canSendFreeform());
}

// play_on stamped with the lowest cycle, seen at the highest: the longest possible play, in a
// window or not as the server's rule says for it (UBSan checks the difference).
TEST_F(WorldTest, FreeformWindowOfTheLongestPlay) {
    see(0);
    kickOff();
    referee("play_on", std::numeric_limits<long>::min());
    see(std::numeric_limits<long>::max());
    const long wait = ServerParam::i().freeformWaitPeriod();
    EXPECT_EQ(world.canSendFreeform(),
              std::numeric_limits<long>::max() % wait < ServerParam::i().freeformSendPeriod());
}

TEST_F(WorldTest, TypesAvailableByTheServersRules) {
    see(0);
    // Before kick-off untyped players count for no type, so every type is free.
    std::vector<int> all;
    for (int t = 0; t < PlayerParam::i().playerTypes(); ++t) {
        all.push_back(t);
    }
    EXPECT_EQ(world.availablePlayerTypeId(), all);
    world.notePlayerTypeRequest(11, 5);
    world.updateOurPlayerType(11, 5);  // the notice
    auto available = world.availablePlayerTypeId();
    EXPECT_EQ(std::count(available.begin(), available.end(), 5), 0);
    EXPECT_EQ(world.ourSubstituteCount(), 0);  // free before kick-off

    // At kick-off the server types everyone: types 0 .. 10 are on the field and used.
    kickOff();
    available = world.availablePlayerTypeId();
    EXPECT_EQ(available, (std::vector<int>{11, 12, 13, 14, 15, 16, 17}));

    // A substitution uses its type up, and the old type does not come back.
    referee("kick_in_l", 50);
    world.notePlayerTypeRequest(4, 12);
    EXPECT_EQ(world.ourPlayerTypeId(4), 12);
    EXPECT_EQ(world.ourSubstituteCount(), 1);
    world.updateOurPlayerType(4, 12);
    world.updateOurPlayerType(4, 12);  // the reply after the notice
    EXPECT_EQ(world.ourSubstituteCount(), 1);
    EXPECT_EQ(world.availablePlayerTypeId(), (std::vector<int>{11, 13, 14, 15, 16, 17}));

    // A refused request is undone at the next view.
    world.notePlayerTypeRequest(5, 13);
    world.notePlayerTypeRefused("no_such_player", "(warning no_such_player)");
    see(51);
    EXPECT_EQ(world.ourPlayerTypeId(5), 4);
    EXPECT_EQ(world.ourSubstituteCount(), 1);

    // After kick-off, a notice we did not ask for changes nothing.
    world.updateOurPlayerType(6, 17);
    EXPECT_EQ(world.ourPlayerTypeId(6), 5);
}

// Halves as many as an int (a fuzzer's server_param): their sum overflowed, and the first
// kick-off looked like one at which the server types nobody, so a substituted player's old
// type seemed free again.
TEST_F(WorldTest, KickOffTypingWithHalvesAsManyAsAnInt) {
    ASSERT_TRUE(ServerParam::instance().parse(
        "(server_param (nr_extra_halfs 2)(nr_normal_halfs 2147483647))"));
    see(0);
    kickOff();
    referee("kick_in_l", 50);
    world.notePlayerTypeRequest(4, 12);
    world.updateOurPlayerType(4, 12);
    EXPECT_EQ(world.availablePlayerTypeId(), (std::vector<int>{11, 13, 14, 15, 16, 17}));
}

TEST_F(WorldTest, DefaultTypeIsExemptWhenTheServerAllowsMany) {
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (allow_mult_default_type 1))"));
    see(0);
    referee("kick_off_l", 0);  // no typing at kick-off then
    see(1);
    world.notePlayerTypeRequest(2, 0);
    world.notePlayerTypeRequest(3, 0);
    const auto available = world.availablePlayerTypeId();
    EXPECT_EQ(available.front(), 0);
    EXPECT_EQ(available.size(), static_cast<std::size_t>(PlayerParam::i().playerTypes()));
}

TEST_F(WorldTest, OpponentTypesAreUnknownOnceChanged) {
    see(0);
    // Without a notice: the default type by the server's rules, named once the movement
    // shows it (the notice may have been lost); the views here show nobody moving.
    EXPECT_EQ(world.theirPlayerTypeId(3), Hetero_Unknown);
    world.updateTheirPlayerType(3);
    EXPECT_EQ(world.theirPlayerTypeId(3), Hetero_Unknown);
    EXPECT_EQ(world.theirPlayerTypeId(4), Hetero_Unknown);
    EXPECT_EQ(world.theirSubstituteCount(), 0);  // before kick-off
    EXPECT_EQ(world.theirPlayerTypeId(0), Hetero_Unknown);
    EXPECT_EQ(world.theirPlayerTypeId(12), Hetero_Unknown);
}

TEST_F(WorldTest, TeammatesRecoveryFromWhatTheySay) {
    const ServerParam& sp = ServerParam::i();
    see(0);
    kickOff();
    see(2);
    EXPECT_EQ(world.teammate(7)->recovery(), sp.recoverInit());
    EXPECT_EQ(world.teammate(7)->stamina(), sp.staminaMax());

    // A reported recovery, as is.
    say(7, buildRecoveryMessage(0.994));
    EXPECT_NEAR(world.teammate(7)->recovery(), 0.994, 0.0002);

    // Derived from stamina reports: each cycle reported at or below recover_dec_thr of
    // stamina_max cost recover_dec.
    for (long cycle = 3; cycle < 8; ++cycle) {
        see(cycle);
        say(8, buildStaminaMessage(cycle < 6 ? 2000.0 : 6000.0, sp.staminaMax()));
        say(8, buildStaminaMessage(cycle < 6 ? 2000.0 : 6000.0, sp.staminaMax()));  // twice
    }
    see(8);
    EXPECT_NEAR(world.teammate(8)->stamina(), 6000.0, 0.01 * sp.staminaMax());
    EXPECT_DOUBLE_EQ(world.teammate(8)->recovery(), sp.recoverInit() - 3 * sp.recoverDec());
    // A reported recovery wins over the derived one.
    say(8, buildRecoveryMessage(0.9));
    EXPECT_NEAR(world.teammate(8)->recovery(), 0.9, 0.0002);

    // A substitution refreshes the player; what it said before is stale.
    referee("free_kick_l", 8);
    world.notePlayerTypeRequest(7, 12);
    EXPECT_EQ(world.teammate(7)->recovery(), sp.recoverInit());
    see(9);
    EXPECT_EQ(world.teammate(7)->recovery(), sp.recoverInit());

    // So does the kick-off of the second half, for everyone.
    see(sp.actualHalfTime());
    referee("half_time", sp.actualHalfTime());
    referee("before_kick_off", sp.actualHalfTime());
    referee("kick_off_r", sp.actualHalfTime());
    see(sp.actualHalfTime() + 1);
    EXPECT_EQ(world.teammate(8)->recovery(), sp.recoverInit());
    say(8, buildRecoveryMessage(0.8));
    EXPECT_NEAR(world.teammate(8)->recovery(), 0.8, 0.0002);
}

}  // namespace
}  // namespace rcsc

namespace rcsc {
namespace {

// Counting a stamina-only player's low reports and the stamina model both give recoveries the
// player surely does not exceed: the lower of the two holds; a recovery said is exact.
TEST(GlobalPlayerObjectTest, RecoveryFromWhatIsSaidOrSurelyNotExceeded) {
    GlobalPlayerObject p(LEFT, 7);
    StaminaModel::Estimate e;
    e.known = true;
    e.recovery = {0.95, 0.9, 0.96};
    p.setStaminaEstimate(e);
    EXPECT_EQ(p.recovery(), 0.96);  // nothing said: the model's upper bound
    p.setReportedState(true, 2000.0, 0.998, false);
    EXPECT_EQ(p.recovery(), 0.96);  // counted from stamina reports: the lower
    p.setReportedState(true, 2000.0, 0.94, false);
    EXPECT_EQ(p.recovery(), 0.94);
    p.setReportedState(true, 2000.0, 0.998, true);
    EXPECT_EQ(p.recovery(), 0.998);  // said: as is
}

TEST_F(WorldTest, NoTypeIsAvailableOnceNormalAndExtraTimeAreOver) {
    ASSERT_TRUE(ServerParam::instance().parse("(server_param (half_time 30)(nr_extra_halfs 0))"));
    see(0);
    kickOff();
    see(599);
    EXPECT_FALSE(world.availablePlayerTypeId().empty());
    see(600);  // time over: the server would answer cannot_sub_while_penalty_shootouts
    EXPECT_TRUE(world.availablePlayerTypeId().empty());
    ASSERT_TRUE(ServerParam::instance().parse("(server_param (nr_extra_halfs 2))"));
    EXPECT_FALSE(world.availablePlayerTypeId().empty());  // extra time to come
}

}  // namespace
}  // namespace rcsc

namespace rcsc {
namespace {

// The server never says the play mode, only its changes: what the coach may send depends on
// what it knows of it.
TEST_F(WorldTest, PlayModeIsUnknownUntilTheRefereeOrTheClockTellsIt) {
    const struct {
        const char* what;
        std::vector<long> views;  // cycles; a second view of a cycle with the ball moved
        bool moved;
        bool known;
        bool changes;  // availablePlayerTypeId() offers types
        bool freeform;
        bool tiles;
        bool probe;
    } cases[] = {
        {"connected before kick-off, first view", {0}, false, false, true, true, false, true},
        {"the clock stands at 0: before_kick_off", {0, 0}, false, true, true, true, true, false},
        {"joined during play: it could be on", {23, 24}, false, false, false, false, false, false},
        {"joined at a frozen clock, objects moving",
         {23, 23},
         true,
         false,
         true,
         true,
         false,
         true},
        {"joined at a standing clock, nothing moving (a copy, or a break)",
         {23, 23},
         false,
         false,
         false,
         false,
         false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalWorldModel w;
        w.setTeamName("Us");
        std::swap(world, w);
        for (std::size_t i = 0; i < c.views.size(); ++i) {
            see(c.views[i], c.moved && i > 0 ? 1.0 : 0.0);
        }
        EXPECT_EQ(world.gameModeKnown(), c.known);
        EXPECT_EQ(!world.availablePlayerTypeId().empty(), c.changes);
        EXPECT_EQ(world.canSendFreeform(), c.freeform);
        EXPECT_EQ(world.canSendTeamGraphic(), c.tiles);
        EXPECT_EQ(world.canProbeTeamGraphic(), c.probe);
        // The first referee message settles it.
        referee("kick_in_l", c.views.back());
        EXPECT_TRUE(world.gameModeKnown());
        EXPECT_TRUE(world.canSendFreeform());
        EXPECT_FALSE(world.canSendTeamGraphic());
    }
}

// A referee message lost shows when the clock does what the mode believed forbids.
TEST_F(WorldTest, TheClockContradictsAModeWhoseAnnouncementWasLost) {
    see(0);
    see(0);
    ASSERT_TRUE(world.canSendTeamGraphic());
    see(1);  // kick_off_l was lost: before_kick_off never lets the clock move
    EXPECT_FALSE(world.gameModeKnown());
    EXPECT_FALSE(world.canSendTeamGraphic());
    EXPECT_TRUE(world.availablePlayerTypeId().empty());

    referee("play_on", 1);
    see(2);
    see(2);  // a copy of the last view (nothing moved): play_on still
    EXPECT_TRUE(world.gameModeKnown());
    see(2, 3.0);  // the clock stands while the ball moves: a lost goal or foul
    EXPECT_FALSE(world.gameModeKnown());
    EXPECT_FALSE(world.availablePlayerTypeId().empty());  // but surely a stoppage
    EXPECT_TRUE(world.canSendFreeform());

    // A fault found in a step's movement carries the cycle before the clock moves once.
    referee("free_kick_fault_r", 2);
    see(3);
    see(3, 1.0);
    EXPECT_TRUE(world.gameModeKnown());
    see(4);
    EXPECT_FALSE(world.gameModeKnown());

    // Half time is announced with the cycle the clock reaches next.
    referee("before_kick_off", 5);
    see(5);
    EXPECT_TRUE(world.canSendTeamGraphic());
}

// What a reply tells of the mode: a refusal because play is on (when it began is not told,
// so no freeform window is known until the referee says), a tile accepted or refused.
TEST_F(WorldTest, RepliesTellThePlayMode) {
    see(0);
    kickOff();
    referee("kick_in_l", 1);
    world.notePlayOn();
    EXPECT_EQ(world.gameMode().type(), GameMode::PlayOn);
    see(700);
    EXPECT_FALSE(world.canSendFreeform());
    referee("play_on", 100);
    see(701);
    EXPECT_TRUE(world.canSendFreeform());  // 601 cycles on: the window

    GlobalWorldModel w;
    w.setTeamName("Us");
    std::swap(world, w);
    see(0);
    world.noteTileAccepted();
    EXPECT_TRUE(world.canSendTeamGraphic());
    world.noteTileRefused();  // not before_kick_off after all
    EXPECT_FALSE(world.gameModeKnown());
    EXPECT_FALSE(world.canProbeTeamGraphic());
}

// A refusal undoes its request, the player's refresh included, and corrects what made the
// coach ask.
TEST_F(WorldTest, ARefusalUndoesItsRequestAndCorrectsTheBelief) {
    const struct {
        const char* reason;
        bool type_offered_after;
        int substitutions_after;
        bool play_on_after;
    } cases[] = {
        {"cannot_sub_while_playon", true, 0, true},
        {"no_left_of_that_type", false, 0, false},
        {"max_of_that_type_on_field", false, 0, false},
        {"out_of_range_player_type", false, 0, false},
        {"no_subs_left", true, 3, false},
        {"no_such_player", true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        GlobalWorldModel w;
        w.setTeamName("Us");
        w.setAudioMemory(memory);
        std::swap(world, w);
        see(0);
        kickOff();
        referee("kick_in_l", 1);
        say(4, buildRecoveryMessage(0.9));
        see(2);
        world.notePlayerTypeRequest(4, 12);
        EXPECT_EQ(world.teammate(4)->recovery(), 1.0);  // taken as refreshed at once
        EXPECT_EQ(world.ourSubstituteCount(), 1);
        world.notePlayerTypeRefused(c.reason, "(warning)");
        see(3);
        const auto refused = world.takeRefusedRequests();
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].change.unum, 4);
        EXPECT_EQ(refused[0].change.type, 12);
        EXPECT_EQ(world.ourPlayerTypeId(4), 3);
        EXPECT_NEAR(world.teammate(4)->recovery(), 0.9, 0.0002);  // tired again
        EXPECT_EQ(world.ourSubstituteCount(), c.substitutions_after);
        const auto available = world.availablePlayerTypeId();
        EXPECT_EQ(std::count(available.begin(), available.end(), 12) == 1, c.type_offered_after);
        EXPECT_EQ(world.gameMode().type() == GameMode::PlayOn, c.play_on_after);
    }
}

// A substitution whose request was lost on the way and sent again: until the server
// answers, the player is not substituted yet and says so; that must not make it look tired
// again (it would be substituted twice). Once the answer comes, what was said before it is
// stale; what is said later counts.
TEST_F(WorldTest, APlayerBeingSubstitutedIsNotTiredAgainByWhatItSaysMeanwhile) {
    see(0);
    kickOff();
    referee("kick_in_l", 1);
    say(4, buildRecoveryMessage(0.9));
    see(2);
    world.notePlayerTypeRequest(4, 12);
    for (long t = 3; t <= 5; ++t) {
        see(t);
        say(4, buildRecoveryMessage(0.9));
        EXPECT_EQ(world.teammate(4)->recovery(), 1.0) << t;
    }
    ASSERT_EQ(world.takeRequestsToResend().size(), 1u);
    world.updateOurPlayerType(4, 12);
    say(4, buildRecoveryMessage(0.9));  // heard with the answer: said before
    EXPECT_EQ(world.teammate(4)->recovery(), 1.0);
    see(6);
    say(4, buildRecoveryMessage(0.996));
    EXPECT_NEAR(world.teammate(4)->recovery(), 0.996, 0.0002);
}

// The referee's play_on after a kick was lost: the ball in motion shows it, in every set
// play but the goal kick, which goes on only once the ball leaves the penalty area.
TEST_F(WorldTest, ABallInMotionInASetPlayShowsALostPlayOn) {
    const struct {
        const char* mode;
        bool play_on_after;
    } cases[] = {
        {"kick_off_r", true},           {"kick_in_l", true},
        {"free_kick_r", true},          {"corner_kick_l", true},
        {"indirect_free_kick_l", true}, {"goal_kick_l", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        GlobalWorldModel w;
        w.setTeamName("Us");
        std::swap(world, w);
        see(0);
        kickOff();
        referee(c.mode, 100);
        see(100, 10.0);
        see(101, 10.0);
        EXPECT_NE(world.gameMode().type(), GameMode::PlayOn);
        see(102, 11.0, 1.2);
        EXPECT_EQ(world.gameMode().type() == GameMode::PlayOn, c.play_on_after);
        // In play, when it began is not known: no window for freeform messages is either.
        EXPECT_EQ(world.canSendFreeform(), !c.play_on_after);
    }
}

// The server read a substitution after a kick-in was taken at once; its refusal and then
// the referee's next stoppage came before the next view. The stoppage is the newer news:
// the player is offered again in it.
TEST_F(WorldTest, ARefusalInARaceYieldsToTheNextStoppage) {
    see(0);
    kickOff();
    referee("kick_in_l", 198);
    see(198);
    world.notePlayerTypeRequest(8, 12);
    referee("play_on", 198);
    world.notePlayerTypeRefused("cannot_sub_while_playon", "(warning cannot_sub_while_playon)");
    referee("kick_in_r", 199);
    see(199);
    ASSERT_EQ(world.takeRefusedRequests().size(), 1u);
    EXPECT_EQ(world.gameMode().type(), GameMode::KickIn_);
    EXPECT_EQ(world.ourSubstituteCount(), 0);
    const auto available = world.availablePlayerTypeId();
    EXPECT_EQ(std::count(available.begin(), available.end(), 12), 1);
}

// Replies are not numbered. The network doubled the first of two substitutions: its copy's
// refusal comes before the second's notice, which shows that the refusal was not the
// second's. A refusal with no notice after it is the request's own.
TEST_F(WorldTest, ARefusalOfADoubledCommandUndoesNothing) {
    see(0);
    kickOff();
    referee("kick_in_l", 1);
    world.notePlayerTypeRequest(4, 12);
    world.notePlayerTypeRequest(5, 13);
    world.updateOurPlayerType(4, 12);
    world.notePlayerTypeRefused("no_left_of_that_type", "(warning no_left_of_that_type)");
    world.updateOurPlayerType(5, 13);
    see(2);
    EXPECT_TRUE(world.takeRefusedRequests().empty());
    EXPECT_EQ(world.ourPlayerTypeId(5), 13);
    EXPECT_EQ(world.ourSubstituteCount(), 2);

    world.notePlayerTypeRequest(6, 14);
    world.notePlayerTypeRefused("no_left_of_that_type", "(warning no_left_of_that_type)");
    see(3);
    ASSERT_EQ(world.takeRefusedRequests().size(), 1u);
    EXPECT_EQ(world.ourPlayerTypeId(6), 5);
    EXPECT_EQ(world.ourSubstituteCount(), 2);
}

// A request without any answer is sent again after three views, twice at most, where a copy
// is harmless: before kick-off always; after it with pt_max 1, where the copy of an applied
// change is refused (and that refusal confirms the change).
TEST_F(WorldTest, UnansweredRequestsAreSentAgainWhenACopyIsHarmless) {
    see(0);
    world.notePlayerTypeRequest(11, 5);
    see(0);
    see(0);
    EXPECT_TRUE(world.takeRequestsToResend().empty());
    see(0);
    auto again = world.takeRequestsToResend();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].unum, 11);
    EXPECT_EQ(again[0].type, 5);
    for (int i = 0; i < 3; ++i) {
        see(0);
    }
    EXPECT_EQ(world.takeRequestsToResend().size(), 1u);  // the third and last
    for (int i = 0; i < 3; ++i) {
        see(0);
    }
    EXPECT_TRUE(world.takeRequestsToResend().empty());

    kickOff();
    referee("kick_in_l", 1);
    world.notePlayerTypeRequest(4, 12);
    for (long t = 2; t <= 4; ++t) {
        see(t);
    }
    ASSERT_EQ(world.takeRequestsToResend().size(), 1u);
    world.notePlayerTypeRefused("no_left_of_that_type", "(warning no_left_of_that_type)");
    see(4);
    EXPECT_TRUE(world.takeRefusedRequests().empty());
    EXPECT_EQ(world.ourPlayerTypeId(4), 12);
    EXPECT_EQ(world.ourSubstituteCount(), 1);

    // In play_on nothing is sent; with pt_max 2 a copy would cost a substitution.
    world.notePlayerTypeRequest(5, 13);
    referee("play_on", 4);
    for (long t = 5; t <= 8; ++t) {
        see(t);
    }
    EXPECT_TRUE(world.takeRequestsToResend().empty());
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (pt_max 2))"));
    referee("kick_in_l", 8);
    EXPECT_TRUE(world.takeRequestsToResend().empty());

    // The copy of a change that took the last substitution is refused no_subs_left: it
    // stands too.
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (pt_max 1)(subs_max 3))"));
    world.notePlayerTypeRefused("no_such_player", "(warning no_such_player)");  // 5 -> 13
    see(8);
    EXPECT_EQ(world.takeRefusedRequests().size(), 1u);
    world.notePlayerTypeRequest(6, 14);
    world.notePlayerTypeRequest(7, 15);
    for (long t = 9; t <= 11; ++t) {
        see(t);
    }
    ASSERT_EQ(world.takeRequestsToResend().size(), 2u);
    world.notePlayerTypeRefused("no_left_of_that_type", "(warning no_left_of_that_type)");
    world.notePlayerTypeRefused("no_subs_left", "(warning no_subs_left)");
    see(11);
    EXPECT_TRUE(world.takeRefusedRequests().empty());
    EXPECT_EQ(world.ourSubstituteCount(), 3);
    EXPECT_EQ(world.ourPlayerTypeId(7), 15);
}

}  // namespace
}  // namespace rcsc
