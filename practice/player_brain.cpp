#include "practice/player_brain.h"

#include "practice/match.h"

#include <rcsc/audio/say_message_builder.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace practice {

using rcsc::GameMode;
using rcsc::LEFT;
using rcsc::RIGHT;
using rcsc::SideID;

namespace {

constexpr double kPitchHalfLength = 52.5;
constexpr double kPenaltyAreaLength = 16.5;
constexpr double kPenaltyAreaHalfWidth = 20.16;

// The left team's formation; the right team mirrors it through the centre spot.
const Vector2D kFormation[11] = {
    {-50.0, 0.0}, {-35.0, -22.0}, {-37.0, -8.0},  {-37.0, 8.0}, {-35.0, 22.0}, {-22.0, -13.0},
    {-24.0, 0.0}, {-22.0, 13.0},  {-10.0, -22.0}, {-11.0, 0.0}, {-10.0, 22.0},
};

// The sprint fractions of the hard runners: how far into a half each starts sprinting.
constexpr double kSprintFractions[4] = {0.1, 0.18, 0.26, 0.34};
// How the other six field players of a team dash.
constexpr DashStyle kStyles[6] = {DashStyle::FullPower,    DashStyle::HardAndRest,
                                  DashStyle::HardAndRest,  DashStyle::AnyDirection,
                                  DashStyle::AnyDirection, DashStyle::Steady};

double attackSign(const SimPlayer& p) {
    return p.side == LEFT ? 1.0 : -1.0;
}

Vector2D opponentGoal(const SimPlayer& p) {
    return {attackSign(p) * kPitchHalfLength, 0.0};
}
Vector2D ownGoal(const SimPlayer& p) {
    return {-attackSign(p) * kPitchHalfLength, 0.0};
}

bool inOwnPenaltyArea(const SimPlayer& p, const Vector2D& pos) {
    const double x = pos.x * -attackSign(p);  // distance towards our own goal
    return x > kPitchHalfLength - kPenaltyAreaLength && std::fabs(pos.y) < kPenaltyAreaHalfWidth;
}

}  // namespace

double PlayerBrain::uniform(double lo, double hi) {
    std::uniform_real_distribution<double> dist(lo, hi);
    return dist(M_match.rng());
}

void PlayerBrain::prepare(SideID side) {
    std::vector<int> field = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::shuffle(field.begin(), field.end(), M_match.rng());
    for (std::size_t i = 0; i < field.size(); ++i) {
        SimPlayer& p = M_match.player(side, field[i]);
        if (i < 4) {
            p.hard_runner = true;
            p.sprint_fraction = kSprintFractions[i];
        } else {
            p.style = kStyles[i - 4];
        }
    }
}

void PlayerBrain::keepRhythm(SimPlayer& p) {
    if (p.style != DashStyle::HardAndRest || --p.spell_left > 0) {
        return;
    }
    p.resting = !p.resting;
    p.spell_left = static_cast<int>(p.resting ? uniform(10.0, 60.0) : uniform(20.0, 90.0));
}

long PlayerBrain::sprintStart(const SimPlayer& p) const {
    if (!p.hard_runner || p.rested) {
        return std::numeric_limits<long>::max();
    }
    const MatchConstants& c = M_match.constants();
    const long time = M_match.time();
    if (c.half_cycles <= 0) {
        return 300;
    }
    const long normal = M_match.normalTime();
    long start = 0;
    long length = c.half_cycles;
    if (time < normal) {
        start = time / c.half_cycles * c.half_cycles;
    } else if (c.extra_half_cycles > 0) {
        length = c.extra_half_cycles;
        start = normal + (time - normal) / length * length;
    }
    // From fresh, a full sprint takes about 105 cycles to reach the recovery threshold;
    // leave room for that and for a stoppage before the half ends.
    const long latest = std::max(0L, length - 150);
    return start + std::min(latest, static_cast<long>(p.sprint_fraction * length));
}

