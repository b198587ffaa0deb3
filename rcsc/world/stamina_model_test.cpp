#include <rcsc/world/stamina_model.h>

#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>

namespace rcsc {
namespace {

constexpr double kPi = 3.14159265358979323846;

// One player of the default type stepped by the server's own rules (rcssserver 19: the two
// legs' dash, the movement, the stamina update), without noise, so that every number the
// model should find is known.
struct SimPlayer {
    Vector2D pos{-20.0, 10.0};
    Vector2D vel;
    double body = 0.0;  // degrees
    double stamina = 8000.0;
    double effort = 1.0;
    double recovery = 1.0;
    double capacity = 130600.0;
    // The server's noise: player_rand x the speed, added after the dash (0: none).
    double rand = 0.0;
    std::mt19937 random{1};

    // A step with a dash of `power` at `dir` degrees off the body (power 0: no dash).
    void step(double power, double dir = 0.0) {
        const ServerParam& sp = ServerParam::i();
        const PlayerType& t = *PlayerTypeSet::i().get(0);
        if (power > 0.0) {
            // Each leg asks for power / 2; the consumption is capped by what is left, and the
            // legs are rescaled as the server does it (the second with the first's new share).
            const double asked = power * 0.5;
            double consumed = std::min(power, stamina + t.extraStamina());
            const double left = consumed * asked / (asked + asked);
            const double right = consumed * asked / (left + asked);
            const double rate = dir == 0.0 ? 1.0 : 1.0 - 0.6 * std::fabs(dir) / 90.0;
            const double unit = effort * rate * t.dashPowerRate();
            const double a_left = unit * std::min(100.0, left * 2.0);
            const double a_right = unit * std::min(100.0, right * 2.0);
            const double angle = (body + dir) * kPi / 180.0;
            const Vector2D accel =
                Vector2D(std::cos(angle), std::sin(angle)) * (0.5 * (a_left + a_right));
            body += (a_left - a_right) * std::cos(dir * kPi / 180.0) / (2.0 * t.playerSize()) *
                    180.0 / kPi;
            vel += accel;
            stamina = std::max(0.0, stamina - consumed);
        }
        if (rand > 0.0) {
            const double length =
                std::uniform_real_distribution<double>(0.0, rand * vel.r())(random);
            const double angle = std::uniform_real_distribution<double>(-kPi, kPi)(random);
            vel += Vector2D(std::cos(angle), std::sin(angle)) * length;
        }
        pos += vel;
        vel *= t.playerDecay();
        if (stamina <= sp.recoverDecThrValue()) {
            recovery = std::max(sp.recoverMin(), recovery - sp.recoverDec());
        }
        if (stamina <= sp.effortDecThrValue()) {
            effort = std::max(t.effortMin(), effort - sp.effortDec());
        }
        if (stamina >= sp.effortIncThrValue()) {
            effort = std::min(t.effortMax(), effort + sp.effortInc());
        }
        const double inc =
            std::min({recovery * t.staminaIncMax(), sp.staminaMax() - stamina, capacity});
        stamina += inc;
        capacity -= inc;
    }

