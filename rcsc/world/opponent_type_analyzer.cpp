#include <rcsc/world/opponent_type_analyzer.h>

#include <rcsc/world/movement_step.h>

#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>

namespace rcsc {

namespace {

// The server's own double arithmetic (one multiplication, one addition) and ours on top of it
// stay far inside these; the absolute part covers results that underflow.
constexpr double kRelativeSlack = 1e-12;
constexpr double kAbsoluteSlack = 1e-300;

// Evidence that fits some types but none of the candidates this many times in a row means
// the candidates were wrong: start over.
constexpr int kConflictsToStartOver = 3;

// Collision margins beyond the touching distance. The server pushes overlapping objects
// apart to touching; in the captures every disturbed step had the other object within
// 0.05 m of touching, so these leave room for chains of pushes.
constexpr double kPlayerCollisionMargin = 0.3;
constexpr double kBallCollisionMargin = 0.5;
// A player bouncing off a post is within its speed plus its radius of the post.
constexpr double kPostClearance = 2.0;
constexpr double kBallPostClearance = 3.5;
// The server keeps players within this distance of the pitch lines; a player stopped there
// did not move by its velocity.
constexpr double kFieldClampMargin = 5.0;
constexpr double kFieldClampClearance = 0.1;
// Beyond the referee's clearance radius and the penalty area: room for a collision with a
// player the referee then moved (two body radii plus a player's step).
constexpr double kRefereeMoveClearance = 2.5;
// Velocity components below this square to less than half the smallest subnormal double, so
// a speed computed from them is 0. The captures show velocities decaying exactly, without
// noise, only below 2.1e-162, and never above.
constexpr double kNoiselessSpeed = 1e-163;
// Anything larger is no position or velocity of a real view.
constexpr double kMaxCoordinate = 1e4;

// Lengths are taken with sqrt (hypot is slow); squares of components below 1e-150 underflow,
// which can shorten a length by that much. Every bound built on a length gives this away.
constexpr double kLengthSlack = 1e-9;

double length(const Vector2D& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Powers of ten over the range of doubles, for printError(), built by repeated
// multiplication: each is within 1e-13 of the true power, far inside the tolerance below.
constexpr int kMinPow10 = -320;
constexpr int kMaxPow10 = 305;
using Pow10Table = std::array<double, kMaxPow10 - kMinPow10 + 1>;

constexpr Pow10Table makePow10Table() {
    Pow10Table t{};
    double p = 1.0;
    for (int k = 0; k <= kMaxPow10; ++k) {
        t[static_cast<std::size_t>(k - kMinPow10)] = p;
        p = k < kMaxPow10 ? p * 10.0 : p;
    }
    p = 1.0;
    for (int k = 0; k >= kMinPow10; --k) {
        t[static_cast<std::size_t>(k - kMinPow10)] = p;
        p /= 10.0;
    }
    return t;
}
constexpr Pow10Table kPow10 = makePow10Table();

std::size_t pow10Index(int k) {
    return static_cast<std::size_t>(k - kMinPow10);
}

// For printError(), by the decimal exponent k: 10^k (1 - 1e-12), the least value that counts
// as of exponent k, and 0.5 x 10^(k - 5) widened, the error of a value of exponent k (for the
// k that have a power 10^(k - 5) in the table). Each is the product the bound is defined by,
// made once.
constexpr double kNearPower = 1.0 - 1e-12;
constexpr Pow10Table makeNearPow10Table() {
    Pow10Table t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = kPow10[i] * kNearPower;
    }
    return t;
}
constexpr Pow10Table kNearPow10 = makeNearPow10Table();
constexpr Pow10Table makeHalfUnitTable() {
    Pow10Table t{};
    for (std::size_t i = 5; i < t.size(); ++i) {
        t[i] = 0.5 * kPow10[i - 5] * (1.0 + 1e-9) + kAbsoluteSlack;
    }
    return t;
}
constexpr Pow10Table kHalfUnit = makeHalfUnitTable();

// floor(k log10(2)), exactly for |k| <= 2620 (the multiplier is 2^20 log10(2) rounded up; the
// shift is arithmetic, so a negative product rounds down too).
int floorLog10Pow2(int k) {
    return (k * 315653) >> 20;
}

// Every number of a see_global is printed with 6 significant digits, and so is every value of
// a player_type: a printed p stands for some true value within half a unit of its 6th digit.
// Every test of the analysis is run on intervals built from these bounds (plus a relative
// 1e-12 for the server's own double arithmetic), never on tolerances picked by hand: a type is
// dropped from an opponent's candidates only when no value inside the intervals fits it.
//
// Largest error of a value printed with 6 significant digits (%g): half a unit of the 6th
// digit, 0.5 x 10^(e - 5) for the printed value's decimal exponent e. A value within 1e-12
// below a power of ten counts as that power (a larger, safe bound; no 6-digit decimal lies
// that close below one), which also absorbs the table's rounding. Below 1e-300 the bound is
// 1e-300, which also covers results the server computed in the subnormal range.
double printError(double v) {
    const double a = std::fabs(v);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &a, sizeof(bits));
    // The bits of a non-negative double are in the order of its values (NaN above infinity):
    // one unsigned comparison tells whether a lies in [1e-300, 1e300).
    constexpr std::uint64_t kLowBits = 0x01a56e1fc2f8f359;   // 1e-300
    constexpr std::uint64_t kHighBits = 0x7e37e43c8800759c;  // 1e300
    if (bits - kLowBits >= kHighBits - kLowBits) {
        if (a == 0.0) {
            return kAbsoluteSlack;
        }
        if (!(a < 1e300)) {
            return std::numeric_limits<double>::infinity();
        }
        return 1e-300 + kAbsoluteSlack;
    }
    // e is the largest j with 10^j (1 - 1e-12) <= a, by the table. For a in [2^k, 2^(k+1)),
    // floor(log10(a)) is e0 = floor(k log10(2)) or e0 + 1, and e is floor(log10(a)) or one
    // more (when a lies within 1e-12 below the next power): so e0 <= e <= e0 + 2, and the two
    // thresholds above e0 tell which.
    const int e0 = floorLog10Pow2(static_cast<int>(bits >> 52) - 1023);
    const int e =
        e0 + (a >= kNearPow10[pow10Index(e0 + 1)]) + (a >= kNearPow10[pow10Index(e0 + 2)]);
    return kHalfUnit[pow10Index(e)];
}

Vector2D printErrors(const Vector2D& v) {
    return Vector2D(printError(v.x), printError(v.y));
}

using Interval = OpponentTypeAnalyzer::Interval;

Interval around(double v, double error) {
    return {v - error, v + error};
}

// The printed difference after - before of one coordinate, widened by both printing errors
// and by the rounding of the server's addition and of our subtraction.
Interval differenceInterval(double before, double before_error, double after, double after_error) {
    const double d = after - before;
    const double e = before_error + after_error + 4.5e-16 * (std::fabs(before) + std::fabs(after));
    return {d - e, d + e};
}

// The factors f > 0 with f x = u for some x in `x` and u in `u`: an interval, widened for the
// rounding of the divisions; empty (lo > hi) when there is none.
Interval factorRange(const Interval& x, const Interval& u) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr Interval kNone{1.0, 0.0};
    Interval f;
    if (x.lo > 0.0) {
        if (!(u.hi > 0.0)) {
            return kNone;
        }
        f = {std::max(0.0, u.lo) / x.hi, u.hi / x.lo};
    } else if (x.hi < 0.0) {
        if (!(u.lo < 0.0)) {
            return kNone;
        }
        f = {std::max(0.0, -u.hi) / -x.lo, -u.lo / -x.hi};
    } else if (u.lo <= 0.0 && u.hi >= 0.0) {
        return {0.0, kInf};
    } else if (u.lo > 0.0) {
        if (!(x.hi > 0.0)) {
            return kNone;
        }
        f = {u.lo / x.hi, kInf};
    } else {
        if (!(x.lo < 0.0)) {
            return kNone;
        }
        f = {u.hi / x.lo, kInf};
    }
    return {f.lo * (1.0 - kRelativeSlack), f.hi * (1.0 + kRelativeSlack)};
}

