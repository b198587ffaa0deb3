#include <rcsc/world/stamina_model.h>

#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace rcsc {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadToDeg = 180.0 / kPi;

// Numbers are printed with 6 significant digits: an acceleration read from two of them is
// off by far less than this.
constexpr double kAccelTolerance = 1e-4;
// How near a kink of the direction rate (0, 90, 180 degrees), in deviations of the observed
// direction, the kink's own rate is taken on its safe side.
constexpr double kKinkSigmas = 2.0;
// The body is printed rounded to whole degrees.
constexpr double kBodyPrintError = 0.5;

// A dash within this many standard deviations of the noise below the largest power is taken
// as one at the largest power: players mostly run flat out, and taking the observed power
// at its word would charge them less on average (power never exceeds the largest).
constexpr double kFullPowerSigmas = 2.0;
// Parameters are printed with 6 significant digits.
constexpr double kParamTolerance = 1e-5;
// The least change of velocity taken as a dash cut short by the stamina left.
constexpr double kExhaustedAccel = 0.02;
// The most a dash cut short by the stamina left is taken to have turned the body in a step
// with a collision, degrees.
constexpr double kSpentDrift = 5.0;
// What the printing of the views leaves of a full-power dash, relative.
constexpr double kPowerPrintTolerance = 1e-3;
// Flat-out running. A measured dash whose least central power is kNearMaxSigmas deviations of
// its noise below max_dash_power or nearer may have been at it. After kMaxStreak of them in a
// row, while the running mean of the measured dashes' residuals (each within -kResidualClamp
// .. kNearMaxSigmas, weight of the newest kMaxResidualWeight) is at least -kMaxResidualLimit,
// the player is taken to run flat out: the tired-player rule's bound takes such dashes at
// max_dash_power, the streak's first ones included, until the mean falls below the limit
// (then none of them). Over the real captures dashes at max_dash_power measure at -0.1 to
// -0.5 on average (the least central power is taken at the largest effort and direction rate
// the view allows), those of players that dash moderately near -1.3; a player that dashes
// with any power seldom has ten near it in a row, and one that always dashes at 95 measures
// low enough to be let go before its stamina nears the threshold.
constexpr double kNearMaxSigmas = 2.5;
constexpr int kMaxStreak = 10;
constexpr double kMaxResidualWeight = 0.05;
constexpr double kMaxResidualLimit = 0.6;
constexpr double kResidualClamp = 4.0;
// What a collision's outcome and the printing of positions add to the distance at which two
// players touch.
constexpr double kPushTolerance = 0.1;
// A speed above that of any player type, for a quick look at the players far away.
constexpr double kPushSpeed = 2.0;
// Whether a player's strong dashes are flat out: the running mean (weight of the newest
// kFullResidualWeight) of how far below max_dash_power, in deviations of the noise, its measured
// dashes within kFullReach of it lie (each clamped to -kFullReach .. kFullClamp). At
// -kFullResidualLimit or above they measure as dashes at max_dash_power do (about 0), and a
// dash within kFlatOutSigmas of it is taken at it: the low tail of the noise (about 7 power
// units at full speed) no longer makes a dash at 100 one at 86, which charged flat-out runners
// too little. Below (a player that dashes at 90 measures near -1.7), only within
// kFullPowerSigmas, as before.
constexpr double kFullReach = 4.0;
constexpr double kFullClamp = 2.0;
constexpr double kFullResidualWeight = 0.1;
constexpr double kFullResidualLimit = 0.3;
constexpr double kFlatOutSigmas = 3.0;
// A measured power this many deviations above max_dash_power raises the best guess of effort.
constexpr double kEffortSigmas = 2.0;
// Runs and rests (see followRhythm()): a run of kRhythmRun dashes (pauses of kRhythmPause steps
// or fewer go on with it), then a rest of kRhythmRest steps or more without a dash that gains at
// least kRhythmGain by the best guess; the second such rest must begin and end within
// kRhythmFirstReach of the levels the first gave, and later ones within kRhythmReach, and the
// recovery they show must lie within kRhythmRecoveryReach of the best guess's.
constexpr int kRhythmRun = 10;
constexpr int kRhythmRest = 40;
constexpr double kRhythmGain = 2000.0;
constexpr double kRhythmReach = 1200.0;
constexpr double kRhythmRecoveryReach = 0.05;
constexpr double kRhythmFirstReach = 300.0;
constexpr int kRhythmLongest = 1 << 20;
constexpr int kRhythmPause = 5;
// The usual power: a running mean of the visible dashes, for the steps that hide them.
constexpr double kUsualPowerWeight = 0.2;

// For the difference of two directions within -180 .. 180.
double normalizeAngle(double deg) {
    if (deg > 180.0) {
        deg -= 360.0;
    } else if (deg < -180.0) {
        deg += 360.0;
    }
    return deg;
}