    SeenPlayer seen() const {
        SeenPlayer p;
        p.unum = 7;
        // As printed: 6 significant digits, the body in whole degrees.
        p.pos = Vector2D(std::stod(fmt(pos.x)), std::stod(fmt(pos.y)));
        p.vel = Vector2D(std::stod(fmt(vel.x)), std::stod(fmt(vel.y)));
        p.body = std::round(body);
        return p;
    }
    static std::string fmt(double v) {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "%g", v);
        return buf;
    }
};

class StaminaModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ServerParam::instance().setDefaults();
        ServerParam::instance().parse("(server_param (player_rand 0))");
        PlayerParam::instance().setDefaults();
        PlayerTypeSet::instance().clear();
        PlayerTypeSet::instance().resetDefaultType();
        types[0].fill(Hetero_Default);
        types[1].fill(Hetero_Default);
        see(0, GameMode::BeforeKickOff);
        model.refreshAll();  // the kick-off
        see(0, GameMode::KickOff_);
    }

    // One view of our player 7 at `cycle`.
    void see(long cycle, GameMode::Type mode = GameMode::PlayOn) {
        MovementView view;
        view.cycle = cycle;
        view.mode = GameMode(mode, LEFT);
        view.ball_pos = Vector2D(40.0, -30.0);
        seen = player.seen();
        view.players[0][6] = &seen;
        model.update(view, types);
    }

    // One view of our player 7 at `cycle` in a play mode not known, the ball at `ball` moving
    // with `ball_vel`.
    void seeUnknownMode(long cycle, const Vector2D& ball, const Vector2D& ball_vel) {
        MovementView view;
        view.cycle = cycle;
        view.mode_known = false;  // the mode field holds whatever was believed last
        view.ball_pos = ball;
        view.ball_vel = ball_vel;
        seen = player.seen();
        view.players[0][6] = &seen;
        model.update(view, types);
    }

    // `n` steps with the same dash, one view each.
    void run(int n, double power, double dir = 0.0) {
        for (int i = 0; i < n; ++i) {
            player.step(power, dir);
            see(++cycle);
        }
    }

    const StaminaModel::Estimate& estimate() const { return model.estimate(0, 7); }

    void expectKnownExactly(double tolerance) const {
        const StaminaModel::Estimate& e = estimate();
        EXPECT_NEAR(e.stamina.value, player.stamina, tolerance);
        EXPECT_LE(e.stamina.lo, player.stamina + 1e-6);
        EXPECT_GE(e.stamina.hi, player.stamina - 1e-6);
        EXPECT_NEAR(e.recovery.value, player.recovery, 1e-9);
        EXPECT_NEAR(e.effort.value, player.effort, 1e-9);
    }

    StaminaModel model;
    StaminaModel::TypeIds types;
    SimPlayer player;
    SeenPlayer seen;
    long cycle = 0;
};

TEST_F(StaminaModelTest, FollowsDashesOfEveryPowerAndDirectionExactly) {
    run(30, 100.0);
    expectKnownExactly(0.5);
    run(20, 60.0, 45.0);
    expectKnownExactly(0.5);
    run(20, 0.0);  // at rest: the recovery alone
    expectKnownExactly(0.5);
    EXPECT_EQ(estimate().recovery.hi, 1.0);
}

TEST_F(StaminaModelTest, RecoveryFallsInTheStepsThatEndAtOrBelowTheThreshold) {
    // Flat out until well past recover_dec_thr x stamina_max: the model counts the same
    // steps as the server, and is sure of them (no noise here).
    int steps = 0;
    while (player.recovery > 0.98) {
        player.step(100.0);
        see(++cycle);
        ++steps;
        ASSERT_LT(steps, 400);
        EXPECT_NEAR(estimate().recovery.value, player.recovery, 1e-9) << "step " << steps;
    }
    EXPECT_LT(estimate().recovery.hi, ServerParam::i().recoverInit() - 0.002);
}

// With the server's noise: a player that runs flat out is known tired (the rule's recovery
// bound below recover_init - recover_dec) within a few steps of the truth, mostly within two,
// for its dashes are taken at max_dash_power once ten in a row measured like it; one that
// runs just below it, or with varying power, is never called tired before the truth.
TEST_F(StaminaModelTest, TheRuleKnowsAFlatOutRunnerTiredAtOnceAndNobodyTooEarly) {
    const double line = ServerParam::i().recoverInit() - ServerParam::i().recoverDec() - 1e-9;
    struct Case {
        const char* what;
        double power;
        double spread;  // the power varies by up to this either way
        bool flat_out;  // else: anything, so long as never too early
    };
    for (const Case& c : {Case{"flat out", 100.0, 0.0, true}, Case{"at 95", 95.0, 0.0, false},
                          Case{"at 90", 90.0, 0.0, false}, Case{"about 85", 85.0, 15.0, false}}) {
        int within_two = 0;
        for (unsigned seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            model.reset();
            player = SimPlayer{};
            cycle = 0;
            SetUp();
            // A top speed the dashes do not reach, as with most player types: the speed cap
            // hides nothing.
            ServerParam::instance().parse(
                "(server_param (player_rand 0.1) (player_speed_max 1.3))");
            PlayerTypeSet::instance().clear();
            PlayerTypeSet::instance().resetDefaultType();
            model.reset();
            see(0, GameMode::BeforeKickOff);
            model.refreshAll();
            see(0, GameMode::KickOff_);
            player.rand = 0.1;
            player.random.seed(seed);
            std::uniform_real_distribution<double> vary(-c.spread, c.spread);
            long truth = -1;
            long known = -1;
            for (int i = 0; i < 300 && known < 0; ++i) {
                player.step(std::min(100.0, c.power + vary(player.random)));
                see(++cycle);
                const bool tired = estimate().recovery.hi < line;
                EXPECT_FALSE(tired && player.recovery >= line) << "cycle " << cycle;
                truth = truth < 0 && player.recovery < line ? cycle : truth;
                known = tired ? cycle : known;
            }
            ASSERT_GE(truth, 0);
            if (c.flat_out) {
                EXPECT_GE(known, 0);
                EXPECT_LE(known - truth, 5);
                within_two += known - truth <= 2 ? 1 : 0;
            }
        }
        if (c.flat_out) {
            EXPECT_GE(within_two, 7) << c.what;
        }
    }
}