Interval intersect(const Interval& a, const Interval& b) {
    return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
}

bool overlaps(const Interval& a, double lo, double hi) {
    return a.lo <= a.hi && lo <= a.hi && a.lo <= hi;
}

// A printed parameter widened upwards / downwards by its printing error.
double upper(double v) {
    return v + printError(v);
}
double lower(double v) {
    return v - printError(v);
}

// One object's step between two views, from their printed numbers: the decays that fit
// velocity = decay x displacement on both axes, the displacement, and the printing error of
// the displacement as a length.
struct Displacement {
    Interval decay;
    Vector2D disp;
    double disp_error = 0.0;
};

Displacement measureDisplacement(const Vector2D& pos_before, const Vector2D& pos_before_err,
                                 const Vector2D& pos_after, const Vector2D& pos_after_err,
                                 const Vector2D& vel_after, const Vector2D& vel_after_err) {
    const Interval dx =
        differenceInterval(pos_before.x, pos_before_err.x, pos_after.x, pos_after_err.x);
    const Interval dy =
        differenceInterval(pos_before.y, pos_before_err.y, pos_after.y, pos_after_err.y);
    Displacement d;
    d.decay = intersect(factorRange(dx, around(vel_after.x, vel_after_err.x)),
                        factorRange(dy, around(vel_after.y, vel_after_err.y)));
    d.disp = pos_after - pos_before;
    d.disp_error = length(Vector2D(dx.hi - dx.lo, dy.hi - dy.lo)) * 0.5 + kLengthSlack;
    return d;
}

// The smallest change of velocity, from `vel_before`, that can have produced the
// displacement `disp` when noise of length up to `rand` times the new velocity is added:
// the velocities w with |disp - w| <= rand |w| form the disc of centre disp / (1 - rand^2)
// and radius rand |disp| / (1 - rand^2). The result is lowered by what the printing errors
// `disp_error` (of the displacement, as a length) and `vel_error` can change it: at most
// disp_error / (1 - rand) and vel_error.
double minimumAcceleration(const Vector2D& disp, double disp_error, const Vector2D& vel_before,
                           double vel_error, double rand) {
    const double k = 1.0 / (1.0 - rand * rand);
    const Vector2D centre = disp * k;
    const double radius = rand * length(disp) * k;
    const double a = length(vel_before - centre) - radius;
    const double error = disp_error / (1.0 - rand) + vel_error;
    return a - error - kRelativeSlack * (length(vel_before) + length(centre) + radius) -
           kLengthSlack;
}

// The modes in which objects move while the clock stands still.
bool isFrozenMoving(GameMode::Type type) {
    return GameMode::movesObjects(type) && GameMode(type, NEUTRAL).isFrozenMode();
}

// Finite and within kMaxCoordinate: NaN and infinities fail the comparison.
bool isUsableVector(const Vector2D& v) {
    return std::fabs(v.x) < kMaxCoordinate && std::fabs(v.y) < kMaxCoordinate;
}

// How many players have, or were given, each type id.
struct TypeTally {
    std::array<int, OpponentTypeAnalyzer::kMaxTypes> count{};

    // Ids outside 0 .. kMaxTypes - 1 (unknown ones among them) are not counted.
    void add(int type) {
        if (type >= 0 && type < OpponentTypeAnalyzer::kMaxTypes) {
            ++count[static_cast<std::size_t>(type)];
        }
    }

    // The ids below `type_count` counted pt_max times or more; type 0 is exempt when
    // `default_exempt` (allow_mult_default_type).
    std::bitset<OpponentTypeAnalyzer::kMaxTypes> atLimit(int type_count, int pt_max,
                                                         bool default_exempt) const {
        std::bitset<OpponentTypeAnalyzer::kMaxTypes> out;
        for (int id = 0; id < type_count; ++id) {
            const bool exempt = id == Hetero_Default && default_exempt;
            if (count[static_cast<std::size_t>(id)] >= pt_max && !exempt) {
                out.set(static_cast<std::size_t>(id));
            }
        }
        return out;
    }
};

}  // namespace

OpponentTypeAnalyzer::OpponentTypeAnalyzer() {
    for (std::size_t slot = 0; slot < M_x_order.size(); ++slot) {
        M_x_order[slot] = static_cast<std::uint8_t>(slot);
    }
    reset();
}

void OpponentTypeAnalyzer::reset() {
    M_opponents.fill(Opponent{});
    M_subs.fill(SubRecord{});
    M_sub_count = 0;
    M_notice_seq = 0;
    M_seen_before_kick_off = false;
    M_kicked_off = false;
    M_views.fill(View{});
    M_view_count = 0;
    M_type_count = -1;  // forces the rebuild
    refreshTypes();
}

void OpponentTypeAnalyzer::setParametersReceived(bool server_param, bool player_param) {
    if (server_param != M_server_param_received || player_param != M_player_param_received) {
        M_server_param_received = server_param;
        M_player_param_received = player_param;
        M_type_count = -1;  // the limits are read again at the next view
    }
}

bool OpponentTypeAnalyzer::refreshTypes() {
    const PlayerParam& pp = PlayerParam::i();
    const std::map<int, PlayerType>& types = PlayerTypeSet::i().playerTypeMap();
    const int count = pp.playerTypes();
    if (count == M_type_count && types.size() == M_type_map_size) {
        return false;
    }
    M_type_count = count;
    M_type_map_size = types.size();
    M_types_ready = false;
    M_all_types.reset();
    M_unusable_types.reset();
    M_decay_index_size = 0;
    M_limits.fill(TypeLimits{});
    if (count < 1 || count > kMaxTypes || !M_server_param_received) {
        return true;
    }
    readServerLimits();
    readTypeLimits();
    return true;
}

void OpponentTypeAnalyzer::readServerLimits() {
    const PlayerParam& pp = PlayerParam::i();
    const ServerParam& sp = ServerParam::i();
    double rand = upper(sp.playerRand());
    if (sp.teamActuatorNoise()) {
        rand *= std::max(upper(sp.prandFactorL()), upper(sp.prandFactorR()));
    }
    M_player_rand_hi = rand;
    M_ball_rand_hi = upper(sp.ballRand());
    M_ball_decay_lo = lower(sp.ballDecay());
    M_ball_decay_hi = upper(sp.ballDecay());
    M_ball_size = upper(sp.ballSize());
    M_ball_speed_max = upper(sp.ballSpeedMax());
    M_clear_radius = upper(sp.offsideKickMargin()) + kRefereeMoveClearance;
    M_goal_half_width = sp.goalWidth() * 0.5;
    M_wind = !sp.windNone() && (sp.windForce() != 0.0 || sp.windRandom());
    // Without the player parameters the tallies of the server's rules are unknown: a pt_max
    // of 0 applies none of them.
    M_pt_max = M_player_param_received ? pp.ptMax() : 0;
    M_default_exempt = pp.allowMultDefaultType();
}