double length(const Vector2D& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// atan2 in degrees to within 0.001 degree (a minimax polynomial of atan on [0, 1]), several
// times cheaper than std::atan2; far finer than the half degree the printed body is off.
double directionDeg(double y, double x) {
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    const double big = std::max(ax, ay);
    if (big == 0.0) {
        return 0.0;
    }
    const double q = std::min(ax, ay) / big;
    const double s = q * q;
    double r = ((((0.0208351 * s - 0.0851330) * s + 0.1801410) * s - 0.3302995) * s + 0.9998660) *
               q * kRadToDeg;
    if (ay > ax) {
        r = 90.0 - r;
    }
    if (x < 0.0) {
        r = 180.0 - r;
    }
    return y < 0.0 ? -r : r;
}

// The server's direction rate of a dash `dir` degrees off the body (-360 .. 360).
double dirRate(const ServerParam& sp, double dir) {
    const double d = std::fabs(normalizeAngle(dir));
    const double rate = d > 90.0 ? sp.backDashRate() - (sp.backDashRate() - sp.sideDashRate()) *
                                                           (1.0 - (d - 90.0) / 90.0)
                                 : sp.sideDashRate() + (1.0 - sp.sideDashRate()) * (1.0 - d / 90.0);
    return std::clamp(rate, 0.0, 1.0);
}

// The least and largest direction rate over the directions within `half` degrees of `dir`
// (-180 .. 180); the rate depends on |dir| alone, linearly between 0, 90 and 180.
void rateRange(const ServerParam& sp, double dir, double half, double& rate_lo, double& rate_hi) {
    const double lo = std::max(0.0, std::fabs(dir) - half);
    const double hi = std::min(180.0, std::fabs(dir) + half);
    const double at_lo = dirRate(sp, lo);
    const double at_hi = dirRate(sp, hi);
    rate_lo = std::min(at_lo, at_hi);
    rate_hi = std::max(at_lo, at_hi);
    if (lo < 90.0 && hi > 90.0) {
        const double r = dirRate(sp, 90.0);
        rate_lo = std::min(rate_lo, r);
        rate_hi = std::max(rate_hi, r);
    }
}

// x rounded half away from zero, for |x| far below the range of long.
double roundHalfAway(double x) {
    return static_cast<double>(static_cast<long>(x + (x < 0.0 ? -0.5 : 0.5)));
}

// How the bounds are kept, and why they are sure enough to substitute on.
//
// The stamina's bounds follow the server's update with the least and the most a step can
// have cost. Where the step hides the dash (before kick-off, a player the referee put back,
// a tangle of collisions, a lost view) that is anything from nothing to max_dash_power: a
// worst case. Where the step shows it, the cost follows from the change of velocity up to
// the server's noise, which is independent from step to step, with a known distribution
// (a length uniform in [0, player_rand |v|], a uniform direction): each side of the bounds
// is a central value, the sum of the steps' central costs, and the standard deviation of
// the summed noise, and the bound lies kNoiseSigmas deviations outside it. With five the
// truth never left the bounds over the real captures, while with three it did: two
// deviations to spare. A bound that reaches 0 or stamina_max is exact there and starts anew.
// Recovery and effort follow from where the stamina after the dash surely (both bounds) or
// possibly (one) lies against the server's thresholds. Recovery's bound hi, the one the
// tired-player rule reads, counts its losses by the rule's own bound of stamina instead: the
// upper bound's central value, less what taking a flat-out runner's dashes at max_dash_power
// takes off it (see kMaxStreak; the dashes the referee hides when it puts the runner back onto
// the kicker's circle from a standstill count too, see placedByItsDash), and kTiredSigmas
// deviations of the noise left above that (four: the truth went at most 2.8 beyond the central
// value over the real captures, 3.9 over thirty practice matches; within 800 of the line,
// where a wrong loss counts soon, 2.4 at most), within the sure bounds; a dash cut short by
// the stamina left puts it at 0 (also where a collision of a single count of flips shows one,
// which the sure bounds leave alone), and it follows the upper bound from there. It falls
// only in steps that ended at or below recover_dec_thr x stamina_max by that bound, and a
// bound hi below recover_init - recover_dec means two such steps since the player was last
// refreshed. Below that line it goes no further than the sure bound's count, so that it stays
// a bound wherever the rule is right.
//
// One side of the stamina's bounds: the central value and the deviation of the noise summed
// into it since it was last exact.
double lowerBound(double central, double sd) {
    return central - StaminaModel::kNoiseSigmas * sd;
}
double upperBound(double central, double sd) {
    return central + StaminaModel::kNoiseSigmas * sd;
}

// Stamina lies in [0, smax] whatever the steps were: a bound beyond either end is met exactly
// there, and a central value beyond one is moved onto it with the deviation that keeps the
// bound where it was (the server's clamp is what carried the truth there, which the sum of
// the steps does not see). True where the bound is met exactly.
inline bool keepInside(double& central, double& sd, bool lower, double smax) {
    const double bound = lower ? lowerBound(central, sd) : upperBound(central, sd);
    const double z = StaminaModel::kNoiseSigmas;
    if (bound <= 0.0 || bound >= smax) {
        central = std::clamp(bound, 0.0, smax);
        sd = 0.0;
        return true;
    }
    if (lower && central > smax) {
        central = smax;
        sd = (smax - bound) / z;
    } else if (!lower && central < 0.0) {
        central = 0.0;
        sd = bound / z;
    }
    return false;
}

// The lower bound starts anew from the floor where the floor is the higher.
inline void holdFloor(double& central, double& sd, double floor) {
    if (floor >= lowerBound(central, sd)) {
        central = floor;
        sd = 0.0;
    }
}

// Adds a step's noise variance to a deviation.
void addVariance(double& sd, double variance) {
    if (variance > 0.0) {
        sd = std::sqrt(sd * sd + variance);
    }
}

void widenTo(StaminaModel::Bounded& b, double lo, double hi) {
    b.lo = std::min(lo, hi);
    b.hi = std::max(lo, hi);
    b.value = std::clamp(b.value, b.lo, b.hi);
}

// The most a dash turns the body, in degrees: only a dash cut short by the stamina left does,
// by effort x dash_power_rate x S (P - S) / (S + P) / (2 player_size) radians for the power P
// asked and S spent, at most (3 - 2 sqrt 2) P for S = (sqrt 2 - 1) P, and up to player_rand
// more by the noise. A body turned further was turned by a turn (or a catch): no dash then.
double maxDashDrift(const ServerParam& sp, const PlayerType& t) {
    const double power = std::fabs(sp.maxDashPower());
    const double spend = (3.0 - 2.0 * std::sqrt(2.0)) * power;
    const double size = std::max(t.playerSize(), 1e-3);
    return std::fabs(t.effortMax() * t.dashPowerRate()) * spend / (2.0 * size) * kRadToDeg *
               (1.0 + std::fabs(sp.playerRand())) +
           2.0 * kBodyPrintError;
}

}  // namespace

StaminaModel::StaminaModel() : M_sp(&ServerParam::i()) {
    reset();
}

void StaminaModel::reset() {
    for (auto& team : M_trackers) {
        team.fill(Tracker{});
    }
    for (auto& team : M_steps) {
        team.fill(MovementStep{});
    }
    M_prev = MovementView{};
    M_have_prev = false;
    M_type_count = -1;
}

void StaminaModel::refreshTypes() {
    const int count = PlayerParam::i().playerTypes();
    const std::map<int, PlayerType>& types = PlayerTypeSet::i().playerTypeMap();
    if (count == M_type_count && types.size() == M_type_map_size && !M_ranges.empty()) {
        return;
    }
    M_type_count = count;
    M_type_map_size = types.size();
    // The direction rate is linear in |dir| between its kinks: which are peaks or troughs.
    for (int q = 0; q < 3; ++q) {
        M_rates.at[q] = dirRate(*M_sp, 90.0 * q);
    }
    M_rates.slope_front = std::fabs(M_rates.at[1] - M_rates.at[0]) / 90.0;
    M_rates.slope_back = std::fabs(M_rates.at[2] - M_rates.at[1]) / 90.0;
    M_rates.lowest = std::min({M_rates.at[0], M_rates.at[1], M_rates.at[2]});
    for (int q = 0; q < 3; ++q) {
        const double left = M_rates.at[q == 0 ? 1 : q - 1];
        const double right = M_rates.at[q == 2 ? 1 : q + 1];
        M_rates.peak[q] = M_rates.at[q] >= std::max(left, right);
        M_rates.trough[q] = M_rates.at[q] <= std::min(left, right);
    }
    M_ranges.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, TypeRange{});
    const ServerParam& sp = *M_sp;
    TypeRange& all = M_ranges.back();
    bool first = true;
    for (int id = 0; id < count; ++id) {
        const PlayerType* t = PlayerTypeSet::i().get(id);
        if (t == nullptr) {
            continue;
        }
        TypeRange& r = M_ranges[static_cast<std::size_t>(id)];
        r.decay_lo = r.decay_hi = t->playerDecay();
        r.dpr_lo = r.dpr_hi = t->dashPowerRate();
        r.effort_max_lo = r.effort_max_hi = t->effortMax();
        r.effort_min_lo = r.effort_min_hi = t->effortMin();
        r.inc_lo = r.inc_hi = t->staminaIncMax();
        r.speed_max_lo = t->playerSpeedMax();
        r.size_lo = r.size_hi = t->playerSize();
        r.accel_hi = std::min(sp.playerAccelMax(),
                              std::fabs(sp.maxDashPower() * t->dashPowerRate() * t->effortMax()));
        r.drift_hi = maxDashDrift(sp, *t);
        r.movement.decay_lo = r.decay_lo;
        r.movement.decay_hi = r.decay_hi;
        r.movement.size_lo = r.size_lo;
        r.movement.size = r.size_hi;
        r.movement.accel_hi = r.accel_hi;
        if (first) {
            all = r;
            first = false;
        } else {
            widenRange(all, r);
        }
    }
    finishRange(all);
    for (TypeRange& r : M_ranges) {
        finishRange(r);
        r.movement.other_size_lo = all.size_lo;
        r.movement.other_size_hi = all.size_hi;
    }
    M_candidate_sets.fill(TypeSet());
}

void StaminaModel::widenRange(TypeRange& all, const TypeRange& r) {
    all.decay_lo = std::min(all.decay_lo, r.decay_lo);
    all.decay_hi = std::max(all.decay_hi, r.decay_hi);
    all.dpr_lo = std::min(all.dpr_lo, r.dpr_lo);
    all.dpr_hi = std::max(all.dpr_hi, r.dpr_hi);
    all.effort_max_lo = std::min(all.effort_max_lo, r.effort_max_lo);
    all.effort_max_hi = std::max(all.effort_max_hi, r.effort_max_hi);
    all.effort_min_lo = std::min(all.effort_min_lo, r.effort_min_lo);
    all.effort_min_hi = std::max(all.effort_min_hi, r.effort_min_hi);
    all.inc_lo = std::min(all.inc_lo, r.inc_lo);
    all.inc_hi = std::max(all.inc_hi, r.inc_hi);
    all.speed_max_lo = std::min(all.speed_max_lo, r.speed_max_lo);
    all.size_lo = std::min(all.size_lo, r.size_lo);
    all.size_hi = std::max(all.size_hi, r.size_hi);
    all.accel_hi = std::max(all.accel_hi, r.accel_hi);
    all.drift_hi = std::max(all.drift_hi, r.drift_hi);
}