// A flat-out runner kept off the kicker's circle: put back onto it step after step, its
// velocity zeroed. From a standstill, with the circle where it was and nobody near enough to
// push it in, it got back into the circle only by dashing, and the rule takes those dashes as
// the flat-out runner's: it knows the player tired as the truth falls, though nothing shows
// the dashes' power. Where the circle moves with the ball, or a player stands beside it (the
// collisions of a crowded set play push players in), the referee may have moved a player that
// did not dash: the rule charges nothing for those steps, and is never early.
TEST_F(StaminaModelTest, APlayerPutBackFromAStandstillDashedIntoTheCircle) {
    const double line = ServerParam::i().recoverInit() - ServerParam::i().recoverDec() - 1e-9;
    struct Case {
        const char* what;
        double power;     // the dash of every step at the circle
        bool ball_moves;  // the kicker's circle moves a little every step
        bool neighbour;   // a teammate stands on the circle beside it
        bool known_soon;  // else: never called tired before the truth
    };
    for (const Case& c : {Case{"dashing at the circle", 100.0, false, false, true},
                          Case{"moved with the ball", 0.0, true, false, false},
                          Case{"pushed by a neighbour", 0.0, false, true, false},
                          Case{"dashing beside a neighbour", 100.0, false, true, false}}) {
        SCOPED_TRACE(c.what);
        ServerParam::instance().parse("(server_param (player_rand 0.1) (player_speed_max 1.3))");
        PlayerTypeSet::instance().clear();
        PlayerTypeSet::instance().resetDefaultType();
        model.reset();
        player = SimPlayer{};
        player.rand = 0.1;
        cycle = 0;
        see(0, GameMode::BeforeKickOff);
        model.refreshAll();
        see(0, GameMode::KickOff_);
        // Flat out down to a few steps above the line.
        while (player.stamina > ServerParam::i().recoverDecThrValue() + 500.0) {
            player.step(100.0);
            see(++cycle);
        }
        SeenPlayer other;
        other.unum = 8;
        Vector2D ball(40.0, -30.0);
        long truth = -1;
        long known = -1;
        for (int i = 0; i < 40; ++i) {
            player.step(c.power);
            if (c.ball_moves) {
                ball += Vector2D(0.05, 0.0);
            }
            // Back onto the circle a little further round each step, the velocity zeroed.
            const double angle = kPi + 0.01 * i;
            player.pos = ball + Vector2D(std::cos(angle), std::sin(angle)) * 9.5;
            player.vel = Vector2D();
            seen = player.seen();
            other.pos = ball + Vector2D(std::cos(angle + 0.15), std::sin(angle + 0.15)) * 9.5;
            MovementView view;
            view.cycle = ++cycle;
            view.mode = GameMode(GameMode::KickIn_, RIGHT);
            view.ball_pos = ball;
            view.players[0][6] = &seen;
            if (c.neighbour) {
                view.players[0][7] = &other;
            }
            model.update(view, types);
            ASSERT_EQ(model.lastStep(0, 7).kind, MovementStep::Kind::Placed);
            const bool tired = estimate().recovery.hi < line;
            EXPECT_FALSE(tired && player.recovery >= line) << "cycle " << cycle;
            truth = truth < 0 && player.recovery < line ? cycle : truth;
            known = known < 0 && tired ? cycle : known;
        }
        if (c.known_soon) {
            ASSERT_GE(truth, 0);
            EXPECT_GE(known, 0);
            EXPECT_LE(known - truth, 2);
        } else if (c.power > 0.0) {
            EXPECT_LT(known, 0);  // the steps beside the neighbour are charged nothing
        }
    }
}