void OpponentTypeAnalyzer::readTypeLimits() {
    const std::map<int, PlayerType>& types = PlayerTypeSet::i().playerTypeMap();
    const ServerParam& sp = ServerParam::i();
    const double power_hi = std::fabs(upper(sp.maxDashPower()));
    const double rate_hi =
        std::max({1.0, std::fabs(upper(sp.sideDashRate())), std::fabs(upper(sp.backDashRate()))});
    const double accel_cap_hi = upper(sp.playerAccelMax());

    double decay_min = 1.0;
    double decay_max = 0.0;
    bool all_usable = true;
    M_max_player_size = 0.0;
    M_types_missing = false;
    for (int id = 0; id < M_type_count; ++id) {
        const auto found = types.find(id);
        if (found == types.end()) {
            M_types_missing = true;  // no candidate
            continue;
        }
        const PlayerType& t = found->second;
        TypeLimits& lim = M_limits[id];
        lim.decay_lo = lower(t.playerDecay());
        lim.decay_hi = upper(t.playerDecay());
        lim.speed_max_lo = lower(t.playerSpeedMax());
        lim.speed_max_hi = upper(t.playerSpeedMax());
        lim.accel_max_hi = std::min(accel_cap_hi, power_hi * std::fabs(upper(t.dashPowerRate())) *
                                                      std::fabs(upper(t.effortMax())) * rate_hi);
        lim.kickable_area_hi = upper(t.playerSize()) + upper(t.kickableMargin()) + M_ball_size;
        lim.usable = lim.decay_lo > 0.0 && lim.decay_hi < 1.0 && std::isfinite(lim.accel_max_hi) &&
                     std::isfinite(lim.kickable_area_hi);
        M_max_player_size = std::max(M_max_player_size, std::fabs(upper(t.playerSize())));
        if (lim.usable) {
            decay_min = std::min(decay_min, lim.decay_lo);
            decay_max = std::max(decay_max, lim.decay_hi);
        } else {
            all_usable = false;
        }
        M_all_types.set(static_cast<std::size_t>(id));
    }
    M_lost_view_safe = all_usable && decay_max * decay_max < decay_min * (1.0 - 1e-9);
    M_types_ready = std::isfinite(M_max_player_size) && std::isfinite(M_clear_radius);
    indexDecays();
}

void OpponentTypeAnalyzer::indexDecays() {
    M_decay_index_size = 0;
    M_usable_bounds = UsableBounds{};
    for (int id = 0; id < M_type_count; ++id) {
        const TypeLimits& lim = M_limits[static_cast<std::size_t>(id)];
        if (!M_all_types.test(static_cast<std::size_t>(id))) {
            continue;
        }
        if (!lim.usable) {
            M_unusable_types.set(static_cast<std::size_t>(id));
            continue;
        }
        M_decay_index[M_decay_index_size++] = DecayEntry{lim, lim.decay_lo, id};
        UsableBounds& b = M_usable_bounds;
        b.decay_lo_max = std::max(b.decay_lo_max, lim.decay_lo);
        b.speed_max_hi_min = std::min(b.speed_max_hi_min, lim.speed_max_hi);
        b.speed_max_lo_max = std::max(b.speed_max_lo_max, lim.speed_max_lo);
        b.accel_max_hi_min = std::min(b.accel_max_hi_min, lim.accel_max_hi);
    }
    const auto begin = M_decay_index.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(M_decay_index_size);
    std::sort(begin, end, [](const DecayEntry& a, const DecayEntry& b) {
        return a.lim.decay_hi < b.lim.decay_hi;
    });
    for (std::size_t k = M_decay_index_size; k-- > 1;) {
        M_decay_index[k - 1].min_decay_lo =
            std::min(M_decay_index[k - 1].min_decay_lo, M_decay_index[k].min_decay_lo);
    }
}

void OpponentTypeAnalyzer::restartAll() {
    for (Opponent& o : M_opponents) {
        if (o.changed) {
            forgetEvidence(o, M_all_types, false);
            o.r2_view = -1;
        }
    }
}

void OpponentTypeAnalyzer::handleTypeChanged(int unum, const GameTime& time) {
    if (unum < 1 || unum > MAX_PLAYER) {
        return;
    }
    Opponent& o = M_opponents[static_cast<std::size_t>(unum - 1)];
    beginChange(o, time.cycle() > 0);
    if (o.after_kick_off && M_sub_count < kMaxSubRecords) {
        M_subs[static_cast<std::size_t>(M_sub_count)] = SubRecord{o.notice_seq, Hetero_Unknown};
        o.sub_record = M_sub_count++;
    }
    forgetEvidence(o, M_all_types, false);
}

int OpponentTypeAnalyzer::typeOf(int unum) const {
    if (unum < 1 || unum > MAX_PLAYER) {
        return Hetero_Unknown;
    }
    const Opponent& o = M_opponents[static_cast<std::size_t>(unum - 1)];
    if (o.changed) {
        return o.identified;
    }
    return isDefaultConfirmed(o) ? Hetero_Default : Hetero_Unknown;
}

OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::candidatesOf(int unum) const {
    if (unum < 1 || unum > MAX_PLAYER) {
        return M_all_types;
    }
    const Opponent& o = M_opponents[static_cast<std::size_t>(unum - 1)];
    const int id = typeOf(unum);
    if (id >= 0 && id < kMaxTypes) {
        return TypeMask().set(static_cast<std::size_t>(id));
    }
    return (o.changed ? o.candidates : o.default_evidence) & M_all_types;
}

int OpponentTypeAnalyzer::likelyTypeOf(int unum) const {
    if (unum < 1 || unum > MAX_PLAYER) {
        return Hetero_Unknown;
    }
    const Opponent& o = M_opponents[static_cast<std::size_t>(unum - 1)];
    return o.changed ? o.identified : Hetero_Default;
}

// The server's rule gives an opponent without a notice the default type, but its notice may
// have been lost: the default type is named only when the movement left it alone, as any
// identified type.
bool OpponentTypeAnalyzer::isDefaultConfirmed(const Opponent& opponent) const {
    static constexpr TypeMask kDefaultOnly{1ULL << Hetero_Default};
    return opponent.default_evidence == kDefaultOnly && isPinnedBeyondMissingTypes(opponent);
}