// What follows from a range: the movement parameters of one widened over several types, and
// the middles the best guess takes.
void StaminaModel::finishRange(TypeRange& r) {
    r.dpr_mid = 0.5 * (r.dpr_lo + r.dpr_hi);
    r.effort_max_mid = 0.5 * (r.effort_max_lo + r.effort_max_hi);
    r.effort_min_mid = 0.5 * (r.effort_min_lo + r.effort_min_hi);
    r.inc_mid = 0.5 * (r.inc_lo + r.inc_hi);
    r.movement.decay_mid = 0.5 * (r.decay_lo + r.decay_hi);
    r.movement.decay_spread = 0.5 * (r.decay_hi - r.decay_lo);
    r.movement.decay_lo = r.decay_lo;
    r.movement.decay_hi = r.decay_hi;
    r.movement.size_lo = r.size_lo;
    r.movement.size = r.size_hi;
    r.movement.accel_hi = r.accel_hi;
}

inline const StaminaModel::TypeRange& StaminaModel::rangeOf(int type) const {
    if (type >= 0 && static_cast<std::size_t>(type) + 1 < M_ranges.size()) {
        return M_ranges[static_cast<std::size_t>(type)];
    }
    return M_ranges.back();
}

// An opponent of unknown type: the range over the types it may have, made again only when
// they change (the analyzer narrows them now and then, not every view).
inline const StaminaModel::TypeRange& StaminaModel::rangeOf(int team, int unum, int type,
                                                            const Candidates* candidates) {
    if (team != 1 || type >= 0 || candidates == nullptr) {
        return rangeOf(type);
    }
    const TypeSet& set = (*candidates)[static_cast<std::size_t>(unum - 1)];
    if (set.none()) {
        return M_ranges.back();
    }
    const std::size_t known = M_ranges.size() - 1;
    TypeSet& last = M_candidate_sets[static_cast<std::size_t>(unum - 1)];
    TypeRange& range = M_candidate_ranges[static_cast<std::size_t>(unum - 1)];
    if (set != last) {
        last = set;
        bool first = true;
        for (std::size_t id = 0; id < known && id < set.size(); ++id) {
            if (!set.test(id) || PlayerTypeSet::i().get(static_cast<int>(id)) == nullptr) {
                continue;
            }
            if (first) {
                range = M_ranges[id];
                first = false;
            } else {
                widenRange(range, M_ranges[id]);
            }
        }
        if (first) {
            range = M_ranges.back();
        }
        finishRange(range);
    }
    return range;
}

void StaminaModel::startTracker(Tracker& t, const TypeRange& range, bool fresh) const {
    const ServerParam& sp = *M_sp;
    const double capacity = std::max(0.0, sp.staminaCapacity());
    t = Tracker{};
    t.active = true;
    t.known = fresh;
    if (fresh) {
        // A player that connects: stamina_max, recover_init, effort_init, a full capacity.
        t.stamina = t.stamina_lo = t.stamina_hi = t.stamina_floor = sp.staminaMax();
        t.recovery = t.recovery_lo = t.recovery_hi = t.recovery_sure = sp.recoverInit();
        t.effort = t.effort_lo = t.effort_hi = sp.effortInit();
        t.capacity = t.capacity_lo = t.capacity_hi = capacity;
    } else {
        // Joined late: nothing but the ranges.
        t.stamina_lo = 0.0;
        t.stamina_hi = sp.staminaMax();
        t.stamina = 0.5 * sp.staminaMax();
        t.recovery_lo = sp.recoverMin();
        t.recovery_hi = t.recovery_sure = std::max(1.0, sp.recoverInit());
        t.recovery = t.recovery_hi;
        t.effort_lo = range.effort_min_lo;
        t.effort_hi = range.effort_max_hi;
        t.effort = range.effort_max_lo;
        t.capacity_lo = 0.0;
        t.capacity_hi = capacity;
        t.capacity = capacity;
    }
    publish(t);
}

void StaminaModel::refreshTracker(Tracker& t, int type) const {
    if (!t.active) {
        return;
    }
    const ServerParam& sp = *M_sp;
    const TypeRange& range = rangeOf(type);
    // The server's refresh: stamina_max, recovery 1 (not recover_init), the type's effort_max,
    // a full capacity.
    t.known = true;
    t.fresh_effort = true;
    t.stamina = t.stamina_lo = t.stamina_hi = t.stamina_floor = sp.staminaMax();
    t.sd_lo = t.sd_hi = 0.0;
    t.recovery = t.recovery_lo = t.recovery_hi = t.recovery_sure = 1.0;
    t.credit = t.credit_variance = t.pending = t.pending_variance = 0.0;
    // A run or a rest does not go on through a refresh (its levels do: they are the player's),
    // nor does a run flat out: the rule's credit starts again from a new streak, as the noise
    // its bound leaves room for starts again from none.
    t.run_steps = t.rest_steps = t.rest_seen = 0;
    t.rest_from = -1.0;
    t.max_streak = 0;
    t.flat_out = false;
    t.effort_lo = range.effort_max_lo;
    t.effort_hi = range.effort_max_hi;
    t.effort = 0.5 * (t.effort_lo + t.effort_hi);
    t.capacity = t.capacity_lo = t.capacity_hi = std::max(0.0, sp.staminaCapacity());
    publish(t);
}

void StaminaModel::refreshAll() {
    if (M_ranges.empty()) {
        refreshTypes();
    }
    for (auto& team : M_trackers) {
        for (Tracker& t : team) {
            refreshTracker(t, Hetero_Unknown);
            // The kick-off comes at the end of a step, after its dashes were charged.
            t.skip_consumption = t.active;
        }
    }
}

void StaminaModel::refreshPlayer(int team, int unum, int type) {
    if (team < 0 || team >= kTeams || unum < 1 || unum > MAX_PLAYER) {
        return;
    }
    if (M_ranges.empty()) {
        refreshTypes();
    }
    refreshTracker(M_trackers[team][unum - 1], type);
}

void StaminaModel::forgetPlayer(int team, int unum) {
    if (team < 0 || team >= kTeams || unum < 1 || unum > MAX_PLAYER || M_ranges.empty()) {
        return;
    }
    Tracker& t = M_trackers[team][unum - 1];
    if (t.active) {
        startTracker(t, M_ranges.back(), false);
    }
}

void StaminaModel::refreshCapacities() {
    const double capacity = std::max(0.0, M_sp->staminaCapacity());
    for (auto& team : M_trackers) {
        for (Tracker& t : team) {
            t.capacity = t.capacity_lo = t.capacity_hi = capacity;
        }
    }
}

const StaminaModel::Estimate& StaminaModel::estimate(int team, int unum) const {
    if (team < 0 || team >= kTeams || unum < 1 || unum > MAX_PLAYER) {
        return M_unknown;
    }
    return M_trackers[team][unum - 1].out;
}

const MovementStep& StaminaModel::lastStep(int team, int unum) const {
    if (team < 0 || team >= kTeams || unum < 1 || unum > MAX_PLAYER) {
        return M_no_step;
    }
    return M_steps[team][unum - 1];
}

namespace {

// Steps from the view of cycle `prev` to that of `cur` (a later or the same one): one for a
// repeated cycle (a frozen clock).
long stepsBetween(long prev, long cur) {
    long steps = 1;
    if (cur > prev) {
        // The clock may read anything in a long (-4 then the largest long is a difference
        // beyond it): the difference saturates.
        long d = 0;
        steps = __builtin_sub_overflow(cur, prev, &d) ? std::numeric_limits<long>::max() : d;
    }
    return steps;
}

}  // namespace