TEST_F(StaminaModelTest, ABodyTurnedByADashMeansNoStaminaWasLeft) {
    // Exhausted: the dash is cut short and the two legs' powers differ, which turns the body.
    player.stamina = 30.0;
    player.recovery = 0.7;
    player.effort = 0.7;
    model.forgetPlayer(0, 7);  // the model knows only the ranges now
    see(++cycle);
    player.step(100.0);
    see(++cycle);
    ASSERT_NE(player.seen().body, 0.0);
    const StaminaModel::Estimate& e = estimate();
    // After the dash nothing was left; the recovery step put back recovery x inc_max.
    EXPECT_LE(e.stamina.lo, player.stamina + 1e-6);
    EXPECT_GE(e.stamina.hi, player.stamina - 1e-6);
    EXPECT_LE(e.stamina.hi, ServerParam::i().staminaIncMax() + 1e-6);
}

TEST_F(StaminaModelTest, WhatTheRefereeHidesWidensTheBoundsAndNotTheTruth) {
    run(10, 100.0);
    const double before_hi = estimate().stamina.hi;
    // Put back onto the kicker's circle every step, its velocity zeroed: its dashes unseen.
    for (int i = 0; i < 5; ++i) {
        player.step(100.0);
        // 9.45 m from the ball, a little further round each time.
        const double angle = kPi + 0.01 * i;
        player.pos = Vector2D(40.0, -30.0) + Vector2D(std::cos(angle), std::sin(angle)) * 9.45;
        player.vel = Vector2D();
        see(++cycle, GameMode::KickIn_);
        const StaminaModel::Estimate& e = estimate();
        EXPECT_EQ(model.lastStep(0, 7).kind, MovementStep::Kind::Placed);
        EXPECT_LE(e.stamina.lo, player.stamina + 1e-6);
        EXPECT_GE(e.stamina.hi, player.stamina - 1e-6);
    }
    EXPECT_GT(estimate().stamina.hi, before_hi);  // nothing surely spent, recovery added
    // The best guess charged what the player was doing before: full power.
    EXPECT_NEAR(estimate().stamina.value, player.stamina, 60.0);
}

// What the referee does to the velocity in a set play: the kick-off's halves move a player
// keeping it, the repeated rounds of collisions flip it several times (x -0.1 each). The
// dash is still in the velocity, up to the count of flips: known at once when one count
// fits, within the powers of those that fit otherwise. A goal post turns the velocity: hidden.
TEST_F(StaminaModelTest, AVelocityMovedOrFlippedStillShowsTheDash) {
    struct Case {
        const char* what;
        Vector2D start;  // where the step begins
        int flips;
        unsigned fits;  // the counts of flips that fit
    };
    for (const Case& c :
         {Case{"moved", {-20.0, 10.0}, 0, 1u}, Case{"flipped twice", {-20.0, 10.0}, 2, 7u},
          Case{"moved at a post", {-51.8, 6.4}, 0, 0u}}) {
        SCOPED_TRACE(c.what);
        model.reset();
        player = SimPlayer{};
        cycle = 0;
        SetUp();
        run(20, 100.0);
        player.step(0.0);
        player.pos = c.start;  // moved there by the referee, not dashing
        see(++cycle, GameMode::KickOff_);
        player.step(100.0, 30.0);
        see(++cycle, GameMode::KickOff_);
        const double hi_before = estimate().stamina.hi;
        player.step(100.0, 30.0);
        player.pos += Vector2D(0.4, -0.3);  // moved, or pushed apart
        player.vel *= std::pow(-0.1, c.flips);
        see(++cycle, GameMode::KickOff_);
        const MovementStep& step = model.lastStep(0, 7);
        EXPECT_EQ(step.kind, MovementStep::Kind::Moved);
        EXPECT_EQ(step.flip_fits, c.fits);
        const StaminaModel::Estimate& e = estimate();
        EXPECT_LE(e.stamina.lo, player.stamina + 1e-6);
        EXPECT_GE(e.stamina.hi, player.stamina - 1e-6);
        if (c.fits == 1u) {
            EXPECT_NEAR(e.stamina.hi, player.stamina, 1.0);
        } else if (c.fits == 0u) {
            EXPECT_GT(e.stamina.hi, hi_before);  // nothing surely spent
        }
    }
}