void OpponentTypeAnalyzer::update(const Snapshot& snapshot) {
    const View& last = M_views[M_cur_view];
    if (last.valid && snapshot.time.cycle() < last.cycle) {
        return;
    }
    if (refreshTypes()) {
        restartAll();
    }
    if (isCopyOfCurrent(snapshot)) {
        return;
    }
    // The new view takes the place of the one before the last.
    M_cur_view ^= 1;
    View& cur = M_views[M_cur_view];
    const View& prev = M_views[M_cur_view ^ 1];
    readView(snapshot, cur);
    ++M_view_count;

    if (cur.cycle == 0 && cur.mode == GameMode::BeforeKickOff) {
        noteBeforeKickOff(cur);
    }
    if (!M_kicked_off && cur.cycle > 0) {
        noteKickOff();
    }
    if (!M_types_ready) {
        return;
    }

    markCrowdedOpponents(cur);
    const Step step = classifyStep(prev, cur);
    for (int i = 0; i < MAX_PLAYER; ++i) {
        analyzeOpponent(i, step, prev, cur);
    }
    applyStructure(cur);
}

// A view the network delivered twice shows the same cycle, mode and numbers as the one
// before it. It is no step of the server: taken as the repeated step of a frozen clock, its
// zero displacement beside a velocity near the printing error of the position fits only the
// larger decays. A real repeat in which nothing moved equals its view too, and shows nothing
// either. Views before kick-off, where nobody moves, are always taken: their count matters.
bool OpponentTypeAnalyzer::isCopyOfCurrent(const Snapshot& snapshot) const {
    const View& cur = M_views[M_cur_view];
    if (!cur.valid || snapshot.time.cycle() != cur.cycle || snapshot.mode.type() != cur.mode ||
        snapshot.mode.side() != cur.mode_side || !GameMode::movesObjects(cur.mode)) {
        return false;
    }
    const bool ball_ok = isUsableVector(snapshot.ball_pos) && isUsableVector(snapshot.ball_vel);
    if (ball_ok != cur.ball_ok ||
        (ball_ok && (snapshot.ball_pos != cur.ball_pos || snapshot.ball_vel != cur.ball_vel))) {
        return false;
    }
    const auto same = [](const SeenPlayer* seen, const Body& body) {
        if (seen == nullptr || !isUsableVector(seen->pos) || !isUsableVector(seen->vel)) {
            return !body.present;
        }
        return body.present && seen->pos == body.pos && seen->vel == body.vel &&
               seen->goalie == body.goalie && seen->kicking == body.kicking &&
               seen->tackling == body.tackling && seen->fouled == body.fouled;
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PLAYER); ++i) {
        if (!same(snapshot.teammates[i], cur.teammates[i]) ||
            !same(snapshot.opponents[i], cur.opponents[i])) {
            return false;
        }
    }
    return true;
}

void OpponentTypeAnalyzer::readView(const Snapshot& snapshot, View& view) const {
    view.valid = true;
    view.cycle = snapshot.time.cycle();
    view.mode = snapshot.mode.type();
    view.mode_side = snapshot.mode.side();
    view.mode_known = snapshot.mode_known;
    view.opponent_side = snapshot.opponent_side;
    // Without usable ball numbers no step can be shown clear of the ball.
    view.ball_ok = isUsableVector(snapshot.ball_pos) && isUsableVector(snapshot.ball_vel);
    view.ball_pos = view.ball_ok ? snapshot.ball_pos : Vector2D();
    view.ball_vel = view.ball_ok ? snapshot.ball_vel : Vector2D();
    view.kickers = 0;
    view.tackle_seen = false;
    // Every member of a body in the view is written: the slot held a view two steps old.
    const auto copy = [&view](const SeenPlayer* seen, Body& body, bool with_errors) {
        if (seen == nullptr || !isUsableVector(seen->pos) || !isUsableVector(seen->vel)) {
            body = Body{};
            return;
        }
        view.kickers += seen->kicking ? 1 : 0;
        view.tackle_seen = view.tackle_seen || seen->tackling;
        body.present = true;
        body.goalie = seen->goalie;
        body.kicking = seen->kicking;
        body.tackling = seen->tackling;
        body.fouled = seen->fouled;
        body.pos = seen->pos;
        body.vel = seen->vel;
        body.pos_err = with_errors ? printErrors(body.pos) : Vector2D();
        body.vel_err = with_errors ? printErrors(body.vel) : Vector2D();
        body.crowded = false;
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PLAYER); ++i) {
        copy(snapshot.teammates[i], view.teammates[i], false);
        copy(snapshot.opponents[i], view.opponents[i], true);
    }
}

// A before_kick_off view at cycle 0: the changes announced so far come before the server's
// count of the types at the first kick-off, and the opponents in the view are on the field
// for it.
void OpponentTypeAnalyzer::noteBeforeKickOff(const View& cur) {
    M_seen_before_kick_off = true;
    for (std::size_t i = 0; i < M_opponents.size(); ++i) {
        Opponent& o = M_opponents[i];
        if (o.changed) {
            o.confirmed_pre_kick_off = true;
        }
        if (cur.opponents[i].present) {
            o.seen_before_kick_off = true;
        }
    }
}

// The server types the players at the first kick-off (a player that got no notice was given
// type 0 then) and counts the types it handed out, only if allow_mult_default_type is off and
// there is some half to play. What it counted is known only for what we saw before the
// kick-off: type 0 for an opponent seen then without a notice, and the type of a change
// announced before a before_kick_off view at cycle 0, if the opponent keeps it.
void OpponentTypeAnalyzer::noteKickOff() {
    M_kicked_off = true;
    const PlayerParam& pp = PlayerParam::i();
    const ServerParam& sp = ServerParam::i();
    const bool typing =
        !pp.allowMultDefaultType() && (sp.nrNormalHalfs() > 0 || sp.nrExtraHalfs() > 0);
    if (!typing || !M_seen_before_kick_off) {
        return;
    }
    for (Opponent& o : M_opponents) {
        if (!o.changed) {
            if (o.seen_before_kick_off) {
                o.typed_default = true;
                o.recount_type = Hetero_Default;
            }
        } else if (o.confirmed_pre_kick_off) {
            o.recount_period = true;
            o.recount_type = o.identified;
        }
    }
}

// A gap in the views (the cycle jumping by more than one) breaks every relation across it.
OpponentTypeAnalyzer::Step OpponentTypeAnalyzer::classifyStep(const View& prev,
                                                              const View& cur) const {
    Step s;
    if (!prev.valid || !cur.valid) {
        return s;
    }
    // Not prev.cycle + 1: a view stamped with the largest long would overflow it.
    s.one_step = prev.cycle < cur.cycle && cur.cycle - 1 == prev.cycle;
    // A clock standing in a mode not known may stand before kick-off, where nothing moves.
    s.repeated = cur.cycle == prev.cycle && cur.mode_known && isFrozenMoving(cur.mode);
    s.moving = (s.one_step || s.repeated) && movesObjects(prev) && movesObjects(cur);
    s.referee_free = s.one_step && prev.mode_known && cur.mode_known &&
                     prev.mode == GameMode::PlayOn && cur.mode == GameMode::PlayOn;
    // The repeated views of a frozen clock hide a lost view; their steps count only where a
    // lost view would show (see M_lost_view_safe).
    s.refereed = s.moving && !s.referee_free && (s.one_step || M_lost_view_safe);
    if (s.refereed) {
        s.referee = refereeReaches(prev, cur);
    }
    s.kickers = cur.kickers;
    s.tackle_seen = cur.tackle_seen;
    s.ball_kicked =
        s.referee_free && s.kickers == 1 && !s.tackle_seen && !M_wind && ballWasKicked(prev, cur);
    return s;
}