void StaminaModel::update(const MovementView& view, const TypeIds& types,
                          const Candidates* candidates) {
    refreshTypes();
    if (M_have_prev && view.cycle < M_prev.cycle) {
        return;
    }
    refreshNoise();
    const long steps = M_have_prev ? stepsBetween(M_prev.cycle, view.cycle) : 1;
    for (int team = 0; team < kTeams; ++team) {
        for (int unum = 1; unum <= MAX_PLAYER; ++unum) {
            Tracker& t = M_trackers[team][unum - 1];
            const TypeRange& range = rangeOf(team, unum, types[team][unum - 1], candidates);
            if (!t.active) {
                if (view.players[team][unum - 1] != nullptr) {
                    startTracker(t, range, !M_have_prev ? view.cycle == 0 : false);
                }
                M_steps[team][unum - 1] = MovementStep{};
                continue;
            }
            if (!M_have_prev) {
                continue;
            }
            // Views lost in between: steps nothing is known of.
            if (steps > 1) {
                Power unseen;
                unseen.point = t.usual_power;
                unseen.hi = M_sp->maxDashPower();
                for (long k = 1; k < steps && k < 1000; ++k) {
                    applyStep(t, unseen, range);
                }
            }
            stepPlayer(team, unum, M_prev, view, range);
        }
    }
    keepView(view);
}

// The server's noise factor, and what of it lies along any one direction (see
// measurePower()).
inline void StaminaModel::refreshNoise() {
    const ServerParam& sp = *M_sp;
    M_rand = sp.playerRand() *
             (sp.teamActuatorNoise() ? std::max(sp.prandFactorL(), sp.prandFactorR()) : 1.0);
    M_along_factor = M_rand * M_rand / (6.0 * (1.0 + M_rand * M_rand / 3.0));
}

// Keep this view for the next step.
inline void StaminaModel::keepView(const MovementView& view) {
    M_prev.cycle = view.cycle;
    M_prev.mode = view.mode;
    M_prev.mode_known = view.mode_known;
    M_prev.ball_pos = view.ball_pos;
    M_prev.ball_vel = view.ball_vel;
    M_prev.our_side = view.our_side;
    for (int team = 0; team < kTeams; ++team) {
        for (int i = 0; i < MAX_PLAYER; ++i) {
            const SeenPlayer* p = view.players[team][i];
            if (p != nullptr) {
                M_prev_players[team][i] = *p;
                M_prev_players[team][i].team = std::string_view();
                M_prev.players[team][i] = &M_prev_players[team][i];
            } else {
                M_prev.players[team][i] = nullptr;
            }
        }
    }
    M_have_prev = true;
}

void StaminaModel::stepPlayer(int team, int unum, const MovementView& prev, const MovementView& cur,
                              const TypeRange& range) {
    Tracker& t = M_trackers[team][unum - 1];
    MovementStep& step = M_steps[team][unum - 1];
    step = analyzeMovementStep(prev, cur, team, unum, range.movement);
    if (t.fresh_effort) {
        t.effort_lo = range.effort_max_lo;
        t.effort_hi = range.effort_max_hi;
        t.effort = std::clamp(t.effort, t.effort_lo, t.effort_hi);
    }
    // The slowness on top of the pitch (1 with the default parameters) divides the dash.
    const ServerParam& sp = *M_sp;
    const SeenPlayer* p = prev.players[team][unum - 1];
    const bool left = (team == 0) == (M_our_side != RIGHT);
    const double slowness = p != nullptr && p->pos.y < 0.0 ? (left ? sp.slownessOnTopForLeftTeam()
                                                                   : sp.slownessOnTopForRightTeam())
                                                           : 1.0;
    const bool skip = t.skip_consumption;
    t.skip_consumption = false;
    // Made in place (no copy of the step's power).
    Power power = skip ? Power{} : inferPower(t, step, range, slowness > 0.0 ? slowness : 1.0);
    if (skip) {
        power.cause = Cause::None;
    } else if (power.placed_moving) {
        // (Only a flat-out runner is credited for it.)
        power.placed_moving = t.flat_out && placedByItsDash(prev, cur, team, unum, range);
    }
    t.cause = power.cause;
    t.power_lo = power.lo;
    t.power_hi = power.hi;
    t.power_point = power.point;
    applyStep(t, power, range);
}

// A player put back onto the kicker's circle that can only have moved into it by dashing: it
// stood still (the referee zeroed its velocity the step before), the circle did not move, and
// nobody was near enough to push it in. From where they were, the two could not have touched
// in the step, each moving its utmost; nor could one the referee put back beside it (the
// referee runs the collisions again after putting players back, which is how a crowded set
// play pushes a player that stood still back into the circle).
bool StaminaModel::placedByItsDash(const MovementView& prev, const MovementView& cur, int team,
                                   int unum, const TypeRange& range) const {
    const SeenPlayer* p0 = prev.players[team][unum - 1];
    const SeenPlayer* p1 = cur.players[team][unum - 1];
    if (p0 == nullptr || p1 == nullptr || p0->vel.x != 0.0 || p0->vel.y != 0.0 ||
        prev.ball_pos.x != cur.ball_pos.x || prev.ball_pos.y != cur.ball_pos.y) {
        return false;
    }
    const TypeRange& all = M_ranges.back();
    const double spread = 1.0 + M_rand;
    const double reach = range.size_hi + all.size_hi + kPushTolerance + range.accel_hi * spread;
    // A box around both of its positions beyond which no player of a speed below kPushSpeed
    // (any type's) can be near: most are, and are passed over with four comparisons.
    const double box = reach + (kPushSpeed + all.accel_hi) * spread +
                       std::fabs(p1->pos.x - p0->pos.x) + std::fabs(p1->pos.y - p0->pos.y);
    const auto near = [](const Vector2D& a, const Vector2D& b, double r) {
        const double dx = a.x - b.x;
        const double dy = a.y - b.y;
        return dx * dx + dy * dy < r * r;
    };
    const auto boxed = [&](const Vector2D& o) {
        return std::fabs(o.x - p0->pos.x) < box && std::fabs(o.y - p0->pos.y) < box;
    };
    for (int k = 0; k < kTeams; ++k) {
        for (int u = 1; u <= MAX_PLAYER; ++u) {
            if (k == team && u == unum) {
                continue;
            }
            const SeenPlayer* o0 = prev.players[k][u - 1];
            const SeenPlayer* o1 = cur.players[k][u - 1];
            if (o0 != nullptr &&
                (boxed(o0->pos) ||
                 o0->vel.x * o0->vel.x + o0->vel.y * o0->vel.y >= kPushSpeed * kPushSpeed) &&
                near(o0->pos, p0->pos, reach + (length(o0->vel) + all.accel_hi) * spread)) {
                return false;
            }
            if (o1 != nullptr && boxed(o1->pos) &&
                (near(o1->pos, p0->pos, reach) || near(o1->pos, p1->pos, reach))) {
                return false;
            }
        }
    }
    return true;
}

StaminaModel::Detail StaminaModel::detail(int team, int unum) const {
    Detail d;
    if (team < 0 || team >= kTeams || unum < 1 || unum > MAX_PLAYER) {
        return d;
    }
    const Tracker& t = M_trackers[team][unum - 1];
    d.cause = t.cause;
    d.central_hi = t.stamina_hi;
    d.sd_hi = t.sd_hi;
    d.central_lo = t.stamina_lo;
    d.sd_lo = t.sd_lo;
    d.power_lo = t.power_lo;
    d.power_hi = t.power_hi;
    d.power_point = t.power_point;
    d.credit = t.credit;
    d.credit_variance = t.credit_variance;
    return d;
}