// A coach that joins a running match knows no play mode until the first referee message. The
// steps still show what happened: in play where the ball rolls away from the penalty areas,
// else as in any set play (the referee may have put anybody near the ball, in a penalty area
// or at the half line back, velocity zeroed); a clock that stands with the player unmoved
// shows nothing, and neither does one that jumps.
TEST_F(StaminaModelTest, AStepOfAnUnknownModeIsReadForWhatItShows) {
    struct Case {
        const char* what;
        Vector2D ball;
        Vector2D ball_vel;
        long advance;  // of the clock
        MovementStep::Kind kind;
    };
    const Vector2D rolling(0.5, 0.2);
    for (const Case& c : {
             Case{"standing by a rolling ball",
                  {-15.0, 10.0},
                  rolling,
                  1,
                  MovementStep::Kind::Still},
             Case{"standing by a ball at rest", {-15.0, 10.0}, {}, 1, MovementStep::Kind::Placed},
             Case{"standing far from a ball at rest",
                  {40.0, -30.0},
                  {},
                  1,
                  MovementStep::Kind::Still},
             Case{"standing by a ball rolling in a penalty area",
                  {-45.0, 8.0},
                  rolling,
                  1,
                  MovementStep::Kind::Placed},
             Case{"a clock that stands", {40.0, -30.0}, rolling, 0, MovementStep::Kind::Frozen},
             Case{"a clock that jumps", {40.0, -30.0}, rolling, 2, MovementStep::Kind::Unseen},
         }) {
        SCOPED_TRACE(c.what);
        model.reset();
        player = SimPlayer{};
        player.pos = c.ball.x < -40.0 ? Vector2D(-42.0, 5.0) : Vector2D(-20.0, 10.0);
        seeUnknownMode(900, c.ball, c.ball_vel);
        player.step(0.0);  // standing: by itself, or put back there by the referee
        seeUnknownMode(900 + c.advance, c.ball, c.ball_vel);
        EXPECT_EQ(model.lastStep(0, 7).kind, c.kind);
    }
}

// Joined late, in a mode not known: nothing is known of the player but the ranges, and its
// dashes in play show what they cost, as in a known play_on.
TEST_F(StaminaModelTest, ALateCoachLearnsFromTheDashesOfAnUnknownMode) {
    model.reset();
    const Vector2D ball(40.0, -30.0);
    const Vector2D rolling(-0.4, 0.1);
    seeUnknownMode(700, ball, rolling);
    EXPECT_FALSE(estimate().known);
    EXPECT_EQ(estimate().stamina.hi, ServerParam::i().staminaMax());
    for (long c = 701; c <= 740; ++c) {
        player.step(100.0);
        seeUnknownMode(c, ball, rolling);
        EXPECT_EQ(model.lastStep(0, 7).kind, MovementStep::Kind::Free);
        EXPECT_LE(estimate().stamina.lo, player.stamina + 1e-6);
        EXPECT_GE(estimate().stamina.hi, player.stamina - 1e-6);
    }
    // 40 dashes at full power less what recovery gave back.
    EXPECT_LT(estimate().stamina.hi, ServerParam::i().staminaMax() - 40 * 50.0);
}

TEST_F(StaminaModelTest, LostViewsAndRefreshes) {
    run(20, 100.0);
    // Three views lost: the cycle jumps by four.
    for (int i = 0; i < 4; ++i) {
        player.step(100.0);
    }
    cycle += 4;
    see(cycle);
    EXPECT_LE(estimate().stamina.lo, player.stamina + 1e-6);
    EXPECT_GE(estimate().stamina.hi, player.stamina - 1e-6);
    EXPECT_GT(estimate().stamina.hi - estimate().stamina.lo, 300.0);

    // A substitution refreshes the player at once: exact again.
    model.refreshPlayer(0, 7, Hetero_Default);
    player.stamina = 8000.0;
    player.recovery = 1.0;
    player.effort = 1.0;
    EXPECT_EQ(estimate().stamina.lo, 8000.0);
    EXPECT_EQ(estimate().stamina.hi, 8000.0);
    run(5, 100.0);
    expectKnownExactly(0.5);
}

// The server's clock may read anything in a long, as a fuzzer's views do: the steps between
// two views cannot overflow, and the model goes on.
TEST_F(StaminaModelTest, ClocksAtTheEndsOfALong) {
    constexpr long kMin = std::numeric_limits<long>::min();
    constexpr long kMax = std::numeric_limits<long>::max();
    for (const auto& [first, second] : {std::pair{kMin, 37L}, std::pair{-4L, kMax}}) {
        StaminaModel fresh;
        MovementView view;
        view.players[0][6] = &seen;
        view.cycle = first;
        fresh.update(view, types);
        view.cycle = second;
        fresh.update(view, types);
        fresh.refreshPlayer(0, 7, Hetero_Default);
        EXPECT_EQ(fresh.estimate(0, 7).stamina.lo, 8000.0) << first << " then " << second;
        EXPECT_EQ(fresh.estimate(0, 7).stamina.hi, 8000.0) << first << " then " << second;
    }
}