// Whether some other player is within two body radii + 0.3 m of each opponent, for
// isClearOfCollisions(): the players swept in order of x, each against those that follow it
// while the difference in x is below the reach (a difference beyond it squares beyond the
// reach's square, and so does every later one), instead of each opponent against every
// player. The order of the last view is sorted again: players move little in a step.
void OpponentTypeAnalyzer::markCrowdedOpponents(View& view) {
    const double reach = 2.0 * M_max_player_size + kPlayerCollisionMargin;
    const double reach2 = reach * reach;
    constexpr std::size_t kSlots = 2 * MAX_PLAYER;  // teammates, then opponents
    const auto body = [&view](std::size_t slot) -> Body& {
        return slot < MAX_PLAYER ? view.teammates[slot] : view.opponents[slot - MAX_PLAYER];
    };
    std::array<double, kSlots> x;
    std::array<double, kSlots> y;
    std::size_t present = 0;
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
        const Body& b = body(slot);
        x[slot] = b.present ? b.pos.x : std::numeric_limits<double>::infinity();
        y[slot] = b.pos.y;
        present += b.present;
    }
    for (std::size_t k = 1; k < kSlots; ++k) {
        const std::uint8_t slot = M_x_order[k];
        std::size_t m = k;
        for (; m > 0 && x[slot] < x[M_x_order[m - 1]]; --m) {
            M_x_order[m] = M_x_order[m - 1];
        }
        M_x_order[m] = slot;
    }
    std::array<bool, kSlots> crowded{};
    for (std::size_t a = 0; a < present; ++a) {
        const std::size_t i = M_x_order[a];
        for (std::size_t b = a + 1; b < present && x[M_x_order[b]] - x[i] < reach; ++b) {
            const std::size_t j = M_x_order[b];
            // The square of a difference is the same either way round.
            const double dx = x[j] - x[i];
            const double dy = y[j] - y[i];
            if (dx * dx + dy * dy < reach2) {
                crowded[i] = true;
                crowded[j] = true;
            }
        }
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(MAX_PLAYER); ++i) {
        view.opponents[i].crowded = crowded[MAX_PLAYER + i];
    }
}

bool OpponentTypeAnalyzer::hasPlayerWithin(const View& view, const Vector2D& pos, double reach) {
    const double reach2 = reach * reach;
    const auto near_any = [&](const std::array<Body, MAX_PLAYER>& team) {
        for (const Body& b : team) {
            if (b.present && (b.pos - pos).r2() < reach2) {
                return true;
            }
        }
        return false;
    };
    return near_any(view.teammates) || near_any(view.opponents);
}

// The nearest post is the one on the point's side of both axes.
bool OpponentTypeAnalyzer::isNearPost(const Vector2D& pos, double clearance) const {
    const Vector2D to_post(std::fabs(pos.x) - ServerParam::PITCH_LENGTH * 0.5,
                           std::fabs(pos.y) - std::fabs(M_goal_half_width));
    return to_post.r2() < clearance * clearance;
}

// A collision pushes players apart and reverses their velocities: no other player may be
// within two body radii + 0.3 m, nor the ball within a body radius + ball radius + 0.5 m. The
// player must also be more than 2 m from a goal post and 0.1 m inside the lines at which the
// server stops players (5 m outside the pitch).
bool OpponentTypeAnalyzer::isClearOfCollisions(const View& view, int opponent_index) const {
    const Body& me = view.opponents[static_cast<std::size_t>(opponent_index)];
    if (!view.ball_ok) {
        return false;
    }
    if (me.crowded) {
        return false;
    }
    const double ball_reach = M_max_player_size + M_ball_size + kBallCollisionMargin;
    if ((view.ball_pos - me.pos).r2() < ball_reach * ball_reach ||
        isNearPost(me.pos, kPostClearance)) {
        return false;
    }
    const double clamp_x = ServerParam::PITCH_LENGTH * 0.5 + kFieldClampMargin;
    const double clamp_y = ServerParam::PITCH_WIDTH * 0.5 + kFieldClampMargin;
    return std::fabs(me.pos.x) < clamp_x - kFieldClampClearance &&
           std::fabs(me.pos.y) < clamp_y - kFieldClampClearance;
}

// In a set play the referee moves players only near the ball (offside_kick_margin) and out of
// the penalty areas, so a player far from both in both views moved by itself; a goalie may
// move itself after a catch, so goalies are never clear.
// Outside play_on the referee puts players back in three ways, and only those: players of
// the side a set play (or a goal, an offence) is against, within the clear distance of the
// ball, onto that circle with their velocity zeroed; at a goal kick, the other side's players
// in the kicker's penalty area onto its edge; at a kick-off, anyone on the wrong side of the
// half line back to it. Players beyond the pitch's margin are pulled in anywhere (a test of
// isClearOfCollisions). A step is clear of them when the player was beyond the reach of each
// of them, in both views and under both views' modes; goalies, who may move themselves after
// a catch, never are.
bool OpponentTypeAnalyzer::isClearOfRefereeMoves(const Step& step, const View& prev,
                                                 const View& cur, int opponent_index) const {
    const Body& b0 = prev.opponents[static_cast<std::size_t>(opponent_index)];
    const Body& b1 = cur.opponents[static_cast<std::size_t>(opponent_index)];
    if (b0.goalie || b1.goalie || !prev.ball_ok || !cur.ball_ok) {
        return false;
    }
    const RefereeReaches& r = step.referee;
    for (std::size_t k = 0; k < r.reach.size(); ++k) {
        const RefereeReach& reach = r.reach[k];
        const Vector2D& ball = *r.ball[k];
        if (reach.covers(ball, b0.pos) || reach.covers(ball, b1.pos)) {
            return false;
        }
    }
    return true;
}

// Under both views' modes, each with its own view's ball, for the opponents' side. In a mode
// not known, the referee may have acted as in any set play: near the ball for either side, in
// the penalty areas (a goal kick), near the halfway line (a kick-off).
OpponentTypeAnalyzer::RefereeReaches OpponentTypeAnalyzer::refereeReaches(const View& prev,
                                                                          const View& cur) const {
    RefereeReaches r;
    std::size_t k = 0;
    for (const View* v : {&prev, &cur}) {
        r.reach[k] = RefereeReach(GameMode(v->mode, v->mode_side), v->mode_known, cur.opponent_side,
                                  M_clear_radius, M_max_player_size);
        r.ball[k] = &v->ball_pos;
        ++k;
    }
    return r;
}

// Whether objects move in the step that leads to `view`. In a mode not known: in every step
// the server counts on its clock, but where a penalty shoot-out may be on (after normal and
// extra time), in which the referee places the players anywhere; and never at cycle 0.
bool OpponentTypeAnalyzer::movesObjects(const View& view) const {
    if (view.mode_known) {
        return GameMode::movesObjects(view.mode);
    }
    const ServerParam& sp = ServerParam::i();
    if (view.cycle <= 0) {
        return false;
    }
    if (!sp.penaltyShootOuts() || sp.actualHalfTime() <= 0) {
        return true;
    }
    const long regular =
        static_cast<long>(sp.actualHalfTime()) * sp.nrNormalHalfs() +
        static_cast<long>(std::max(sp.actualExtraHalfTime(), 0)) * sp.nrExtraHalfs();
    return view.cycle <= regular;
}