bool PlayerBrain::sprinting(const SimPlayer& p) const {
    return M_match.mode() != GameMode::BeforeKickOff && M_match.time() >= sprintStart(p);
}

bool PlayerBrain::kickable(const SimPlayer& p) const {
    return p.pos.dist(M_match.ball().pos) <= p.ptype->kickableArea(M_match.constants().ball_size);
}

bool PlayerBrain::isChaser(const SimPlayer& p) const {
    const int* chasers = M_chasers[p.side == LEFT ? 0 : 1];
    return p.unum == chasers[0] || p.unum == chasers[1];
}

Vector2D PlayerBrain::homePosition(const SimPlayer& p) const {
    const Vector2D& base = kFormation[p.unum - 1];
    const double s = attackSign(p);
    const Vector2D ball = M_match.ball().pos;
    // Own frame: the team attacks towards +x.
    const double bx = ball.x * s;
    const double by = ball.y * s;
    // The team moves up with the ball and spreads towards its side of the field.
    double x = base.x + 12.0 + 0.6 * bx;
    double y = base.y + 0.25 * by;
    x = std::clamp(x, -48.0, 48.0);
    y = std::clamp(y, -32.0, 32.0);
    return {x * s, y * s};
}

void PlayerBrain::turnTowards(SimPlayer& p, const Vector2D& target) {
    const double diff = normalizeAngle(directionOf(target - p.pos) - p.body);
    if (std::fabs(diff) > 5.0) {
        p.command.turn = true;
        p.command.turn_moment = diff * (1.0 + p.ptype->inertia_moment * p.vel.r());
    }
}

void PlayerBrain::moveTo(SimPlayer& p, const Vector2D& target, double power, double tolerance) {
    const Vector2D rel = target - p.pos;
    const double dist = rel.r();
    if (dist < tolerance) {
        turnTowards(p, M_match.ball().pos);
        return;
    }
    const double diff = normalizeAngle(directionOf(rel) - p.body);
    const bool sprint = sprinting(p);
    if (!sprint && p.style == DashStyle::AnyDirection) {
        // No turn first: a dash towards the target, however the body points.
        p.command.dash_power = savedPower(p, uniform(15.0, 100.0));
        p.command.dash_dir = std::clamp(diff + uniform(-10.0, 10.0), -180.0, 180.0);
        return;
    }
    const double allowed = dist > 4.0 ? 20.0 : 45.0;
    if (std::fabs(diff) > allowed) {
        p.command.turn = true;
        p.command.turn_moment = diff * (1.0 + p.ptype->inertia_moment * p.vel.r());
        return;
    }
    if (!sprint && p.style == DashStyle::HardAndRest && p.resting) {
        turnTowards(p, M_match.ball().pos);
        return;
    }
    const bool flat_out =
        sprint || p.style == DashStyle::FullPower || p.style == DashStyle::HardAndRest;
    p.command.dash_power = flat_out ? 100.0 : savedPower(p, power);
}

double PlayerBrain::savedPower(const SimPlayer& p, double power) const {
    // A player that saves its legs dashes, once its stamina runs low, no harder than it
    // recovers.
    if (p.stamina < 0.45 * M_match.constants().stamina_max) {
        return std::min(power, p.recovery * p.ptype->stamina_inc_max);
    }
    return power;
}

void PlayerBrain::actBeforeKickOff(SimPlayer& p) {
    // Only turns take effect before kick-off; the players look around now and then.
    if (uniform(0.0, 1.0) < 0.15) {
        p.command.turn = true;
        p.command.turn_moment = uniform(-40.0, 40.0);
    }
}