// An opponent not identified yet is followed over the types it may have: with one candidate
// left, exactly as with its type known; with every type, within wider bounds.
TEST_F(StaminaModelTest, AnOpponentsCandidateTypesNarrowItsRange) {
    ASSERT_TRUE(PlayerParam::instance().parse("(player_param (player_types 2))"));
    ASSERT_TRUE(PlayerTypeSet::instance().parse(
        "(player_type (id 1)(dash_power_rate 0.008)(effort_max 0.8)(effort_min 0.5))"));
    StaminaModel known;
    StaminaModel one;
    StaminaModel any;
    StaminaModel::TypeIds ids = types;
    StaminaModel::TypeIds unknown = types;
    unknown[1][6] = Hetero_Unknown;
    StaminaModel::Candidates candidates;
    candidates[6].set(0);
    SimPlayer opponent;
    SeenPlayer seen_opponent;
    // Before kick-off, the kick-off (every player refreshed), then 40 steps of dashes.
    for (long i = -1; i <= 40; ++i) {
        const long c = std::max(0L, i);
        if (i > 0) {
            opponent.step(100.0, 20.0);
        }
        MovementView view;
        view.cycle = c;
        view.mode = GameMode(i < 0 ? GameMode::BeforeKickOff : GameMode::PlayOn, LEFT);
        view.ball_pos = Vector2D(40.0, -30.0);
        seen_opponent = opponent.seen();
        view.players[1][6] = &seen_opponent;
        known.update(view, ids);
        one.update(view, unknown, &candidates);
        any.update(view, unknown);
        if (i < 0) {
            known.refreshAll();
            one.refreshAll();
            any.refreshAll();
        }
    }
    const StaminaModel::Estimate& k = known.estimate(1, 7);
    const StaminaModel::Estimate& o = one.estimate(1, 7);
    const StaminaModel::Estimate& a = any.estimate(1, 7);
    EXPECT_EQ(o.stamina.lo, k.stamina.lo);
    EXPECT_EQ(o.stamina.hi, k.stamina.hi);
    EXPECT_EQ(o.effort.value, k.effort.value);
    EXPECT_GT(a.stamina.hi - a.stamina.lo, k.stamina.hi - k.stamina.lo + 100.0);
    for (const StaminaModel::Estimate* e : {&k, &o, &a}) {
        EXPECT_LE(e->stamina.lo, opponent.stamina + 1e-6);
        EXPECT_GE(e->stamina.hi, opponent.stamina - 1e-6);
    }
}

// A view's numbers are finite but may be anything: a body of 1e300 degrees is still a
// direction, and a dash off it is measured as any other.
TEST_F(StaminaModelTest, HugeNumbersInAViewAreDirectionsLikeAnyOther) {
    run(5, 100.0, 30.0);
    // Each twice: the second step starts from it, not turned.
    for (const double body : {1e300, 1e300, -1e300, -1e300, 3600000.0, 3600000.0}) {
        player.step(100.0, 30.0);
        seen = player.seen();
        seen.body = body;
        MovementView view;
        view.cycle = ++cycle;
        view.mode = GameMode(GameMode::PlayOn, LEFT);
        view.ball_pos = Vector2D(40.0, -30.0);
        view.players[0][6] = &seen;
        model.update(view, types);
        const StaminaModel::Estimate& e = estimate();
        EXPECT_LE(e.stamina.lo, e.stamina.hi);
        EXPECT_GE(e.stamina.lo, 0.0);
        EXPECT_LE(e.stamina.hi, ServerParam::i().staminaMax());
    }
    EXPECT_EQ(model.detail(0, 7).cause, StaminaModel::Cause::Measured);
}

TEST_F(StaminaModelTest, UnknownPlayersAndNumbersGiveNothing) {
    EXPECT_FALSE(model.estimate(1, 3).known);  // never seen
    EXPECT_FALSE(model.estimate(0, 0).known);
    EXPECT_FALSE(model.estimate(2, 1).known);
    EXPECT_FALSE(model.estimate(0, 12).known);
    model.refreshPlayer(5, 1, 0);  // ignored
    model.forgetPlayer(-1, 1);
    EXPECT_TRUE(model.estimate(0, 7).known);
}

}  // namespace
}  // namespace rcsc