// Whether the ball was provably kicked in a play_on step: its own motion was free (its
// velocity is ball_decay times its displacement, it is not near a post and no player is close
// to it), and yet it changed by more than the ball's noise allows.
bool OpponentTypeAnalyzer::ballWasKicked(const View& prev, const View& cur) const {
    if (!prev.ball_ok || !cur.ball_ok) {
        return false;
    }
    const Displacement d =
        measureDisplacement(prev.ball_pos, printErrors(prev.ball_pos), cur.ball_pos,
                            printErrors(cur.ball_pos), cur.ball_vel, printErrors(cur.ball_vel));
    if (!overlaps(d.decay, M_ball_decay_lo, M_ball_decay_hi)) {
        return false;
    }
    if (isNearPost(prev.ball_pos, kBallPostClearance) ||
        isNearPost(cur.ball_pos, kBallPostClearance)) {
        return false;
    }
    // Nobody close enough to have collided with it.
    const double reach = M_max_player_size + M_ball_size + kPlayerCollisionMargin;
    if (hasPlayerWithin(cur, cur.ball_pos, reach)) {
        return false;
    }
    // The speed cap only shortens a change of velocity if the old velocity was inside it.
    const Vector2D vel_error = printErrors(prev.ball_vel);
    if (length(prev.ball_vel) + length(vel_error) + kLengthSlack > M_ball_speed_max) {
        return false;
    }
    if (!(M_ball_rand_hi < 1.0)) {
        return false;
    }
    return minimumAcceleration(d.disp, d.disp_error, prev.ball_vel, length(vel_error),
                               M_ball_rand_hi) > 1e-9;
}

// Which steps are evidence of what. The displacement (displacementEvidence) relates the two
// views only when nothing but the player's own motion moved it: the views are one simulation
// step apart, both in play_on (where the referee moves nobody) or both in the same set play
// and clear of the referee's moves, no tackle or foul flag, and clear of collisions. The free
// decay of the velocity (freeDecayEvidence) holds in every mode in which objects move (not
// before kick-off, not at time over, not in the penalty shoot-out), with the same collision
// checks; two consecutive steps of one change must both fit, since a dash of negligible power
// could bend one. The repeated cycles of a frozen clock count for it only when the decays of
// the type set are such that a lost view (two steps, decay squared) cannot fit any type.
void OpponentTypeAnalyzer::analyzeOpponent(int index, const Step& step, const View& prev,
                                           const View& cur) {
    Opponent& o = M_opponents[static_cast<std::size_t>(index)];
    const Body& b0 = prev.opponents[static_cast<std::size_t>(index)];
    const Body& b1 = cur.opponents[static_cast<std::size_t>(index)];
    if (!prev.valid || !b0.present || !b1.present) {
        o.r2_view = -1;
        return;
    }
    const bool flagged = b0.tackling || b0.fouled || b1.tackling || b1.fouled;
    const bool decay_step =
        step.moving &&
        (M_lost_view_safe || (step.one_step && (!prev.mode_known || !isFrozenMoving(prev.mode))));
    // The dearest test, of the referee's reach, last.
    const bool clear = !flagged && (step.referee_free || step.refereed || decay_step) &&
                       isClearOfCollisions(cur, index);
    const bool displacement_clear =
        clear &&
        (step.referee_free || (step.refereed && isClearOfRefereeMoves(step, prev, cur, index)));
    const bool decay_clear = clear && decay_step;

    // An opponent without a notice is of the default type, unless the notice was lost: its
    // movement is checked against that type all the same.
    // `decay`: the decay the evidence pins, when it is evidence of the decay.
    const auto take = [&](const TypeMask& evidence, const Interval* decay) {
        // None fits: the step was disturbed in a way the checks missed. All fit: nothing
        // learnt.
        if (evidence.none() || (evidence & M_all_types) == M_all_types) {
            return;
        }
        const bool fitted =
            o.changed ? applyEvidence(o, evidence) : checkDefaultType(o, evidence, cur);
        if (fitted && decay) {
            o.decay_lo = std::max(o.decay_lo, decay->lo);
            o.decay_hi = std::min(o.decay_hi, decay->hi);
        }
    };

    Interval decay;
    if (displacement_clear) {
        const TypeMask mask = displacementEvidence(b0, b1, settledType(o), decay);
        take(mask, &decay);
    }
    if (decay_clear) {
        const TypeMask mask = freeDecayEvidence(b0, b1, decay);
        if (mask.any()) {
            if (o.r2_view == M_view_count - 1) {
                take(mask & o.r2_mask, &decay);
            }
            o.r2_mask = mask;
            o.r2_view = M_view_count;
        } else {
            o.r2_view = -1;
        }
    } else {
        o.r2_view = -1;
    }
    if (step.ball_kicked && b1.kicking && !flagged) {
        take(kickEvidence(b0, prev), nullptr);
    }
}

// The types whose limits `fits` accepts, and every type the relations do not apply to.
template <typename Fits>
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::typesThatFit(Fits fits) const {
    TypeMask out;
    for (int id = 0; id < M_type_count; ++id) {
        const TypeLimits& lim = M_limits[static_cast<std::size_t>(id)];
        if (M_all_types.test(static_cast<std::size_t>(id)) && (!lim.usable || fits(lim))) {
            out.set(static_cast<std::size_t>(id));
        }
    }
    return out;
}

// typesThatFit() for relations that hold only for the types whose decay range meets `decay`
// (`fits` tells the rest): the index of the decays (indexDecays()) leaves out the types whose
// ranges lie wholly below `decay` by one search, and those wholly above it by the smallest
// decay_lo of the rest.
template <typename Fits>
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::typesWithDecayIn(const Interval& decay,
                                                                      Fits fits) const {
    TypeMask out = M_unusable_types;
    if (!(decay.lo <= decay.hi)) {
        return out;
    }
    const auto begin = M_decay_index.begin();
    const auto end = begin + static_cast<std::ptrdiff_t>(M_decay_index_size);
    auto it = std::lower_bound(begin, end, decay.lo,
                               [](const DecayEntry& e, double lo) { return e.lim.decay_hi < lo; });
    for (; it != end && it->min_decay_lo <= decay.hi; ++it) {
        const TypeLimits& lim = it->lim;
        if (lim.decay_lo <= decay.hi && fits(lim)) {
            out.set(static_cast<std::size_t>(it->id));
        }
    }
    return out;
}