void PlayerBrain::decideKick(SimPlayer& p) {
    const Vector2D goal = opponentGoal(p);
    const double to_goal = p.pos.dist(goal);
    const double ahead_x = p.pos.x * attackSign(p);  // how far up the field, own frame
    if (to_goal < 32.0) {
        // A shot; many go wide, which makes goal kicks and corners.
        const Vector2D aim(goal.x, uniform(-9.0, 9.0));
        M_match.kick(p, 100.0, directionOf(aim - p.pos));
        return;
    }
    // Long balls go to the wings, and a fair share of them into touch: stoppages are what
    // a coach acts in.
    auto wingTarget = [&](double ahead_min, double ahead_max, double wide_min, double wide_max) {
        const double side = uniform(0.0, 1.0) < 0.5 ? -1.0 : 1.0;
        const double ahead = uniform(ahead_min, ahead_max);
        const double wide = uniform(wide_min, wide_max);
        return Vector2D(p.pos.x + attackSign(p) * ahead, side * wide);
    };
    const double choice = uniform(0.0, 1.0);
    if (ahead_x < -20.0) {
        // Deep in our own half: clear it, wide or long.
        const Vector2D target =
            choice < 0.6 ? wingTarget(5.0, 30.0, 25.0, 55.0) : wingTarget(30.0, 45.0, 0.0, 20.0);
        M_match.kick(p, 100.0, directionOf(target - p.pos));
        return;
    }
    if (choice < 0.3) {
        M_match.kick(p, 100.0, directionOf(wingTarget(10.0, 30.0, 30.0, 60.0) - p.pos));
        return;
    }
    if (choice < 0.55) {
        // A pass to a random teammate further forward, within reach.
        std::vector<const SimPlayer*> options;
        for (int u = 2; u <= 11; ++u) {
            const SimPlayer& mate = M_match.player(p.side, u);
            const double ahead = (mate.pos.x - p.pos.x) * attackSign(p);
            const double d = mate.pos.dist(p.pos);
            if (u != p.unum && ahead > 0.0 && d > 5.0 && d < 30.0) {
                options.push_back(&mate);
            }
        }
        if (!options.empty()) {
            std::uniform_int_distribution<std::size_t> pick(0, options.size() - 1);
            const SimPlayer& mate = *options[pick(M_match.rng())];
            const double d = mate.pos.dist(p.pos);
            // The ball covers at most v0 / (1 - decay): aim for a little more than needed.
            const double v0 = std::min(2.7, d * (1.0 - M_match.constants().ball_decay) * 1.4);
            const double power = std::clamp(v0 / (p.ptype->kick_power_rate * 0.9), 20.0, 100.0);
            M_match.kick(p, power, directionOf(mate.pos - p.pos));
            if (uniform(0.0, 1.0) < 0.2) {
                M_match.pointTo(p, mate.pos);
            }
            return;
        }
    }
    // Dribble: a kick roughly towards the goal, to run after.
    const double direction = directionOf(goal - p.pos) + uniform(-25.0, 25.0);
    M_match.kick(p, uniform(30.0, 45.0), direction);
}

void PlayerBrain::actGoalie(SimPlayer& p) {
    const Match& m = M_match;
    const Vector2D ball = m.ball().pos;
    const Vector2D goal = ownGoal(p);
    const double ball_dist = p.pos.dist(ball);
    const double catch_length = m.constants().catchable_area_l * p.ptype->catchable_area_l_stretch;
    if (m.mode() == GameMode::PlayOn && inOwnPenaltyArea(p, ball) && ball_dist < catch_length &&
        m.lastToucher() != p.side && uniform(0.0, 1.0) < 0.25) {
        M_match.catchBall(p);
        return;
    }
    if (kickable(p)) {
        const double direction =
            p.side == LEFT ? uniform(-45.0, 45.0) : 180.0 + uniform(-45.0, 45.0);
        M_match.kick(p, 100.0, direction);
        return;
    }
    if (inOwnPenaltyArea(p, ball) && ball_dist < 12.0) {
        moveTo(p, ball, 90.0, 0.3);
        return;
    }
    Vector2D rel = ball - goal;
    const double r = rel.r();
    const double depth = std::min(4.0, r * 0.15);
    const Vector2D target = r > 0.0 ? goal + rel * (depth / r) : goal;
    moveTo(p, target, 50.0, 0.8);
}