StaminaModel::Power StaminaModel::inferPower(const Tracker& t, const MovementStep& step,
                                             const TypeRange& range, double slowness) const {
    const ServerParam& sp = *M_sp;
    const double power_max = sp.maxDashPower();
    Power p;
    p.hi = power_max;
    using Kind = MovementStep::Kind;
    if (step.kind != Kind::Unseen) {
        // A kick (the 'k' flag shows the one the step carried out, even one that missed), or a
        // turn beyond what a dash does: a player sends one of kick, dash, turn, tackle a step,
        // never two.
        if (step.kicked ||
            std::fabs(normalizeAngle(step.body_after - step.body_before)) > range.drift_hi) {
            p.hi = 0.0;
            p.cause = Cause::NoDash;
            return p;
        }
    }
    switch (step.kind) {
        case Kind::Unseen:
            p.point = t.usual_power;
            p.cause = Cause::Unseen;
            return p;
        case Kind::Frozen:
            // Dashes cost stamina before kick-off too, but players seldom run on the spot.
            p.cause = Cause::Frozen;
            return p;
        case Kind::Still:
            // A dash from a standstill moves the player (unless it is too feeble to count).
            p.hi = 0.0;
            p.cause = Cause::Still;
            return p;
        case Kind::Placed:
            // Put back onto the kicker's circle, most likely while running at it; or standing
            // where the referee might have put it back, most likely just standing.
            p.point = step.stood ? 0.0 : t.usual_power;
            p.placed_moving = !step.stood;
            return p;
        case Kind::Free:
        case Kind::Collided:
        case Kind::Moved:
            break;
    }
    if (step.flagged) {
        p.cause = Cause::NoDash;
        return p;  // frozen by a tackle or a foul: no dash
    }
    if (step.kind == Kind::Free) {
        return measurePower(t, step, range, slowness);
    }
    // A collision's (or the referee's) velocity is read through the decay, where a free step's
    // is read from the displacement: for an opponent of a type not known yet the decay is a
    // range, and the change of velocity off by up to a third of the speed, far beyond the noise.
    if (step.flip_fits == 0 || range.decay_hi > range.decay_lo) {
        // The referee's doing, mostly to a player that keeps running at the ball.
        p.point = t.usual_power;
        return p;
    }
    if (step.flip_fits == (1u << step.flips)) {
        return measurePower(t, step, range, slowness);
    }
    return measureFlipped(t, step, range, slowness);
}

StaminaModel::Power StaminaModel::measureFlipped(const Tracker& t, const MovementStep& step,
                                                 const TypeRange& range, double slowness) const {
    // The dash lies between the least and the most that the numbers of flips which fit give;
    // the best guess is the one nearest what the player usually does (at rest, bumped into, a
    // velocity near zero that more flips would make a dash; running, the other way round).
    Power m;
    MovementStep s = step;
    const Vector2D before = step.velocity - step.accel;
    double factor = 1.0;
    for (int j = step.flips; j <= MovementStep::kMaxFlips; ++j, factor *= -10.0) {
        if ((step.flip_fits & (1u << j)) == 0) {
            continue;
        }
        s.velocity = step.velocity * factor;
        s.accel = s.velocity - before;
        const Power c = measurePower(t, s, range, slowness);
        if (j == step.flips) {
            m = c;
            continue;
        }
        m.lo = std::min(m.lo, c.lo);
        m.hi = std::max(m.hi, c.hi);
        m.most = std::max(m.most, c.most);
        m.effort_least = std::min(m.effort_least, c.effort_least);
        m.variance = std::max(m.variance, c.variance);
        if (std::fabs(c.point - t.usual_power) < std::fabs(m.point - t.usual_power)) {
            m.point = c.point;
            m.near_max = c.near_max;
        }
        // A dash surely happened only where every count that fits shows one.
        m.evident = m.evident && c.evident;
        m.cause = Cause::Flips;
    }
    return m;
}

// What a step's change of velocity shows of the dash behind it, before its power.
struct StaminaModel::DashSeen {
    double a = 0.0;          // the change of velocity's length
    double noise_max = 0.0;  // the most the noise's length may be
    double along_var = 0.0;  // the noise's variance along any direction
    double noise_sd = 0.0;
    double dir = 0.0;        // the dash's direction against the body, -180 .. 180
    double dir_sd = 0.0;     // the noise's deviation of that direction
    double from_kink = 0.0;  // how far dir is from the nearest kink of the direction rate
    bool near_kink = false;
    int quarter = 0;  // which kink: 0, 90 or 180 degrees
    double at_kink = 0.0;
    double rate_seen = 0.0;
    double slope = 0.0;
};

inline StaminaModel::DashSeen StaminaModel::seeDash(const MovementStep& step, double a,
                                                    double v) const {
    const ServerParam& sp = *M_sp;
    const double rand = M_rand;
    DashSeen d;
    d.a = a;
    // The noise: a length uniform in [0, rand |w|] in a uniform direction, w the velocity
    // before it, |w| <= |v| / (1 - rand). Along any direction its standard deviation is
    // rand |w| / sqrt(6); across the acceleration it turns its direction by about that over a.
    d.noise_max = rand * v / (1.0 - rand) + kAccelTolerance;
    // |v|^2 is |w|^2 (1 + rand^2 / 3) on average: each step's variance without bias.
    d.along_var = M_along_factor * v * v;
    d.noise_sd = std::sqrt(d.along_var);
    // Within -180 .. 180 whatever the view said the body was (any finite number).
    double dir = a > 0.0 ? directionDeg(step.accel.y, step.accel.x) - step.body_before : 0.0;
    if (std::fabs(dir) > 180.0) {
        dir =
            std::fabs(dir) <= 540.0 ? dir - std::copysign(360.0, dir) : std::remainder(dir, 360.0);
    }
    d.dir = dir;
    // Near a kink of the direction rate (0, 90, 180 degrees) the noise of the direction moves
    // the rate seen one way only: below the truth near a peak (0), above it near a trough (90)
    // (the best guess does better with the rate seen all the same).
    d.dir_sd = a > 0.0 ? std::min(180.0, d.noise_sd / a * kRadToDeg) : 180.0;
    const double reach = kKinkSigmas * d.dir_sd + kBodyPrintError;
    const double kink = 90.0 * roundHalfAway(dir / 90.0);
    d.from_kink = std::fabs(dir - kink);
    d.near_kink = d.from_kink <= reach;
    d.quarter = std::min(2, static_cast<int>(std::fabs(kink) / 90.0 + 0.5));
    d.at_kink = M_rates.at[d.quarter];
    d.rate_seen = dirRate(sp, dir);
    // How fast the rate changes with |dir|, per degree, where the dash points.
    d.slope = std::fabs(dir) < 90.0 ? M_rates.slope_front : M_rates.slope_back;
    return d;
}

StaminaModel::Power StaminaModel::measurePower(const Tracker& t, const MovementStep& step,
                                               const TypeRange& range, double slowness) const {
    const double power_max = M_sp->maxDashPower();
    const double rand = M_rand;
    Power p;
    p.hi = power_max;
    const double a = length(step.accel);
    const double v = length(step.velocity);
    if (!std::isfinite(a) || !std::isfinite(v) || !(rand < 1.0)) {
        p.point = t.usual_power;
        return p;
    }
    const DashSeen d = seeDash(step, a, v);
    const double dpr = range.dpr_mid;
    const double rate = std::max(d.rate_seen, 1e-3);
    const double unit = std::max(t.effort * rate * dpr, 1e-9) / slowness;  // accel per power

    // Best guess. A dash that may be at max_dash_power is taken at it as far as this player's
    // strong dashes measure like flat-out ones (see kFullResidualLimit).
    p.point = a / unit;
    const double sd_unit = d.noise_sd / unit;
    const double full = power_max * (1.0 - kPowerPrintTolerance);
    if (sd_unit > 0.0 && a > d.noise_max) {
        p.raw_sd = sd_unit;
        p.full_residual = (p.point - full) / sd_unit;
    }
    const double full_sigmas =
        t.full_residual >= -kFullResidualLimit ? kFlatOutSigmas : kFullPowerSigmas;
    if (p.point >= full - full_sigmas * sd_unit) {
        p.point = power_max;
    } else if (std::fabs(p.point - t.usual_power) <= kFullPowerSigmas * sd_unit) {
        p.point = t.usual_power;
    }

    // Bounds. Only a change of velocity well beyond the noise surely is a dash.
    p.evident = a > d.noise_max;
    p.cause = p.evident ? Cause::Measured : Cause::Faint;
    if (p.evident) {
        boundEvident(p, t, range, d, slowness);
    } else {
        p.hi = std::min(power_max, (a + d.noise_max) * slowness /
                                       std::max(t.effort_lo * M_rates.lowest * range.dpr_lo, 1e-9));
    }
    finishMeasure(p, t, step, range, a, v, d.noise_max, rand);
    return p;
}