// typesWithDecayIn() for an opponent whose types are down to `focus` alone (Hetero_Unknown:
// none): what take() makes of the evidence then depends only on whether it holds every type,
// none, or `focus`, so the other types need no test. Every type (when each fits), `focus`
// alone (when it fits and some other type does not), or else the whole evidence.
// `fits_every()` true says that every usable type fits; false leaves it to the types one by
// one.
template <typename Fits, typename FitsEvery>
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::focusedEvidence(const Interval& decay,
                                                                     int focus, Fits fits,
                                                                     FitsEvery fits_every) const {
    if (focus < 0 || focus >= M_type_count || !M_all_types.test(static_cast<std::size_t>(focus)) ||
        M_decay_index_size == 0) {
        return typesWithDecayIn(decay, fits);
    }
    const bool meets_every_decay = decay.lo <= decay.hi &&
                                   decay.lo <= M_decay_index[0].lim.decay_hi &&
                                   M_usable_bounds.decay_lo_max <= decay.hi;
    if (meets_every_decay) {
        bool every = fits_every();
        if (!every) {
            const auto begin = M_decay_index.begin();
            const auto end = begin + static_cast<std::ptrdiff_t>(M_decay_index_size);
            every = std::all_of(begin, end, [&](const DecayEntry& e) { return fits(e.lim); });
        }
        if (every) {
            return M_all_types;
        }
    }
    const TypeLimits& lim = M_limits[static_cast<std::size_t>(focus)];
    if (!lim.usable || (decay.lo <= decay.hi && decay.lo <= lim.decay_hi &&
                        lim.decay_lo <= decay.hi && fits(lim))) {
        return TypeMask().set(static_cast<std::size_t>(focus));
    }
    return typesWithDecayIn(decay, fits);
}

// Decay of the displacement: a step moves a player by its velocity v and then reports
// u = decay * v, so u_t = decay * (x_t - x_{t-1}) on both axes, whatever the dash and the
// noise were. One such step pins the decay to about 1e-4 (1e-5 near the centre spot), which
// singles out a type in most type sets.
//
// Speed and acceleration of the same step (not with wind): the velocity before the noise is
// at most the type's player_speed_max (or, without a dash, the old velocity), and the noise
// adds at most player_rand times its length, so |x_t - x_{t-1}| <= (1 + player_rand) * that
// speed. The dash changed the velocity by at most min(player_accel_max, max_dash_power *
// dash_power_rate * effort_max * the largest direction rate), the velocity cap only shortens
// that change, and effort never exceeds the type's effort_max after a type change: the
// smallest change that explains the displacement, given the noise bound, must fit in it.
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::displacementEvidence(const Body& before,
                                                                          const Body& after,
                                                                          int focus,
                                                                          Interval& decay) const {
    const Displacement d = measureDisplacement(before.pos, before.pos_err, after.pos, after.pos_err,
                                               after.vel, after.vel_err);
    decay = d.decay;
    if (M_wind || !(M_player_rand_hi < 1.0)) {
        const auto any = [](const TypeLimits&) { return true; };
        return focusedEvidence(d.decay, focus, any, [] { return true; });
    }
    const double disp_lo = std::max(0.0, length(d.disp) - d.disp_error);
    const double vel_error = length(before.vel_err) + kLengthSlack;
    const double vel_before_hi = length(before.vel) + vel_error;
    const double slack = 1.0 + kRelativeSlack;
    const double noise_factor = 1.0 + M_player_rand_hi;
    double accel_lo = 0.0;
    bool accel_known = false;  // worked out for the first type that needs it
    const auto acceleration = [&] {
        if (!accel_known) {
            accel_lo =
                minimumAcceleration(d.disp, d.disp_error, before.vel, vel_error, M_player_rand_hi);
            accel_known = true;
        }
        return accel_lo;
    };
    const auto fits = [&](const TypeLimits& lim) {
        // Without a dash the old velocity goes uncapped: it may exceed the cap of a type the
        // player was just given.
        const double cap = std::max(lim.speed_max_hi, vel_before_hi);
        if (disp_lo > noise_factor * cap * slack) {
            return false;
        }
        if (!(vel_before_hi <= lim.speed_max_lo)) {
            return true;
        }
        return !(acceleration() > lim.accel_max_hi * slack);
    };
    // The bounds over the usable types: each product grows with its factors, so a step within
    // the smallest cap and the smallest acceleration fits every type.
    const auto fits_every = [&] {
        const double cap = std::max(M_usable_bounds.speed_max_hi_min, vel_before_hi);
        if (disp_lo > noise_factor * cap * slack) {
            return false;
        }
        return !(vel_before_hi <= M_usable_bounds.speed_max_lo_max) ||
               !(acceleration() > M_usable_bounds.accel_max_hi_min * slack);
    };
    return focusedEvidence(d.decay, focus, fits, fits_every);
}

// Free decay of the velocity: a player that neither dashed nor collided and got no noise
// keeps u_t = decay * u_{t-1} exactly. The noise (up to player_rand times the speed) is absent
// only when the speed's squared components round to zero, below 1e-163 per component: the
// captures show exact decay exactly there and never above. So a player that stood still long
// enough is known by its velocity's decay even though its position no longer changes in the 6
// printed digits (a substitute who never moves is identified this way).
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::freeDecayEvidence(const Body& before,
                                                                       const Body& after,
                                                                       Interval& decay) const {
    if (!(std::fabs(before.vel.x) < kNoiselessSpeed && std::fabs(before.vel.y) < kNoiselessSpeed)) {
        return TypeMask();
    }
    decay = Interval{0.0, std::numeric_limits<double>::infinity()};
    bool informative = false;
    const double axes[2][4] = {{before.vel.x, before.vel_err.x, after.vel.x, after.vel_err.x},
                               {before.vel.y, before.vel_err.y, after.vel.y, after.vel_err.y}};
    for (const auto& axis : axes) {
        const bool zero_before = axis[0] == 0.0;
        const bool zero_after = axis[2] == 0.0;
        if (zero_before && zero_after) {
            continue;
        }
        if (zero_before != zero_after) {
            return TypeMask();  // stopped or started: no free decay
        }
        informative = true;
        decay = intersect(decay, factorRange(around(axis[0], axis[1]), around(axis[2], axis[3])));
    }
    if (!informative) {
        return TypeMask();
    }
    return typesWithDecayIn(decay, [](const TypeLimits&) { return true; });
}

// A successful kick: the 'k' flag says the player issued a kick in the previous cycle, even
// one that missed, so it counts only when the ball was provably kicked (ballWasKicked), by
// nobody else and with nobody in a tackle. The kick is executed before the step's movement,
// so the ball was within the kicker's kickable area at the previous view: the types whose
// kickable area is smaller are ruled out.
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::kickEvidence(const Body& kicker_before,
                                                                  const View& prev) const {
    const Vector2D ball_pos_err = printErrors(prev.ball_pos);
    const double ex = kicker_before.pos_err.x + ball_pos_err.x;
    const double ey = kicker_before.pos_err.y + ball_pos_err.y;
    const double dist = length(kicker_before.pos - prev.ball_pos);
    const double dist_lo = dist - length(Vector2D(ex, ey)) - kRelativeSlack * dist - kLengthSlack;
    return typesThatFit(
        [dist_lo](const TypeLimits& lim) { return lim.kickable_area_hi >= dist_lo; });
}

// Evidence that fits none of the candidates is a conflict: it is dropped, and after three
// conflicts in a row the opponent starts over from the latest evidence.
bool OpponentTypeAnalyzer::applyEvidence(Opponent& opponent, const TypeMask& evidence) {
    const TypeMask left = opponent.candidates & evidence;
    if (left.none()) {
        if (++opponent.conflicts >= kConflictsToStartOver) {
            forgetEvidence(opponent, evidence & M_all_types, true);
        }
        return false;
    }
    opponent.conflicts = 0;
    opponent.dirty = opponent.dirty || left != opponent.candidates || !opponent.supported;
    opponent.candidates = left;
    opponent.supported = true;
    return true;
}