void PlayerBrain::actPlayOn(SimPlayer& p, bool chaser) {
    if (p.goalie) {
        actGoalie(p);
        return;
    }
    const SimBall& ball = M_match.ball();
    if (kickable(p)) {
        decideKick(p);
        return;
    }
    const bool sprint = sprinting(p);
    if (chaser) {
        const double d = p.pos.dist(ball.pos);
        // A rare tackle by a chaser close to a ball that an opponent controls.
        if (d < M_match.constants().tackle_dist && M_match.lastToucher() != p.side &&
            uniform(0.0, 1.0) < 0.03) {
            const bool success = uniform(0.0, 1.0) < 0.6;
            M_match.tackle(p, success, directionOf(opponentGoal(p) - p.pos));
            return;
        }
        // Aim at where the ball will be once we could be there.
        const double k = std::min(8.0, d / 1.0);
        const double decay = M_match.constants().ball_decay;
        const double travel = (1.0 - std::pow(decay, k)) / (1.0 - decay);
        const Vector2D target = ball.pos + ball.vel * travel;
        moveTo(p, target, sprint ? 100.0 : 75.0, 0.3);
        return;
    }
    const Vector2D home = homePosition(p);
    if (sprint) {
        // A sprinting player runs laps around its place and never lets up.
        const Vector2D leg(p.run_leg == 0 ? 7.0 : -7.0, p.run_leg == 0 ? 3.0 : -3.0);
        const Vector2D target = home + leg;
        if (p.pos.dist(target) < 1.5) {
            p.run_leg = 1 - p.run_leg;
        }
        moveTo(p, target, 100.0, 0.5);
        return;
    }
    const double d = p.pos.dist(home);
    moveTo(p, home, std::clamp(d * 8.0, 20.0, 70.0), 1.0);
}

bool PlayerBrain::pressesSetPlay(const SimPlayer& p) const {
    // The three field players of its side nearest to the ball.
    const Vector2D ball = M_match.ball().pos;
    const double d = p.pos.dist(ball);
    int closer = 0;
    for (int u = 2; u <= 11; ++u) {
        const SimPlayer& mate = M_match.player(p.side, u);
        closer += u != p.unum && mate.pos.dist(ball) < d;
    }
    return closer < 3;
}

const SimPlayer* PlayerBrain::setPlayKicker() const {
    const Match& m = M_match;
    const SideID side = m.modeSide();
    const Vector2D ball = m.ball().pos;
    if (m.mode() == GameMode::GoalKick_ ||
        (m.mode() == GameMode::FreeKick_ && inOwnPenaltyArea(m.player(side, 1), ball))) {
        return &m.player(side, 1);
    }
    const SimPlayer* best = nullptr;
    double best_dist = std::numeric_limits<double>::max();
    for (int u = 2; u <= 11; ++u) {
        const SimPlayer& p = m.player(side, u);
        const double d = p.pos.dist(ball);
        if (p.connected && d < best_dist) {
            best_dist = d;
            best = &p;
        }
    }
    return best;
}