// The bounds of an evident dash.
inline void StaminaModel::boundEvident(Power& p, const Tracker& t, const TypeRange& range,
                                       const DashSeen& d, double slowness) const {
    const ServerParam& sp = *M_sp;
    const double power_max = sp.maxDashPower();
    const double a = d.a;
    const double noise_max = d.noise_max;
    // Bounds that hold whatever the noise summed over many steps, kNoiseSigmas deviations away:
    // each step brings its central value and its variance. |a|^2 is (A + n_along)^2 +
    // n_across^2 for the true acceleration A: without the mean of n_across^2 it leaves
    // A + n_along, unbiased to the second order. The direction rate is taken where the dash
    // was seen, its error in the variance; the printing of the body is off by up to half a
    // degree either way, the same in many steps: taken at its worst. Near a kink, the kink's
    // own rate is the safe one on one side, the rate seen errs to the safe side on the other.
    const double a_central = std::sqrt(std::max(0.0, a * a - d.along_var));
    const bool peak = d.near_kink && M_rates.peak[d.quarter];
    const bool trough = d.near_kink && M_rates.trough[d.quarter];
    // Away from a kink the rate is linear: within `half` degrees it lies in r -+ slope half.
    const auto within = [&](double half, double& lo, double& hi) {
        if (d.from_kink > half) {
            lo = d.rate_seen - d.slope * half;
            hi = d.rate_seen + d.slope * half;
        } else {
            rateRange(sp, d.dir, half, lo, hi);
        }
    };
    double rate_lo = 0.0;
    double rate_hi = 1.0;
    within(kBodyPrintError, rate_lo, rate_hi);
    rate_lo = std::max(trough ? d.at_kink : rate_lo, 1e-3);
    rate_hi = peak ? d.at_kink : rate_hi;
    // Whatever the noise: its length is at most noise_max, which turns the direction by at
    // most asin(x), x = noise_max / a < 1, itself at most x / sqrt(1 - x^2).
    const double x = noise_max / a;
    const double turn = std::min(90.0, x / std::sqrt(1.0 - x * x) * kRadToDeg) + kBodyPrintError;
    double hard_lo = 0.0;
    double hard_hi = 1.0;
    within(turn, hard_lo, hard_hi);
    p.most = std::min(power_max, (a + noise_max) * slowness /
                                     std::max(t.effort_lo * hard_lo * range.dpr_lo, 1e-9));
    // No dash exceeds max_dash_power: a change of velocity beyond what the effort allows at
    // that power shows the effort is larger.
    p.effort_least =
        (a - noise_max) * slowness / std::max(power_max * hard_hi * range.dpr_hi, 1e-9);
    const double unit_hi = std::max(t.effort_hi * rate_hi * range.dpr_hi / slowness, 1e-9);
    const double unit_lo = std::max(t.effort_lo * rate_lo * range.dpr_lo / slowness, 1e-9);
    p.lo = a_central / unit_hi;
    p.hi = a_central / unit_lo;
    const double sd_length = d.noise_sd / unit_lo;
    const double sd_direction = peak || trough ? 0.0 : p.hi * d.slope * d.dir_sd / rate_lo;
    p.variance = sd_length * sd_length + sd_direction * sd_direction;
    const double sd_point = std::sqrt(p.variance);
    p.max_residual = sd_point > 0.0 ? (p.lo - power_max) / sd_point : 0.0;
    p.near_max = p.max_residual >= -kNearMaxSigmas;
}

inline void StaminaModel::finishMeasure(Power& p, const Tracker& t, const MovementStep& step,
                                        const TypeRange& range, double a, double v,
                                        double noise_max, double rand) const {
    // The speed cap hides any power above the one that reaches it.
    if (v / (1.0 - rand) >= range.speed_max_lo * (1.0 - 1e-6)) {
        p.hi = p.most = M_sp->maxDashPower();
        p.point = std::max(p.point, t.usual_power);
        p.near_max = true;  // any power up to max_dash_power fits
        p.cause = Cause::Capped;
    }
    // The body turns while dashing only when the dash was cut short by the stamina left
    // (the two legs then get unequal powers): nothing is left after it. Such a dash spends at
    // least extra_stamina (50 and more), far above kExhaustedAccel; a smaller change of
    // velocity may be the rounding of one that was flipped or zeroed on the spot.
    if (step.body_after == step.body_before || step.kicked || a - noise_max <= kExhaustedAccel) {
        return;
    }
    p.exhausted = step.kind == MovementStep::Kind::Free;
    if (p.exhausted) {
        p.cause = Cause::Exhausted;
    }
    // A collision moves the body no more than a free step does: where a single count of
    // flips fits, the dash it shows turned the body the same way (the tired-player rule's
    // bound takes that; the sure bounds keep to the free steps). A turn in the same step as a
    // collision can look like that where a count of flips fits a change of velocity it did not
    // make: only a turn as small as the drifts of the captures (1 to 4 degrees), and only where
    // less than a dash's worth of stamina may be left, counts.
    p.spent =
        p.exhausted ||
        (step.kind == MovementStep::Kind::Collided && step.flip_fits == (1u << step.flips) &&
         std::fabs(normalizeAngle(step.body_after - step.body_before)) <= kSpentDrift &&
         std::max(t.stamina_floor, lowerBound(t.stamina_lo, t.sd_lo)) <= M_sp->maxDashPower());
}

