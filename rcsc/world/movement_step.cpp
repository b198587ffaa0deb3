#include <rcsc/world/movement_step.h>

#include <rcsc/param/server_param.h>

#include <algorithm>
#include <cmath>

namespace rcsc {

namespace {

// The server clears the kicker's circle to this radius (its KICK_OFF_CLEAR_DISTANCE, a
// constant of the source, not a parameter) plus the player's radius; a player one step
// (at most about 1.2 m) outside it cannot have been put back onto it.
constexpr double kClearDistance = 9.15;
constexpr double kStepReach = 1.5;
// The referee also moves players out of the penalty area for a goal kick (and off the half
// line at a kick-off): this far from them, a player one step away cannot have been moved.
constexpr double kPenaltyAreaMargin = 2.5;
// A goal post (the server's goalPostRadius(), a constant of the source) turns the velocity of
// a player that runs into it; a player this far from its centre in both views cannot have.
constexpr double kGoalPostRadius = 0.06;
constexpr double kPostReach = kStepReach + 0.5;
// Numbers are printed with 6 significant digits: off by at most half a unit of the 6th, which
// is at most this fraction of the number.
constexpr double kPrintError = 5e-6;
// Objects pushed apart by a collision end up touching: 2 x EPS of the server apart, plus
// the printing of both positions.
constexpr double kTouchTolerance = 2e-3;

// Lengths by sqrt: std::hypot (Vector2D::r()) costs several times as much, and its care for
// overflow is not needed for positions and velocities.
double length(const Vector2D& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

bool isZero(const Vector2D& v) {
    return v.x == 0.0 && v.y == 0.0;
}

bool movesObjects(GameMode::Type type) {
    switch (type) {
        case GameMode::BeforeKickOff:
        case GameMode::TimeOver:
        case GameMode::FirstHalfOver:
        case GameMode::Pause:
        case GameMode::Human:
        case GameMode::MODE_MAX:
            return false;
        default:
            return true;
    }
}

bool isNearPenaltyArea(const Vector2D& p) {
    const double x_line = ServerParam::PITCH_LENGTH * 0.5 - ServerParam::PENALTY_AREA_LENGTH;
    return std::fabs(p.x) > x_line - kPenaltyAreaMargin &&
           std::fabs(p.y) < ServerParam::PENALTY_AREA_WIDTH * 0.5 + kPenaltyAreaMargin;
}

bool isNearGoalPost(const Vector2D& p) {
    const double x = ServerParam::PITCH_LENGTH * 0.5 - kGoalPostRadius;
    const double dx = std::fabs(p.x) - x;
    if (std::fabs(dx) >= kPostReach) {
        return false;
    }
    const double y = ServerParam::i().goalWidth() * 0.5 + kGoalPostRadius;
    const double dy = std::fabs(p.y) - y;
    return dx * dx + dy * dy < kPostReach * kPostReach;
}

bool isSetPlay(GameMode::Type type) {
    switch (type) {
        case GameMode::KickOff_:
        case GameMode::KickIn_:
        case GameMode::FreeKick_:
        case GameMode::CornerKick_:
        case GameMode::GoalKick_:
        case GameMode::IndFreeKick_:
            return true;
        default:
            return false;
    }
}

bool isPlayOn(const MovementView& v) {
    return v.mode_known && v.mode.type() == GameMode::PlayOn;
}

// Whether the referee can have moved (or zeroed) the player in this step: in both views,
// under both views' modes.
bool isRefereeFree(const MovementView& prev, const MovementView& cur, const SeenPlayer& p0,
                   const SeenPlayer& p1, SideID side, double size) {
    if (isPlayOn(prev) && isPlayOn(cur)) {
        return true;
    }
    if (p0.goalie || p1.goalie) {
        return false;
    }
    const double clear = kClearDistance + size + kStepReach;
    for (const MovementView* v : {&prev, &cur}) {
        const RefereeReach reach(v->mode, v->mode_known, side, clear, size);
        for (const Vector2D* ball : {&prev.ball_pos, &cur.ball_pos}) {
            if (reach.covers(*ball, p0.pos) || reach.covers(*ball, p1.pos)) {
                return false;
            }
        }
    }
    return true;
}

// The distances at which one object touches another: between `near` and `far`, both with the
// tolerance of a collision's outcome.
class TouchRange {
  public:
    TouchRange(double lo, double hi) {
        const double near = std::max(0.0, lo - kTouchTolerance);
        const double far = hi + kTouchTolerance;
        M_near2 = near * near;
        M_far2 = far * far;
        M_far_abs = std::fabs(far);
    }

    // The square of a distance is no smaller than the square of either of its axes, rounding
    // included, so an object farther than `far` on one axis is not touching, as the whole
    // distance would say, only sooner: most are.
    bool touches(const Vector2D& me, const Vector2D& other) const {
        const Vector2D d = me - other;
        if (std::fabs(d.x) >= M_far_abs || std::fabs(d.y) >= M_far_abs) {
            return false;
        }
        const double d2 = d.r2();
        return d2 > M_near2 && d2 < M_far2;
    }

  private:
    double M_near2;
    double M_far2;
    double M_far_abs;
};

bool isTouchingAnything(const MovementView& cur, const SeenPlayer& me,
                        const MovementParams& params) {
    const double ball = ServerParam::i().ballSize();
    if (TouchRange(params.size_lo + ball, params.size + ball).touches(me.pos, cur.ball_pos)) {
        return true;
    }
    const TouchRange players(params.size_lo + params.other_size_lo,
                             params.size + params.other_size_hi);
    for (const auto& team : cur.players) {
        for (const SeenPlayer* other : team) {
            if (other != nullptr && other != &me && players.touches(me.pos, other->pos)) {
                return true;
            }
        }
    }
    return false;
}

// Collided, Moved: the numbers of flips from `first` to `last` that leave an acceleration a
// dash can give. The server flips a velocity once in every round of collisions the player
// takes part in: one a step in play_on, more in a set play (one in each of the referee's
// rounds of clearing the kicker's circle, up to ten, and one for each player's move). A
// larger count means a ten times larger velocity before the flips: past the first count
// whose velocity a dash cannot have reached from the one before, none fits. Counts that
// reach MovementStep::kMaxFlips are not all known: no bit.
void findFlips(MovementStep& step, const SeenPlayer& p0, const SeenPlayer& p1,
               const MovementParams& params, int first, int last) {
    const double decay = params.decay_mid;
    const double rand = ServerParam::i().playerRand();
    const double before = length(p0.vel);
    double speed = length(p1.vel) / decay;
    double factor = 1.0;
    for (int j = 0; j <= last; ++j, factor *= -0.1, speed *= 10.0) {
        const double reach = params.accel_hi + rand * speed / (1.0 - rand) + kTouchTolerance;
        if (speed - before > reach) {
            return;
        }
        const Vector2D v = p1.vel * (1.0 / (decay * factor));
        const Vector2D a = v - p0.vel;
        if (j < first || a.r2() > reach * reach) {
            continue;
        }
        if (step.flip_fits == 0) {
            step.velocity = v;
            step.accel = a;
            step.flips = j;
        }
        step.flip_fits |= 1u << j;
    }
    if (last >= MovementStep::kMaxFlips) {
        step.flip_fits = 0;
    }
}

// The velocity the step gave the player before its decay, and the change it made.
void takeVelocity(MovementStep& step, const Vector2D& velocity, const SeenPlayer& p0) {
    step.velocity = velocity;
    step.accel = velocity - p0.vel;
}

// A step that the player's velocity alone does not explain: touching another object, or
// moved while the referee may have moved it (keeping its velocity: the kick-off's halves) or
// in a tangle of collisions that ends apart; a goal post turns the velocity instead.
void analyzeDisturbedStep(MovementStep& step, const MovementView& prev, const MovementView& cur,
                          const SeenPlayer& p0, const SeenPlayer& p1, const MovementParams& params,
                          double decay) {
    if (isNearGoalPost(p0.pos) || isNearGoalPost(p1.pos)) {
        step.kind = MovementStep::Kind::Moved;
        takeVelocity(step, p1.vel * (1.0 / decay), p0);
        return;
    }
    const bool touching = isTouchingAnything(cur, p1, params);
    const bool play_on = isPlayOn(prev) && isPlayOn(cur);
    if (touching && play_on) {
        // One round of collisions, and nobody else moved it.
        step.kind = MovementStep::Kind::Collided;
        findFlips(step, p0, p1, params, 1, 1);
    } else {
        step.kind = touching ? MovementStep::Kind::Collided : MovementStep::Kind::Moved;
        findFlips(step, p0, p1, params, 0, play_on ? 1 : MovementStep::kMaxFlips);
    }
    if (step.flip_fits == 0) {
        step.kind = MovementStep::Kind::Moved;
        takeVelocity(step, p1.vel * (1.0 / decay), p0);
    }
}

// After normal and extra time a penalty shoot-out may be on, in which the referee places the
// players anywhere.
bool mayBeShootOut(long cycle) {
    const ServerParam& sp = ServerParam::i();
    if (!sp.penaltyShootOuts() || sp.actualHalfTime() <= 0) {
        return false;
    }
    const long regular =
        static_cast<long>(sp.actualHalfTime()) * sp.nrNormalHalfs() +
        static_cast<long>(std::max(sp.actualExtraHalfTime(), 0)) * sp.nrExtraHalfs();
    return cycle > regular;
}

// A view whose mode is not known shows play_on where the ball is in motion away from the
// penalty areas: the referee puts the ball still (velocity zeroed) for every set play, every
// play mode that stops the clock comes with a ball so placed (or in the goal), and a set play
// but the goal kick goes on the moment its ball is kicked (a goal kick's ball moves only in the
// kicker's penalty area until it does). Read only in a step in which the clock moved: one in
// which it stood with the ball so in motion is no step of the server (a copy, a view lost).
void tellPlayOn(MovementView& v) {
    if (!v.mode_known && !isZero(v.ball_vel) && !isNearPenaltyArea(v.ball_pos)) {
        v.mode = GameMode(GameMode::PlayOn, NEUTRAL);
        v.mode_known = true;
    }
}

}  // namespace

RefereeReach::RefereeReach(const GameMode& mode, bool mode_known, SideID side, double clear_radius,
                           double size)
    : M_clear_radius(clear_radius), M_size(size) {
    if (!mode_known) {
        // Any set play's: the circle for either side, the penalty areas, the half line.
        M_clears = M_goal_kick = M_kick_off = true;
        return;
    }
    if (mode.type() == GameMode::PlayOn) {
        return;
    }
    // The side the ball is cleared of: the other side in a set play; otherwise (goals,
    // offences, drop balls) either, as far as this goes.
    const SideID cleared = isSetPlay(mode.type()) && mode.side() != NEUTRAL
                               ? static_cast<SideID>(-mode.side())
                               : NEUTRAL;
    const bool may_be_cleared = cleared == NEUTRAL || side == NEUTRAL || cleared == side;
    M_clears = may_be_cleared;
    M_goal_kick = mode.type() == GameMode::GoalKick_ && may_be_cleared;
    M_kick_off = mode.type() == GameMode::KickOff_;
}

bool RefereeReach::covers(const Vector2D& ball, const Vector2D& pos) const {
    if (M_clears && (pos - ball).r2() < M_clear_radius * M_clear_radius) {
        return true;
    }
    if (M_goal_kick && isNearPenaltyArea(pos)) {
        return true;
    }
    return M_kick_off && std::fabs(pos.x) <= M_size + kPenaltyAreaMargin;
}

namespace {

[[gnu::always_inline]] inline MovementStep analyzeStep(const MovementView& prev,
                                                       const MovementView& cur, int team, int unum,
                                                       const MovementParams& params);

// A step in which a view's play mode is not known (a coach that joined late, a referee
// message lost): objects moved in it if the clock moved by one (the clock stands in every mode
// that moves nothing), or, while it stands, if this player's position or velocity changed;
// other steps are not known to be one step of the server.
MovementStep analyzeUnknownModeStep(const MovementView& prev, const MovementView& cur, int team,
                                    int unum, const MovementParams& params, const SeenPlayer& p0,
                                    const SeenPlayer& p1) {
    const bool one_step = prev.cycle < cur.cycle && cur.cycle - 1 == prev.cycle;
    const bool same_cycle = prev.cycle == cur.cycle;
    if ((!one_step && !same_cycle) || mayBeShootOut(cur.cycle)) {
        return MovementStep{};
    }
    if (same_cycle && p0.pos == p1.pos && p0.vel == p1.vel) {
        // Nothing moved it: a mode that moves nothing, or the network's copy of a view.
        MovementStep step;
        step.kind = MovementStep::Kind::Frozen;
        return step;
    }
    MovementView before = prev;
    MovementView after = cur;
    if (one_step) {
        tellPlayOn(before);
        tellPlayOn(after);
    }
    return analyzeStep(before, after, team, unum, params);
}

}  // namespace

MovementStep analyzeMovementStep(const MovementView& prev, const MovementView& cur, int team,
                                 int unum, const MovementParams& params) {
    if (!prev.mode_known || !cur.mode_known) {
        const SeenPlayer* p0 = prev.players[team][unum - 1];
        const SeenPlayer* p1 = cur.players[team][unum - 1];
        if (p0 == nullptr || p1 == nullptr) {
            return MovementStep{};
        }
        MovementStep step = analyzeUnknownModeStep(prev, cur, team, unum, params, *p0, *p1);
        step.body_before = p0->body;
        step.body_after = p1->body;
        step.flagged = (p0->tackling | p0->fouled | p1->tackling | p1->fouled) != 0;
        step.kicked = p1->kicking;
        return step;
    }
    return analyzeStep(prev, cur, team, unum, params);
}

namespace {

// Both views' modes known, or as the views show them (an unknown one: as in any set play).
[[gnu::always_inline]] inline MovementStep analyzeStep(const MovementView& prev,
                                                       const MovementView& cur, int team, int unum,
                                                       const MovementParams& params) {
    MovementStep step;
    const SeenPlayer* p0 = prev.players[team][unum - 1];
    const SeenPlayer* p1 = cur.players[team][unum - 1];
    if (p0 == nullptr || p1 == nullptr) {
        return step;
    }
    step.body_before = p0->body;
    step.body_after = p1->body;
    // Bitwise: four loads and no branch.
    step.flagged = (p0->tackling | p0->fouled | p1->tackling | p1->fouled) != 0;
    step.kicked = p1->kicking;
    if ((prev.mode_known && !movesObjects(prev.mode.type())) ||
        (cur.mode_known && !movesObjects(cur.mode.type()))) {
        step.kind = MovementStep::Kind::Frozen;
        return step;
    }
    const SideID side = cur.our_side == NEUTRAL
                            ? NEUTRAL
                            : (team == 0 ? cur.our_side : static_cast<SideID>(-cur.our_side));
    const Vector2D disp = p1->pos - p0->pos;
    if (isZero(p1->vel)) {
        step.referee_free = isRefereeFree(prev, cur, *p0, *p1, side, params.size);
        // Only the referee zeroes a velocity; a player that stood still keeps a zero one.
        step.stood = isZero(disp) && isZero(p0->vel);
        step.kind = step.stood && step.referee_free ? MovementStep::Kind::Still
                                                    : MovementStep::Kind::Placed;
        return step;
    }
    // u1 = decay x disp for some decay of the type, on both axes.
    const double decay = params.decay_mid;
    const double spread = params.decay_spread;
    const Vector2D miss = p1->vel - disp * decay;
    const double printing =
        kPrintError * (params.decay_hi * (std::fabs(p0->pos.x) + std::fabs(p1->pos.x) +
                                          std::fabs(p0->pos.y) + std::fabs(p1->pos.y)) +
                       std::fabs(p1->vel.x) + std::fabs(p1->vel.y)) +
        1e-9;
    if (length(miss) <= spread * length(disp) + printing) {
        step.kind = MovementStep::Kind::Free;
        // The velocity is read more precisely than the displacement when the decay is known.
        takeVelocity(step, spread > 0.0 ? disp : p1->vel * (1.0 / decay), *p0);
        return step;
    }
    analyzeDisturbedStep(step, prev, cur, *p0, *p1, params, decay);
    return step;
}

}  // namespace

}  // namespace rcsc