void PlayerBrain::actSetPlay(SimPlayer& p) {
    const Match& m = M_match;
    const SimPlayer* kicker = setPlayKicker();
    if (kicker == &p) {
        if (kickable(p)) {
            if (m.modeAge() >= M_set_play_wait) {
                if (m.mode() == GameMode::KickOff_) {
                    // Back to a midfielder, as teams usually start.
                    const SimPlayer& mate = m.player(p.side, 7);
                    M_match.kick(p, 45.0, directionOf(mate.pos - p.pos));
                } else {
                    decideKick(p);
                }
            } else {
                turnTowards(p, opponentGoal(p));
            }
            return;
        }
        moveTo(p, m.ball().pos, 80.0, 0.3);
        return;
    }
    if (m.mode() == GameMode::KickOff_) {
        turnTowards(p, m.ball().pos);
        return;
    }
    if (p.goalie) {
        actGoalie(p);
        return;
    }
    if (pressesSetPlay(p)) {
        // Near the ball both sides crowd the way to the defenders' goal: the kicker's
        // opponents closer than they may, so that the referee keeps putting them back on
        // the circle, the kicker's mates just outside it to take a pass; they keep bumping
        // into each other there.
        const bool defending = p.side != m.modeSide();
        const Vector2D ball = m.ball().pos;
        const Vector2D to_goal = (defending ? ownGoal(p) : opponentGoal(p)) - ball;
        const Vector2D along = to_goal * (1.0 / std::max(1.0, to_goal.r()));
        const Vector2D across(-along.y, along.x);
        const double aside = (p.unum % 3 - 1) * 1.2;
        const Vector2D spot = ball + along * (defending ? 8.0 : 9.6) + across * aside;
        moveTo(p, spot, sprinting(p) ? 100.0 : 60.0, 0.3);
        return;
    }
    const Vector2D home = homePosition(p);
    moveTo(p, home, sprinting(p) ? 100.0 : 50.0, 1.0);
}

void PlayerBrain::speak(SimPlayer& p) {
    if (p.side == LEFT) {
        if ((M_cycles + p.unum) % 5 != 0) {
            return;
        }
        rcsc::SayMessageBuilder say(static_cast<std::size_t>(M_match.constants().say_msg_size));
        say.append(rcsc::buildStaminaMessage(p.stamina, M_match.constants().stamina_max));
        say.append(rcsc::buildRecoveryMessage(p.recovery));
        M_match.say(p, say.str());
        return;
    }
    if ((M_cycles + p.unum + 2) % 5 != 0) {
        return;
    }
    // The sparring team's own chatter: number, time and stamina in thousands.
    const std::string text = "u" + std::to_string(p.unum) + "t" +
                             std::to_string(M_match.time() % 10000) + "s" +
                             std::to_string(static_cast<int>(p.stamina / 1000.0));
    M_match.say(p, text);
}

void PlayerBrain::act() {
    Match& m = M_match;
    const GameMode::Type mode = m.mode();
    if (mode != M_last_mode || m.modeAge() == 0) {
        M_set_play_wait = static_cast<long>(uniform(2.0, 9.0));
    }
    M_last_mode = mode;

    // The nearest one or two field players of each side go for the ball.
    for (SideID side : {LEFT, RIGHT}) {
        int* chasers = M_chasers[side == LEFT ? 0 : 1];
        chasers[0] = chasers[1] = 0;
        double d0 = std::numeric_limits<double>::max();
        double d1 = d0;
        for (int u = 2; u <= 11; ++u) {
            const double d = m.player(side, u).pos.dist(m.ball().pos);
            if (d < d0) {
                chasers[1] = chasers[0];
                d1 = d0;
                chasers[0] = u;
                d0 = d;
            } else if (d < d1) {
                chasers[1] = u;
                d1 = d;
            }
        }
        if (d1 > d0 + 6.0) {
            chasers[1] = 0;
        }
    }

    for (SideID side : {LEFT, RIGHT}) {
        for (int u = 1; u <= 11; ++u) {
            SimPlayer& p = m.player(side, u);
            if (!p.connected) {
                continue;
            }
            // A kick or a catch by an earlier player may have changed the mode already.
            const GameMode::Type now = m.mode();
            if (now != GameMode::BeforeKickOff) {
                keepRhythm(p);
            }
            if (p.tackle_cycles == 0) {
                switch (now) {
                    case GameMode::BeforeKickOff:
                        actBeforeKickOff(p);
                        break;
                    case GameMode::TimeOver:
                        break;
                    case GameMode::PlayOn:
                        actPlayOn(p, isChaser(p));
                        break;
                    case GameMode::AfterGoal_:
                        turnTowards(p, m.ball().pos);
                        break;
                    default:
                        actSetPlay(p);
                        break;
                }
            }
            if (now != GameMode::TimeOver && m.playersSay()) {
                speak(p);
            }
        }
    }
    ++M_cycles;
}

}  // namespace practice