// A player that alternates long runs and long rests mostly stops and resumes at the same
// stamina, its own thresholds, and nothing else anchors its best guess: no dash is cut short,
// the bounds stay wide, and an error near recover_dec_thr grows by itself (a best guess too low
// counts losses of recovery the player never had, so every later rest recovers less, and the
// best guess falls further; over the real captures such players' errors doubled from one rest
// to the next). The first rest after a run gives the two levels: where it began by the best
// guess (the nearest to the last exact stamina then) and that plus what the best guess's
// recovery gains in its steps (not the best guess itself, which has the noise of whatever the
// referee hid in the rest). Once a second rest began and ended near them, each later one within
// reach puts the best guess back onto the level it resumes at, with the recovery that gains the
// levels' difference in the steps it took. A player whose rests begin and end anywhere seldom
// passes the second rest's test; the sure bounds hold the best guess whatever this does, and
// the tired-player rule does not read it.
inline void StaminaModel::followRhythm(Tracker& t, const Power& power, double inc_max) const {
    const bool dashing = power.cause == Cause::Measured || power.cause == Cause::Capped ||
                         power.cause == Cause::Exhausted;
    const bool resting =
        power.cause == Cause::NoDash || power.cause == Cause::Still || power.cause == Cause::Faint;
    if (dashing) {
        if (t.rest_from >= 0.0 && t.rest_steps >= kRhythmRest) {
            const double gained = t.stamina - t.rest_from;
            if (t.resume_level < 0.0) {
                // What the rest gained by the recovery of the best guess, not by the best guess
                // itself: that has the noise of whatever the referee hid in it.
                const double shown = t.recovery * inc_max * t.rest_steps;
                if (gained > kRhythmGain && t.rest_from + shown < M_sp->staminaMax()) {
                    t.stop_level = t.rest_from;
                    t.resume_level = t.rest_from + shown;
                    t.stamina = t.resume_level;
                }
            } else if (!t.rhythm_kept) {
                // Until a second rest shows the same levels, nothing is put onto them.
                t.rhythm_kept = std::fabs(t.rest_from - t.stop_level) <= kRhythmFirstReach &&
                                std::fabs(t.stamina - t.resume_level) <= kRhythmFirstReach;
            }
            if (t.rhythm_kept && std::fabs(t.rest_from - t.stop_level) <= kRhythmReach &&
                std::fabs(t.stamina - t.resume_level) <= kRhythmReach && gained > kRhythmGain) {
                const double recovery = (t.resume_level - t.stop_level) / (t.rest_steps * inc_max);
                if (std::fabs(recovery - t.recovery) <= kRhythmRecoveryReach) {
                    t.recovery = std::clamp(recovery, M_sp->recoverMin(),
                                            std::max(1.0, M_sp->recoverInit()));
                    t.stamina = t.resume_level;
                }
            }
        }
        // A turn or a kick of a few steps does not end a run, nor do the steps the referee hid
        // (the player may have dashed through them).
        t.run_steps = t.rest_seen > kRhythmPause ? 1 : std::min(t.run_steps + 1, kRhythmRun);
        t.rest_steps = t.rest_seen = 0;
        t.rest_from = -1.0;
    } else if (resting) {
        // The first step without a dash after a run begins a rest; it counts when no dash ends
        // it for kRhythmRest steps.
        if (t.run_steps >= kRhythmRun && t.rest_from < 0.0) {
            t.rest_from = t.stamina;
            t.rest_steps = 0;
        }
        t.rest_steps = std::min(t.rest_steps + 1, kRhythmLongest);
        t.rest_seen = std::min(t.rest_seen + 1, kRhythmLongest);
    } else if (t.rest_from >= 0.0) {
        // The referee's doing or a lost view: a run or a rest goes on through it.
        t.rest_steps = std::min(t.rest_steps + 1, kRhythmLongest);
    }
}

// Whether the player runs flat out, and what that lets the tired-player rule's bound take off.
void StaminaModel::followFlatOut(Tracker& t, const Power& power) const {
    const double power_max = M_sp->maxDashPower();
    // The dash taken at max_dash_power, not at the least central power, without its noise: in
    // the credit of a player taken to run flat out, else in its streak's.
    const auto takeAtMax = [&t, &power, power_max](double variance) {
        (t.flat_out ? t.credit : t.pending) += power_max - power.lo;
        (t.flat_out ? t.credit_variance : t.pending_variance) += variance;
    };
    if (power.cause == Cause::Capped || power.cause == Cause::Flips) {
        if (power.near_max && (power.cause == Cause::Capped || power.evident)) {
            // Capped: any power up to max_dash_power fits, and none at all does not. Flipped
            // by collisions: the count of flips the player's usual dash fits best fits one
            // that may be at max_dash_power, and every count that fits shows a dash (where one
            // of them shows none, a player standing still after a bump fits the step as well
            // as a flat-out dash, and taking the dash would put the bound below the truth).
            // (The streak goes on, neither longer nor broken.)
            takeAtMax(power.variance);
        }
        return;
    }
    if (power.cause != Cause::Measured) {
        if (power.placed_moving) {
            // Put back onto the kicker's circle after it moved: a flat-out runner runs at it.
            takeAtMax(0.0);
        }
        return;
    }
    t.max_streak = power.near_max ? std::min(t.max_streak + 1, kMaxStreak) : 0;
    t.max_residual +=
        kMaxResidualWeight *
        (std::clamp(power.max_residual, -kResidualClamp, kNearMaxSigmas) - t.max_residual);
    const bool measures_flat_out = t.max_residual >= -kMaxResidualLimit;
    if (!t.flat_out && !power.near_max) {
        t.pending = t.pending_variance = 0.0;
    }
    if (power.near_max) {
        takeAtMax(power.variance);
    }
    if (t.flat_out && !measures_flat_out) {
        // Its dashes measure lower than flat-out ones do: none of them counts as one.
        t.flat_out = false;
        t.credit = t.credit_variance = t.pending = t.pending_variance = 0.0;
    } else if (!t.flat_out && t.max_streak >= kMaxStreak && measures_flat_out) {
        t.flat_out = true;
        t.credit += t.pending;
        t.credit_variance += t.pending_variance;
        t.pending = t.pending_variance = 0.0;
    }
}

inline void StaminaModel::applyStep(Tracker& t, const Power& power, const TypeRange& range) const {
    const ServerParam& sp = *M_sp;
    followFlatOut(t, power);
    if (power.cause == Cause::Measured && power.raw_sd > 0.0 &&
        power.full_residual >= -kFullReach) {
        t.full_residual +=
            kFullResidualWeight * (std::min(power.full_residual, kFullClamp) - t.full_residual);
    }
    if (power.cause == Cause::Measured || power.cause == Cause::Faint ||
        power.cause == Cause::Still) {
        t.usual_power +=
            kUsualPowerWeight * (std::min(power.point, sp.maxDashPower()) - t.usual_power);
    }
    // The point estimate: the server's update on the best guess.
    const double effort_max = range.effort_max_mid;
    const double effort_min = range.effort_min_mid;
    const double inc_max = range.inc_mid;
    followRhythm(t, power, inc_max);
    // No dash exceeds max_dash_power: one that measures well above it at the best guess's
    // effort shows the effort larger (what keeps a best guess that fell too low from charging
    // every dash the more for it).
    const double beyond = (power.full_residual - kEffortSigmas) * power.raw_sd -
                          kPowerPrintTolerance * sp.maxDashPower();
    if (power.cause == Cause::Measured && beyond > 0.0) {
        t.effort = std::min(effort_max, t.effort * (1.0 + beyond / sp.maxDashPower()));
    }
    // A player that keeps its rhythm and began a rest at its own stop level rests until it
    // resumes at its own level: what the referee hides in that rest is no dash (a rest that
    // began far from the level may be a pause in a run, and is charged as the step says).
    const bool rhythm_rest = power.cause == Cause::Hidden && t.rhythm_kept && t.rest_from >= 0.0 &&
                             std::fabs(t.rest_from - t.stop_level) <= kRhythmFirstReach &&
                             t.stamina < t.resume_level;
    // The other way round: a player whose levels are known, that paused for a few steps nearer
    // its resume level than its stop level (and far from the stop level), is not resting; put
    // back where it stood, it ran at the kicker's circle as it does in its runs.
    const bool rhythm_run = power.cause == Cause::Hidden && power.point == 0.0 &&
                            t.resume_level >= 0.0 && t.rest_from >= 0.0 &&
                            t.rest_seen <= kRhythmPause &&
                            t.rest_from - t.stop_level > kRhythmReach &&
                            t.rest_from > 0.5 * (t.stop_level + t.resume_level);
    const double point = rhythm_rest ? 0.0 : rhythm_run ? t.usual_power : power.point;
    const double after = power.exhausted ? 0.0 : std::max(0.0, t.stamina - point);
    if (after <= sp.recoverDecThrValue()) {
        if (t.recovery > sp.recoverMin()) {
            t.recovery -= sp.recoverDec();
        }
        t.recovery = std::max(t.recovery, sp.recoverMin());
    }
    if (after <= sp.effortDecThrValue()) {
        if (t.effort > effort_min) {
            t.effort -= sp.effortDec();
        }
        t.effort = std::max(t.effort, effort_min);
    }
    if (after >= sp.effortIncThrValue() && t.effort < effort_max) {
        t.effort = std::min(t.effort + sp.effortInc(), effort_max);
    }
    const bool limited = sp.staminaCapacity() >= 0.0;
    double inc = std::min(t.recovery * inc_max, sp.staminaMax() - after);
    if (limited) {
        inc = std::min(inc, t.capacity);
    }
    t.stamina = std::min(after + inc, sp.staminaMax());
    if (limited) {
        t.capacity = std::max(0.0, t.capacity - inc);
    }
    applyStaminaBounds(t, power, range);
    publish(t);
}