// An opponent without a notice is of the default type; three pieces of evidence in a row that
// rule that type out mean that the notice was lost. The opponent then counts as changed, with
// the latest piece as its candidates. When it changed is unknown, so nothing is counted for
// it in the server's tallies.
bool OpponentTypeAnalyzer::checkDefaultType(Opponent& opponent, const TypeMask& evidence,
                                            const View& cur) {
    if (evidence.test(static_cast<std::size_t>(Hetero_Default))) {
        opponent.conflicts = 0;
        opponent.default_evidence &= evidence;
        return true;
    }
    if (++opponent.conflicts < kConflictsToStartOver) {
        return false;
    }
    beginChange(opponent, cur.cycle > 0);
    opponent.recount_type = Hetero_Unknown;
    forgetEvidence(opponent, evidence & M_all_types, true);
    return false;
}

// The server's rules on types (change_player_type): at most pt_max players of a team have the
// same type at once (type 0 exempt with allow_mult_default_type), and after the first
// kick-off a change may only give a type handed out fewer than pt_max times.
//
// On the field: an identified opponent in the view excludes its type for the others, and so
// does one typed 0 at the kick-off (noteKickOff). Handed out before a change after the
// kick-off: the type, once identified, of every earlier change made after the kick-off, and
// the type each opponent had at the server's count at the kick-off, when certain. Changes at
// cycle 0 after the kick-off are free and count nothing.
OpponentTypeAnalyzer::TypeMask OpponentTypeAnalyzer::structuralExclusions(int index,
                                                                          const View& cur) const {
    if (M_pt_max < 1) {
        return TypeMask();  // no sensible tally
    }
    TypeTally on_field;
    for (int j = 0; j < MAX_PLAYER; ++j) {
        const Opponent& other = M_opponents[static_cast<std::size_t>(j)];
        if (j != index && cur.opponents[static_cast<std::size_t>(j)].present) {
            on_field.add(other.changed ? other.identified
                                       : (other.typed_default ? Hetero_Default : Hetero_Unknown));
        }
    }
    const TypeMask excluded = on_field.atLimit(M_type_count, M_pt_max, M_default_exempt);
    const Opponent& me = M_opponents[static_cast<std::size_t>(index)];
    if (!me.after_kick_off) {
        return excluded;
    }
    TypeTally handed_out;
    for (const Opponent& other : M_opponents) {
        handed_out.add(other.recount_type);
    }
    for (int k = 0; k < M_sub_count; ++k) {
        const SubRecord& r = M_subs[static_cast<std::size_t>(k)];
        if (r.seq < me.notice_seq) {
            handed_out.add(r.type);
        }
    }
    return excluded | handed_out.atLimit(M_type_count, M_pt_max, M_default_exempt);
}

// The rules are applied only where they leave some candidate, and each identification can
// exclude a type for the others: repeated until nothing moves.
void OpponentTypeAnalyzer::applyStructure(const View& cur) {
    for (int round = 0; round <= MAX_PLAYER; ++round) {
        for (int i = 0; i < MAX_PLAYER; ++i) {
            Opponent& o = M_opponents[static_cast<std::size_t>(i)];
            if (!o.changed || o.identified != Hetero_Unknown) {
                continue;
            }
            const TypeMask left = o.candidates & ~structuralExclusions(i, cur);
            if (left.any() && left != o.candidates) {
                o.candidates = left;
                o.dirty = true;
            }
        }
        bool moved = false;
        for (int i = 0; i < MAX_PLAYER; ++i) {
            moved = decideIdentity(i) || moved;
        }
        if (!moved) {
            break;
        }
    }
}

// A type is named only when a single candidate is left and some movement that ruled types
// out agreed with it, so that the rules alone never name a type for an opponent whose notice
// was lost.
bool OpponentTypeAnalyzer::decideIdentity(int index) {
    Opponent& o = M_opponents[static_cast<std::size_t>(index)];
    if (!o.dirty) {
        return false;
    }
    o.dirty = false;
    int id = Hetero_Unknown;
    if (o.changed && o.supported && o.candidates.count() == 1 && isPinnedBeyondMissingTypes(o)) {
        for (int t = 0; t < M_type_count; ++t) {
            if (o.candidates.test(static_cast<std::size_t>(t))) {
                id = t;
                break;
            }
        }
    }
    if (id == o.identified) {
        return false;
    }
    setIdentified(o, id);
    return true;
}

// The one type an opponent's evidence has left: its identified type when its candidates are
// that type alone, and for one without a notice the default type once every movement that
// fitted the default type fitted no other; Hetero_Unknown otherwise.
int OpponentTypeAnalyzer::settledType(const Opponent& opponent) {
    const int id = opponent.changed ? opponent.identified : Hetero_Default;
    if (id < 0 || id >= kMaxTypes) {
        return Hetero_Unknown;
    }
    const TypeMask only = TypeMask().set(static_cast<std::size_t>(id));
    return (opponent.changed ? opponent.candidates : opponent.default_evidence) == only
               ? id
               : Hetero_Unknown;
}

// A type the server sent no record of is no candidate, yet an opponent may have it: the one
// candidate left may be another type whose decay lies near its. Unless the movement pinned
// the opponent's decay to a width of kPinnedDecayWidth (in which a type drawn by the server's
// generator, over decays 0.2 wide by default, lies about once in a thousand), the opponent
// stays unknown while some type is missing.
bool OpponentTypeAnalyzer::isPinnedBeyondMissingTypes(const Opponent& opponent) const {
    return !M_types_missing || opponent.decay_hi - opponent.decay_lo <= kPinnedDecayWidth;
}

// A new type for `opponent`, announced or found out: nothing of its old type is known to be
// its type any more.
void OpponentTypeAnalyzer::beginChange(Opponent& opponent, bool after_kick_off) {
    opponent.changed = true;
    opponent.notice_seq = ++M_notice_seq;
    opponent.after_kick_off = after_kick_off;
    opponent.confirmed_pre_kick_off = false;
    opponent.recount_period = false;  // what was counted at kick-off stays in recount_type
    opponent.typed_default = false;
    opponent.sub_record = -1;
    opponent.r2_view = -1;
}

// The candidates start over as `candidates`, `supported` when a movement gave them; the
// identification goes, and with it what the tallies counted for the current type.
void OpponentTypeAnalyzer::forgetEvidence(Opponent& opponent, const TypeMask& candidates,
                                          bool supported) {
    opponent.candidates = candidates;
    opponent.supported = supported;
    opponent.conflicts = 0;
    opponent.decay_lo = 0.0;
    opponent.decay_hi = 1.0;
    opponent.dirty = true;
    setIdentified(opponent, Hetero_Unknown);
}

// The identified type is also the type counted for the current type in the tallies.
void OpponentTypeAnalyzer::setIdentified(Opponent& opponent, int id) {
    opponent.identified = id;
    if (opponent.recount_period) {
        opponent.recount_type = id;
    }
    if (opponent.sub_record >= 0) {
        M_subs[static_cast<std::size_t>(opponent.sub_record)].type = id;
    }
}

}  // namespace rcsc