// The tired-player rule's bound: the upper bound's central value `hi` less the credit, and
// its deviations of the noise not taken off with it.
inline double StaminaModel::tiredBound(Tracker& t, double hi, double after_lo, bool spent) {
    if (spent) {
        // Nothing left after the dash: the bound is met at 0, and follows the upper bound's
        // central value from there.
        t.credit = hi;
        t.credit_variance = t.sd_hi * t.sd_hi;
        t.pending = t.pending_variance = 0.0;
        return 0.0;
    }
    double tired_central = hi;
    double tired_margin = StaminaModel::kTiredSigmas * t.sd_hi;
    const double taken = t.credit_variance + t.pending_variance;
    if (taken > 0.0) {
        // The credit is the upper bound's since it was last exact: none once it is exact again
        // (both sum the same variances: apart from rounding, the deviation shrinks only then).
        if (t.sd_hi * t.sd_hi * (1.0 + 1e-9) + 1e-6 < taken) {
            t.credit = t.credit_variance = t.pending = t.pending_variance = 0.0;
        } else {
            tired_margin = StaminaModel::kTiredSigmas *
                           std::sqrt(std::max(0.0, t.sd_hi * t.sd_hi - t.credit_variance));
            if (hi - t.credit + tired_margin < after_lo) {
                // Below the lower bound: it took off more than there was to take.
                t.credit = std::max(0.0, hi + tired_margin - after_lo);
            }
            tired_central = hi - t.credit;
        }
    }
    return tired_central + tired_margin;
}

// Recovery and effort, by where the stamina after the dash surely or possibly is (`tired`:
// the tired-player rule's bound); the effort of the dash at least what it showed.
inline void StaminaModel::stepRecoveryEffort(Tracker& t, const Power& power, const TypeRange& range,
                                             double after_lo, double after_hi, double tired) const {
    const ServerParam& sp = *M_sp;
    t.effort_lo = std::max(t.effort_lo, power.effort_least);
    t.effort_hi = std::max(t.effort_hi, t.effort_lo);
    const double rec_thr = sp.recoverDecThrValue();
    const auto drop_recovery = [&](double& r) {
        if (r > sp.recoverMin()) {
            r -= sp.recoverDec();
        }
        r = std::max(r, sp.recoverMin());
    };
    if (after_lo <= rec_thr) {
        drop_recovery(t.recovery_lo);
        if (std::clamp(tired, after_lo, after_hi) <= rec_thr) {
            drop_recovery(t.recovery_hi);
        }
        if (after_hi <= rec_thr) {
            drop_recovery(t.recovery_sure);
        }
    }
    const double eff_thr = sp.effortDecThrValue();
    if (after_lo <= eff_thr) {
        t.fresh_effort = false;
        t.effort_lo = std::max(range.effort_min_lo, t.effort_lo - sp.effortDec());
        if (after_hi <= eff_thr) {
            t.effort_hi = std::max(range.effort_min_hi, t.effort_hi - sp.effortDec());
        }
    }
    const double inc_thr = sp.effortIncThrValue();
    if (after_hi >= inc_thr) {
        t.effort_hi =
            std::max(t.effort_hi, std::min(t.effort_hi + sp.effortInc(), range.effort_max_hi));
        if (after_lo >= inc_thr) {
            t.effort_lo =
                std::max(t.effort_lo, std::min(t.effort_lo + sp.effortInc(), range.effort_max_lo));
        }
    }
    t.effort_lo = std::max(t.effort_lo, range.effort_min_lo);
    t.effort_hi = std::max(std::min(t.effort_hi, range.effort_max_hi), t.effort_lo);
}

void StaminaModel::applyStaminaBounds(Tracker& t, const Power& power,
                                      const TypeRange& range) const {
    const ServerParam& sp = *M_sp;
    const double smax = sp.staminaMax();
    // After the dash. The floor charges every step the most it may have cost whatever the
    // noise: it is the lower bound wherever the sum of measured powers (each as likely above
    // the truth as below) would reach under it.
    double lo = t.stamina_lo - power.hi;
    double hi = t.stamina_hi - power.lo;
    double floor = std::max(0.0, t.stamina_floor - (power.variance > 0.0 ? power.most : power.hi));
    addVariance(t.sd_lo, power.variance);
    addVariance(t.sd_hi, power.variance);
    if (power.exhausted) {
        lo = hi = floor = 0.0;
        t.sd_lo = t.sd_hi = 0.0;
    }
    keepInside(lo, t.sd_lo, true, smax);
    if (keepInside(hi, t.sd_hi, false, smax)) {
        t.credit = t.credit_variance = t.pending = t.pending_variance = 0.0;
    }
    holdFloor(lo, t.sd_lo, floor);
    const double after_lo = lowerBound(lo, t.sd_lo);
    const double after_hi = upperBound(hi, t.sd_hi);
    const double tired = tiredBound(t, hi, after_lo, power.spent);
    stepRecoveryEffort(t, power, range, after_lo, after_hi, tired);

    // The recovery step: at most recovery x stamina_inc_max, at most what is missing, at most
    // what the capacity has left.
    const bool limited = sp.staminaCapacity() >= 0.0;
    // The type's stamina_inc_max is known to its 6 printed digits.
    const double inc_lo = std::min(t.recovery_lo * range.inc_lo * (1.0 - kParamTolerance),
                                   limited ? t.capacity_lo : 1e300);
    const double inc_hi = std::min(t.recovery_sure * range.inc_hi * (1.0 + kParamTolerance),
                                   limited ? t.capacity_hi : 1e300);
    lo += inc_lo;
    hi += inc_hi;
    floor = std::min(smax, floor + inc_lo);
    keepInside(lo, t.sd_lo, true, smax);
    if (keepInside(hi, t.sd_hi, false, smax)) {
        t.credit = t.credit_variance = t.pending = t.pending_variance = 0.0;
    }
    holdFloor(lo, t.sd_lo, floor);
    t.stamina_lo = lo;
    t.stamina_floor = floor;
    t.stamina_hi = hi;
    if (limited) {
        const double used_lo = std::max(0.0, std::min(inc_lo, smax - std::min(smax, after_hi)));
        t.capacity_lo = std::max(0.0, t.capacity_lo - inc_hi);
        t.capacity_hi = std::max(t.capacity_lo, t.capacity_hi - used_lo);
    }
}

void StaminaModel::publish(Tracker& t) const {
    const ServerParam& sp = *M_sp;
    Estimate& e = t.out;
    e.known = t.known;
    e.stamina.value = t.stamina;
    widenTo(e.stamina, std::max(0.0, lowerBound(t.stamina_lo, t.sd_lo)),
            std::min(sp.staminaMax(), upperBound(t.stamina_hi, t.sd_hi)));
    e.effort.value = t.effort;
    widenTo(e.effort, t.effort_lo, t.effort_hi);
    // The best guess never leaves what is sure (its recovery: by the sure bounds' count; the
    // rule's bound only caps what is shown).
    t.stamina = e.stamina.value;
    t.effort = e.effort.value;
    t.recovery = std::clamp(t.recovery, t.recovery_lo, std::max(t.recovery_lo, t.recovery_sure));
    // The rule's count of losses takes the bound hi down to the tired line at most (two losses,
    // what the rule asks for); below it only the sure bounds' count does.
    e.recovery.value = t.recovery;
    widenTo(
        e.recovery, t.recovery_lo,
        t.recovery_hi >= t.recovery_sure
            ? t.recovery_hi
            : std::max(t.recovery_hi,
                       std::min(t.recovery_sure, std::max(sp.recoverInit() - 2.0 * sp.recoverDec(),
                                                          t.recovery_lo))));
}

}  // namespace rcsc
