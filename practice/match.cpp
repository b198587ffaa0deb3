/*
 * Simulates a match one step at a time, with its clock, ball physics, referee, stamina and
 * substitutions. Between steps playCycle() lets the brain act; step() then applies the stored
 * player commands, moves and separates the objects, advances the clock, lets the referee judge
 * ball and time, and restores stamina. Changes of play mode go through changeMode(), which
 * restarts the mode's counters and clears players from the ball, so the ball must be placed first.
 * What happens is queued as events until takeEvents() fetches them. Random draws share one seeded
 * generator, which makes their order part of the result.
 */
#include "practice/match.h"

#include "practice/player_brain.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace practice {

using rcsc::GameMode;
using rcsc::LEFT;
using rcsc::NEUTRAL;
using rcsc::RIGHT;
using rcsc::SideID;

namespace {

// The origin is the centre spot and x grows towards the right team's goal, so the goal lines lie
// at x = -52.5 and 52.5 and the touch lines at y = -34 and 34.
constexpr double kPitchHalfLength = 52.5;
constexpr double kPitchHalfWidth = 34.0;
constexpr double kGoalDepth = 2.44;
constexpr double kGoalAreaLength = 5.5;
constexpr double kGoalAreaHalfWidth = 9.16;
constexpr double kPitchMargin = 5.0;
constexpr double kPenaltyAreaLength = 16.5;
constexpr double kPenaltyAreaHalfWidth = 20.16;
constexpr long kAfterGoalSteps = 50;  // frozen steps after the goal's own step

// Whatever is not LEFT gives LEFT, NEUTRAL included, so callers settle on a real side first.
SideID other(SideID side) {
    return side == LEFT ? RIGHT : LEFT;
}

// Gives -1, read elsewhere as "no time limit", for a negative duration or a step that is not
// positive. Otherwise it rounds to the nearest cycle: 300 s at 100 ms a step make 3000 cycles.
long cyclesOf(double seconds, double simulator_step_ms) {
    if (seconds < 0.0 || simulator_step_ms <= 0.0) {
        return -1;
    }
    return std::lround(seconds * 1000.0 / simulator_step_ms);
}

// Where the players of the left team stand for a kick-off; the right team's places are
// these turned by half a revolution around the centre spot.
const Vector2D kKickOffPlaces[11] = {
    {-50.0, 0.0}, {-35.0, -22.0}, {-37.0, -8.0},  {-37.0, 8.0}, {-35.0, 22.0}, {-22.0, -13.0},
    {-24.0, 0.0}, {-22.0, 13.0},  {-10.0, -22.0}, {-11.0, 0.0}, {-10.0, 22.0},
};

TypeTally newTally(const PlayerTypeTable& types, const MatchConstants& c) {
    return TypeTally(types.size(), c.pt_max, c.subs_max, c.allow_mult_default_type);
}

}  // namespace

// Durations become cycles here, once, so the rest of the code compares whole cycles with M_time.
// The last three values come from the player table, the others from the server's.
MatchConstants::MatchConstants(const ParamTable& s, const ParamTable& player)
    : half_cycles(cyclesOf(s.real("half_time"), s.real("simulator_step"))),
      extra_half_cycles(cyclesOf(s.real("extra_half_time"), s.real("simulator_step"))),
      nr_normal_halfs(static_cast<int>(s.integer("nr_normal_halfs"))),
      nr_extra_halfs(static_cast<int>(s.integer("nr_extra_halfs"))),
      kick_off_wait(s.integer("kick_off_wait")),
      game_over_wait(s.integer("game_over_wait")),
      drop_ball_time(s.integer("drop_ball_time")),
      stamina_max(s.real("stamina_max")),
      stamina_capacity(s.real("stamina_capacity")),
      recover_dec_thr(s.real("recover_dec_thr")),
      recover_dec(s.real("recover_dec")),
      recover_min(s.real("recover_min")),
      recover_init(s.real("recover_init")),
      effort_dec_thr(s.real("effort_dec_thr")),
      effort_dec(s.real("effort_dec")),
      effort_inc_thr(s.real("effort_inc_thr")),
      effort_inc(s.real("effort_inc")),
      effort_init(s.real("effort_init")),
      min_dash_power(s.real("min_dash_power")),
      max_dash_power(s.real("max_dash_power")),
      player_accel_max(s.real("player_accel_max")),
      player_rand(s.real("player_rand")),
      min_dash_angle(s.real("min_dash_angle")),
      max_dash_angle(s.real("max_dash_angle")),
      dash_angle_step(s.real("dash_angle_step")),
      side_dash_rate(s.real("side_dash_rate")),
      back_dash_rate(s.real("back_dash_rate")),
      ball_size(s.real("ball_size")),
      ball_decay(s.real("ball_decay")),
      ball_rand(s.real("ball_rand")),
      ball_speed_max(s.real("ball_speed_max")),
      ball_accel_max(s.real("ball_accel_max")),
      goal_width(s.real("goal_width")),
      ckick_margin(s.real("ckick_margin")),
      maxpower(s.real("maxpower")),
      tackle_power_rate(s.real("tackle_power_rate")),
      tackle_dist(s.real("tackle_dist")),
      catchable_area_l(s.real("catchable_area_l")),
      catch_probability(s.real("catch_probability")),
      tackle_cycles(static_cast<int>(s.integer("tackle_cycles"))),
      point_to_duration(static_cast<int>(s.integer("point_to_duration"))),
      clang_mess_delay(s.integer("clang_mess_delay")),
      freeform_wait_period(s.integer("freeform_wait_period")),
      freeform_send_period(s.integer("freeform_send_period")),
      say_coach_cnt_max(s.integer("say_coach_cnt_max")),
      say_msg_size(std::max(0L, s.integer("say_msg_size"))),
      pt_max(static_cast<int>(player.integer("pt_max"))),
      subs_max(static_cast<int>(player.integer("subs_max"))),
      allow_mult_default_type(player.integer("allow_mult_default_type") != 0) {}

// M_tally is built from M_types and M_c. Members are initialised in the order of their
// declaration, so both must stay declared before it in the class.
Match::Match(const MatchSettings& settings, const ParamTable& server,
             const ParamTable& player_params, const PlayerTypeTable& types)
    : M_settings(settings),
      M_types(types),
      M_c(server, player_params),
      M_rng(settings.seed ^ 0x5eed5eedu),
      M_tally{newTally(types, M_c), newTally(types, M_c)} {
    for (SideID side : {LEFT, RIGHT}) {
        for (int unum = 1; unum <= 11; ++unum) {
            SimPlayer& p = player(side, unum);
            p.side = side;
            p.unum = unum;
            p.goalie = (unum == 1);
            // The player keeps a pointer into the type table, so the table's entries must stay
            // where they are for as long as the players are used.
            p.ptype = &M_types.get(0);
        }
    }
    // Made last, so that the brain is handed a match whose 22 players already have their side,
    // number and type.
    M_brain = std::make_unique<PlayerBrain>(*this);
}

// Defined here because std::unique_ptr needs the complete type to delete the brain, and
// player_brain.h is included above.
Match::~Match() = default;

// Maps a side and number to a slot: left 1 to 11 are slots 0 to 10, right 1 to 11 are 11 to 21, so
// right 3 is 13. A bad number or NEUTRAL throws, so callers check untrusted numbers beforehand.
std::size_t Match::index(SideID side, int unum) {
    if (unum < 1 || unum > 11 || (side != LEFT && side != RIGHT)) {
        throw std::out_of_range("practice: no player " + std::to_string(unum) + " on side " +
                                std::to_string(static_cast<int>(side)));
    }
    return static_cast<std::size_t>((side == RIGHT ? 11 : 0) + unum - 1);
}

const SimPlayer& Match::player(SideID side, int unum) const {
    return M_players[index(side, unum)];
}
SimPlayer& Match::player(SideID side, int unum) {
    return M_players[index(side, unum)];
}

const TypeTally& Match::tally(SideID side) const {
    return M_tally[side == RIGHT ? 1 : 0];
}

const std::string& Match::teamName(SideID side) const {
    return side == RIGHT ? M_settings.team_r : M_settings.team_l;
}

std::string Match::modeName() const {
    return GameMode(M_mode, M_mode_side).toString();
}

// The cycle at which the normal halves end, 6000 for two halves of 3000, or -1 when there is no
// time limit.
long Match::normalTime() const {
    return M_c.half_cycles < 0 ? -1 : M_c.half_cycles * M_c.nr_normal_halfs;
}

bool Match::shootoutTime() const {
    // The server's test: the clock has reached the end of normal and extra time, the time of
    // the shoot-out, even when there is none (then the match is over at that time).
    return M_c.half_cycles >= 0 &&
           M_time >= normalTime() + M_c.extra_half_cycles * M_c.nr_extra_halfs;
}

// Judges the ball's centre alone, while refereeBall() also asks for the ball's size beyond the
// line. A ball just over the line in the goal mouth is thus reported in the goal before the goal
// is given.
const char* Match::ballPosition() const {
    const Vector2D& b = M_ball.pos;
    const bool within_goal_mouth = std::fabs(b.y) < M_c.goal_width * 0.5;
    if (b.x < -kPitchHalfLength && b.x >= -kPitchHalfLength - kGoalDepth && within_goal_mouth) {
        return "goal_l";
    }
    if (b.x > kPitchHalfLength && b.x <= kPitchHalfLength + kGoalDepth && within_goal_mouth) {
        return "goal_r";
    }
    if (std::fabs(b.x) <= kPitchHalfLength && std::fabs(b.y) <= kPitchHalfWidth) {
        return "in_field";
    }
    return "out_of_field";
}

std::vector<MatchEvent> Match::takeEvents() {
    std::vector<MatchEvent> out;
    // The swap leaves M_events empty, so an event is handed out once.
    out.swap(M_events);
    return out;
}

void Match::announce(const std::string& message) {
    MatchEvent e;
    e.kind = MatchEvent::Kind::Referee;
    e.time = M_time;
    e.text = message;
    M_events.push_back(std::move(e));
}

// Both step counters restart even if the mode stays the same. The referee's message, when wanted,
// is queued before the PlayModeChanged event.
void Match::changeMode(GameMode::Type type, SideID side, bool announce_it) {
    // Must be set before the players are cleared: clearFromBall() runs collide(), which keeps the
    // ball in its place only when the mode is not play_on.
    M_mode = type;
    M_mode_side = side;
    M_mode_steps = 0;
    M_frozen_steps = 0;
    if (type == GameMode::PlayOn) {
        // canSendFreeform() counts its windows from this time.
        M_play_on_start = M_time;
    } else if (type == GameMode::DropBall) {
        clearFromBall(NEUTRAL);
    } else if (isSetPlay()) {
        clearFromBall(other(side));  // the goal kick's too, once, at its start
    }
    if (announce_it) {
        announce(modeName());
    }
    MatchEvent e;
    e.kind = MatchEvent::Kind::PlayModeChanged;
    e.time = M_time;
    e.text = modeName();
    M_events.push_back(std::move(e));
}

// Starts play without a kick. Outside a set play it changes nothing and returns false.
bool Match::takeSetPlayNow() {
    if (!isSetPlay()) {
        return false;
    }
    changeMode(GameMode::PlayOn, NEUTRAL);
    return true;
}

// The modes in which one side has the ball to itself: kick() refuses the other side,
// refereeSetPlay() keeps it away, and the first valid kick starts play_on.
bool Match::isSetPlay() const {
    switch (M_mode) {
        case GameMode::KickOff_:
        case GameMode::KickIn_:
        case GameMode::FreeKick_:
        case GameMode::CornerKick_:
        case GameMode::GoalKick_:
            return true;
        default:
            return false;
    }
}

void Match::connectPlayers() {
    connectTeam(LEFT);
    connectTeam(RIGHT);
}

// The flag makes a second call for the same side do nothing, so a running match does not have its
// players reset.
void Match::connectTeam(SideID side) {
    bool& connected = M_team_connected[side == RIGHT ? 1 : 0];
    if (connected) {
        return;
    }
    connected = true;
    for (SimPlayer& p : M_players) {
        if (p.side != side) {
            continue;
        }
        p.connected = true;
        p.stamina = M_c.stamina_max;
        p.recovery = M_c.recover_init;
        p.effort = M_c.effort_init;
        p.capacity = M_c.stamina_capacity;
        // Each team faces the other's goal: left along x, right against it.
        p.body = side == LEFT ? 0.0 : 180.0;
        M_tally[side == RIGHT ? 1 : 0].setConnected(p.unum, true);
        placeForKickOff(p);
    }
    // Called once the whole team is connected, placed and entered in the tally.
    M_brain->prepare(side);
    if (side != LEFT) {
        return;
    }
    // Our players announce their CLang versions as they come up, in no particular order.
    std::array<int, 11> order{};
    for (int i = 0; i < 11; ++i) {
        order[static_cast<std::size_t>(i)] = i + 1;
    }
    // The shuffle draws from the match's own generator, so the moment at which the left team
    // connects shifts the random numbers that follow.
    std::shuffle(order.begin(), order.end(), M_rng);
    for (int unum : order) {
        SimPlayer& p = player(LEFT, unum);
        p.clang = true;
        MatchEvent e;
        e.kind = MatchEvent::Kind::ClangDeclared;
        e.time = M_time;
        e.side = LEFT;
        e.unum = unum;
        M_events.push_back(std::move(e));
    }
}

// The half turn negates both coordinates: left 2 stands at (-35, -22), right 2 at (35, 22). The
// body angle is left as it was.
void Match::placeForKickOff(SimPlayer& p) {
    const Vector2D& place = kKickOffPlaces[p.unum - 1];
    p.pos = p.side == LEFT ? place : Vector2D(-place.x, -place.y);
    p.vel = Vector2D();
    p.accel = Vector2D();
}

void Match::moveToKickOffPositions() {
    for (SimPlayer& p : M_players) {
        placeForKickOff(p);
    }
}

// The number and the pointer must change together. Effort still belongs to the old type until
// refreshPlayer() is called.
void Match::setType(SimPlayer& p, int type) {
    p.type = type;
    p.ptype = &M_types.get(type);
}

// Effort comes from the current type, so call this after setType(). The starting values in
// connectTeam() come from the match constants instead.
void Match::refreshPlayer(SimPlayer& p) {
    p.stamina = M_c.stamina_max;
    p.recovery = 1.0;
    p.effort = p.ptype->effort_max;
    p.capacity = M_c.stamina_capacity;
}

// The tally's check comes first, and a refusal returns before the player or the event queue is
// touched.
ChangeOutcome Match::changePlayerType(SideID side, int unum, int type, const char* by) {
    TypeTally& tally = M_tally[side == RIGHT ? 1 : 0];
    const ChangeOutcome outcome =
        tally.check(unum, type, M_mode == GameMode::PlayOn, shootoutTime());
    if (outcome != ChangeOutcome::Ok) {
        return outcome;
    }
    // Only the clock decides what counts: at time 0 a change is free, from then on (the
    // half-time break included) it is a substitution.
    const bool counts = M_time > 0;
    tally.apply(unum, type, counts);
    SimPlayer& p = player(side, unum);
    setType(p, type);
    // Follows setType() so that the newcomer starts with the effort of its new type.
    refreshPlayer(p);
    p.yellow_cards = 0;
    if (counts) {
        // Stays set until the next kick-off that starts a normal half.
        p.rested = true;
    }
    MatchEvent e;
    e.kind = MatchEvent::Kind::TypeChanged;
    e.time = M_time;
    e.side = side;
    e.unum = unum;
    e.type = type;
    e.substitution = counts;
    e.by = by;
    M_events.push_back(std::move(e));
    return ChangeOutcome::Ok;
}

// The refusals are tested in a fixed order, so a bad number during play_on is answered with
// PlayOn. The constructor makes number 1 the goalie; while that player is connected and keeps the
// flag, the answer is AlreadyExists.
GoalieOutcome Match::designateGoalie(SideID side, int unum) {
    if (M_mode == GameMode::PlayOn) {
        return GoalieOutcome::PlayOn;
    }
    if (M_mode == GameMode::PenaltyReady_ || M_mode == GameMode::PenaltyTaken_) {
        return GoalieOutcome::PenaltyTaken;
    }
    for (int u = 1; u <= 11; ++u) {
        const SimPlayer& p = player(side, u);
        if (p.connected && p.goalie) {
            return GoalieOutcome::AlreadyExists;
        }
    }
    // The range is tested before player() is called, since that throws for a bad number.
    if (unum < 1 || unum > 11 || !player(side, unum).connected) {
        return GoalieOutcome::NoSuchPlayer;
    }
    player(side, unum).goalie = true;
    return GoalieOutcome::Ok;
}

// Outside play_on a message may go at any time. In play_on windows open at multiples of the wait:
// with a wait of 600 and a period of 20, d from 601 to 619 is open, then 1200 to 1219. The test d
// > wait keeps 600 itself closed.
bool Match::canSendFreeform() const {
    if (M_mode != GameMode::PlayOn) {
        return true;
    }
    const long d = M_time - M_play_on_start;
    const long wait = M_c.freeform_wait_period;
    if (wait <= 0) {
        return true;
    }
    return d > wait && d % wait < M_c.freeform_send_period;
}

// Refused messages do not use up the allowance, and a negative say_coach_cnt_max means no limit.
FreeformOutcome Match::sayFreeform(const std::string& text) {
    if (!canSendFreeform()) {
        return FreeformOutcome::NotNow;
    }
    if (M_c.say_coach_cnt_max >= 0) {
        // Every time the clock reaches the end of normal time (6000, 12000, ... cycles) the
        // allowance grows by another say_coach_cnt_max.
        const long normal = normalTime();
        // Without a positive normal time there is no extension, which also keeps the division
        // valid. With 6000 cycles and a maximum of 128, the total allowed becomes 256 at time
        // 6000.
        const long extensions = normal > 0 ? M_time / normal : 0;
        if (M_freeforms_accepted >= M_c.say_coach_cnt_max * (1 + extensions)) {
            return FreeformOutcome::TooMany;
        }
    }
    ++M_freeforms_accepted;
    M_freeforms.push_back(Freeform{M_time, text});
    return FreeformOutcome::Ok;
}

// Messages are queued in the order they were said, so the front one is the oldest. In play_on with
// a delay of 50, one said at 100 goes out once the clock reads 150; in other modes the whole queue
// is emptied at once.
void Match::deliverFreeforms() {
    while (!M_freeforms.empty()) {
        const Freeform& f = M_freeforms.front();
        if (M_mode == GameMode::PlayOn && M_time - f.said < M_c.clang_mess_delay) {
            break;  // the first one not yet due holds back those behind it
        }
        MatchEvent e;
        e.kind = MatchEvent::Kind::FreeformDelivered;
        e.time = M_time;
        e.side = LEFT;
        e.text = f.text;
        e.said = f.said;
        M_events.push_back(std::move(e));
        M_freeforms.pop_front();
    }
}

void Match::say(const SimPlayer& p, const std::string& text) {
    MatchEvent e;
    e.kind = MatchEvent::Kind::Say;
    e.time = M_time;
    e.side = p.side;
    e.unum = p.unum;
    e.text = text;
    M_events.push_back(std::move(e));
}

// step() counts the cycles down to 0; pointing again starts the count afresh.
void Match::pointTo(SimPlayer& p, const Vector2D& target) {
    p.point_to = target;
    p.point_cycles = M_c.point_to_duration;
}

// The direction is an angle on the pitch, not relative to the body.
void Match::kick(SimPlayer& p, double power, double direction) {
    // Set before the tests, so a kick without effect also marks the player until playCycle()
    // clears the flag.
    p.kicked = true;
    const HeteroType& t = *p.ptype;
    const Vector2D rel = M_ball.pos - p.pos;
    const double dist = rel.r();
    if (dist > t.kickableArea(M_c.ball_size) || (isSetPlay() && M_mode_side != p.side) ||
        M_mode == GameMode::BeforeKickOff || M_mode == GameMode::AfterGoal_ ||
        M_mode == GameMode::TimeOver) {
        return;
    }
    power = std::clamp(power, 0.0, M_c.maxpower);
    const double dir_diff = std::fabs(normalizeAngle(directionOf(rel) - p.body));
    const double dist_gap = std::max(0.0, dist - t.player_size - M_c.ball_size);
    // Up to a quarter of the power is lost by the ball's angle to the body and up to a quarter by
    // its distance. A ball at 90 degrees, half the margin away, leaves 1 - 0.125 - 0.125 = 0.75.
    const double eff = 1.0 - 0.25 * dir_diff / 180.0 - 0.25 * dist_gap / t.kickable_margin;
    Vector2D accel = unitVector(direction) * (t.kick_power_rate * power * eff);
    // The noise grows with the power and reaches kick_rand at full power. At zero noise nothing is
    // drawn, which leaves the generator untouched.
    const double noise = t.kick_rand * power / M_c.maxpower;
    std::uniform_real_distribution<double> u(-noise, noise);
    if (noise > 0.0) {
        // One draw a statement: the order of a call's arguments is the compiler's choice, and
        // the same seed must give the same match whoever built the server.
        const double nx = u(M_rng);
        const double ny = u(M_rng);
        accel += Vector2D(nx, ny);
    }
    // Added, not assigned: several kicks in one cycle sum up, and moveObjects() limits the total
    // and clears it.
    M_ball.accel += accel;
    M_last_toucher = p.side;
    // Only the side that owns the set play gets this far, so its kick puts the ball in play.
    if (isSetPlay()) {
        changeMode(GameMode::PlayOn, NEUTRAL);
    }
}

// Success is decided by the caller; this adds the test of distance.
void Match::tackle(SimPlayer& p, bool success, double direction) {
    if (M_mode != GameMode::PlayOn) {
        return;
    }
    // A failed tackle costs the same time. The count falls at the end of step(), after commands
    // are applied, so a value of 10 makes the player miss the next 10 commands.
    p.tackle_cycles = M_c.tackle_cycles;
    if (success && p.pos.dist(M_ball.pos) <= M_c.tackle_dist) {
        M_ball.accel += unitVector(direction) * (M_c.tackle_power_rate * M_c.maxpower);
        M_last_toucher = p.side;
    }
}

// Takes the catch as already decided: neither distance nor chance is tested here.
void Match::catchBall(SimPlayer& goalie) {
    if (M_mode != GameMode::PlayOn) {
        return;
    }
    const SideID side = goalie.side;
    announce(std::string("goalie_catch_ball_") + (side == LEFT ? "l" : "r"));
    const double towards_field = side == LEFT ? 1.0 : -1.0;
    // The ball is put half a metre in front of the goalie before the mode changes, because the
    // opponents are cleared from where the ball lies at that moment.
    M_ball.pos = goalie.pos + Vector2D(towards_field * 0.5, 0.0);
    M_ball.vel = Vector2D();
    M_ball.accel = Vector2D();
    M_last_toucher = side;
    changeMode(GameMode::FreeKick_, side);
}

// Called at the start of a half and after a goal. starts_half is true for normal halves alone, so
// neither a goal nor an extra half refreshes the players.
void Match::kickOff(SideID side, bool starts_half) {
    // The rest of this block runs at the first kick-off only. When several players may not share
    // the default type, the tally hands out types, and an event reports each change.
    if (!M_first_kick_off_done) {
        M_first_kick_off_done = true;
        if (!M_c.allow_mult_default_type && M_c.nr_normal_halfs + M_c.nr_extra_halfs > 0) {
            for (SideID s : {LEFT, RIGHT}) {
                for (const auto& [unum, type] : M_tally[s == RIGHT ? 1 : 0].assignAtKickOff(1)) {
                    setType(player(s, unum), type);
                    MatchEvent e;
                    e.kind = MatchEvent::Kind::TypeChanged;
                    e.time = M_time;
                    e.side = s;
                    e.unum = unum;
                    e.type = type;
                    e.by = "kick_off";
                    M_events.push_back(std::move(e));
                }
            }
        }
    }
    // Comes after the types are assigned, since the refreshed effort depends on the type.
    if (starts_half) {
        for (SimPlayer& p : M_players) {
            refreshPlayer(p);
            p.rested = false;
        }
    }
    // A fresh ball replaces the old one before the mode changes, so that the opponents are cleared
    // from the new place.
    M_ball = SimBall();
    changeMode(GameMode::KickOff_, side);
}

// The reason for the break is announced before the mode change is reported.
void Match::startBreak(const char* message) {
    announce(message);
    changeMode(GameMode::BeforeKickOff, NEUTRAL);
    M_bko_steps = 0;
    M_ball = SimBall();
    // The players are not moved here; the next playCycle() does it before the brain acts.
    M_need_move = true;
}

void Match::endMatch() {
    announce("time_up");
    changeMode(GameMode::TimeOver, NEUTRAL);
    // step() counts from here to game_over_wait before it marks the match as over.
    M_over_steps = 0;
}

void Match::playCycle() {
    for (SimPlayer& p : M_players) {
        p.kicked = false;
    }
    // One connected team is enough for the brain to act.
    if (!teamConnected(LEFT) && !teamConnected(RIGHT)) {
        return;
    }
    // Done before the brain acts, so that it decides from the new positions. After a goal this
    // happens while the clock is still frozen.
    if (M_need_move) {
        M_need_move = false;
        moveToKickOffPositions();
    }
    M_brain->act();
}

namespace {

// How much of a dash's power drives the player in a direction relative to its body.
double directionRate(double direction, const MatchConstants& c) {
    const double a = std::fabs(direction);
    // Linear in both quarters, and the two meet at 90 degrees. With a side rate of 0.4 and a back
    // rate of 0.7, the rate is 1 at 0 degrees, 0.7 at 45, 0.4 at 90, 0.55 at 135 and 0.7 at 180.
    const double rate = a > 90.0 ? c.back_dash_rate - (c.back_dash_rate - c.side_dash_rate) *
                                                          (1.0 - (a - 90.0) / 90.0)
                                 : c.side_dash_rate + (1.0 - c.side_dash_rate) * (1.0 - a / 90.0);
    return std::clamp(rate, 0.0, 1.0);
}

}  // namespace

// Works out a dash without changing the player; applyCommands() carries the result out.
DashEffect dashEffect(const SimPlayer& p, double power, double direction, const MatchConstants& c) {
    const HeteroType& t = *p.ptype;
    const double leg_power = std::clamp(power, c.min_dash_power, c.max_dash_power);
    double dir = std::clamp(direction, c.min_dash_angle, c.max_dash_angle);
    // Rounds to the nearest allowed direction: with a step of 45, a dash at 50 degrees goes at 45.
    // A step of practically zero means any direction, and the test avoids dividing by it.
    if (c.dash_angle_step > 1e-10) {
        dir = c.dash_angle_step * std::rint(dir / c.dash_angle_step);
    }
    // A leg's share of the cost: half of a forward power, all of a backward one.
    const double share = leg_power < 0.0 ? -leg_power : leg_power * 0.5;
    DashEffect e;
    // Both legs together: a forward power of 100 asks for 50 + 50 = 100 stamina, a backward one of
    // 100 for 200. Returning early on a tiny sum also keeps the divisions by share below valid.
    const double wanted = share + share;
    if (wanted < 1e-5) {
        return e;
    }
    // A dash may spend extra_stamina beyond what is left: with stamina 30 and 50 extra, a dash of
    // 100 gets 80, and applyCommands() stops the stamina at 0.
    e.consumed = std::min(wanted, p.stamina + t.extra_stamina);
    // The server rescales the legs one after the other and divides the right leg's share by
    // the left's new one: when stamina limits the dash the right leg gets more than the
    // left, the legs push unequally and the body turns.
    const double left = e.consumed * share / (share + share);
    // Uses the new left value. With 60 consumed and a share of 50, left is 30 and right is 60 * 50
    // / (30 + 50) = 37.5. If nothing limits the dash both come to 50.
    const double right = e.consumed * share / (left + share);
    const double rate = directionRate(dir, c);
    const Vector2D towards = unitVector(p.body + dir);
    // Turns a leg's stamina back into power, the reverse of the share above: 30 used is a forward
    // power of 60. The length is taken as positive and the sign put back, so a negative power
    // pushes backwards.
    auto legAccel = [&](double used) {
        const double leg =
            std::clamp(leg_power < 0.0 ? -used : used * 2.0, c.min_dash_power, c.max_dash_power);
        const Vector2D a = towards * std::fabs(p.effort * leg * rate * t.dash_power_rate);
        return leg < 0.0 ? a * -1.0 : a;
    };
    const Vector2D left_accel = legAccel(left);
    const Vector2D right_accel = legAccel(right);
    e.accel = (left_accel + right_accel) * 0.5;
    const Vector2D body = unitVector(p.body);
    const Vector2D diff = left_accel - right_accel;
    // Only the difference along the body turns it, so equal legs or a dash straight to the side
    // give no turn. In a forward dash with the right leg stronger, the result is negative.
    const double omega = (diff.x * body.x + diff.y * body.y) / (2.0 * t.player_size);
    e.turn = omega * 180.0 / 3.14159265358979323846;
    return e;
}

void Match::applyCommands() {
    std::uniform_real_distribution<double> noise(-M_c.player_rand, M_c.player_rand);
    for (SimPlayer& p : M_players) {
        PlayerCommand cmd = p.command;
        // Cleared before the player can be skipped, so a command does not wait for the end of a
        // tackle and apply then.
        p.command = PlayerCommand();
        if (!p.connected || p.tackle_cycles > 0) {
            continue;
        }
        const HeteroType& t = *p.ptype;
        // A player does one thing a cycle: a positive dash power wins, and a turn is looked at
        // otherwise.
        if (cmd.dash_power > 0.0) {
            const DashEffect dash = dashEffect(p, cmd.dash_power, cmd.dash_dir, M_c);
            // Paid even before the kick-off, where step() throws the acceleration away.
            p.stamina = std::max(0.0, p.stamina - dash.consumed);
            p.accel += dash.accel;
            if (dash.turn != 0.0) {
                p.body = normalizeAngle(p.body + (1.0 + noise(M_rng)) * dash.turn);
            }
        } else if (cmd.turn) {
            const double moment = std::clamp(cmd.turn_moment, -180.0, 180.0);
            // Speed makes turning harder: with an inertia of 5 and a speed of 0.6, a moment of 90
            // turns the body 90 / (1 + 3) = 22.5 degrees, before noise.
            const double actual =
                (1.0 + noise(M_rng)) * moment / (1.0 + t.inertia_moment * p.vel.r());
            p.body = normalizeAngle(p.body + actual);
        }
    }
}

// The ball moves first, then the players in slot order. The order matters because they draw from
// the same generator.
void Match::moveObjects() {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> angle(-180.0, 180.0);
    auto move = [&](Vector2D& pos, Vector2D& vel, Vector2D& accel, double accel_max,
                    double speed_max, double rand, double decay) {
        // Acceleration is limited before it is added, and speed after. The noise below comes later
        // still, so it is not held to the speed limit.
        if (accel.x != 0.0 || accel.y != 0.0) {
            const double a = accel.r();
            if (a > accel_max) {
                accel *= accel_max / a;
            }
            vel += accel;
            const double v = vel.r();
            if (v > speed_max) {
                vel *= speed_max / v;
            }
        }
        const double v = vel.r();
        // An object at rest gets no noise and draws no numbers. Otherwise a push of up to rand
        // times the speed goes in a random direction.
        if (v > 0.0 && rand > 0.0) {
            const double direction = angle(M_rng);
            const double length = unit(M_rng) * rand * v;
            vel += unitVector(direction) * length;
        }
        // The position moves by the full speed and the decay applies afterwards: at speed 2 and
        // decay 0.94 the object travels 2 and keeps 1.88.
        pos += vel;
        vel *= decay;
        accel = Vector2D();
    };
    move(M_ball.pos, M_ball.vel, M_ball.accel, M_c.ball_accel_max, M_c.ball_speed_max,
         M_c.ball_rand, M_c.ball_decay);
    for (SimPlayer& p : M_players) {
        if (!p.connected) {
            continue;
        }
        move(p.pos, p.vel, p.accel, M_c.player_accel_max, p.ptype->player_speed_max,
             M_c.player_rand, p.ptype->player_decay);
    }
    // Runs after everything has moved, so overlaps are judged on final positions.
    collide();
}

namespace {

constexpr double kEps = 1e-10;

// A zero vector has no direction to keep, so it is given the x axis instead of a division by zero.
Vector2D withLength(const Vector2D& v, double length) {
    const double r = v.r();
    return r > 0.0 ? v * (length / r) : Vector2D(length, 0.0);
}

}  // namespace

// Where the server puts two overlapping objects: apart along the line between them, about
// the middle, each half their sizes away (in a random direction if they coincide).
void Match::separate(Vector2D& a, double size_a, Vector2D& b, double size_b) {
    const Vector2D mid = (a + b) * 0.5;
    const double half = (size_a + size_b) * 0.5 + kEps;
    Vector2D to_a = a - mid;
    Vector2D to_b = b - mid;
    if (a == b || (to_a.r() < kEps && to_b.r() < kEps)) {
        std::uniform_real_distribution<double> angle(-180.0, 180.0);
        const double direction = angle(M_rng);
        to_a = unitVector(direction) * half;
        to_b = to_a * -1.0;
    } else {
        to_a = withLength(to_a, half);
        to_b = withLength(to_b, half);
    }
    const double min_dist = size_a + size_b;
    // Rounding can leave the distance a hair under the minimum, which collide() would count as
    // another overlap. Each pass stretches both offsets by 0.01 percent.
    for (int i = 0; i < 10 && ((mid + to_a) - (mid + to_b)).r() < min_dist; ++i) {
        to_a *= 1.0001;
        to_b *= 1.0001;
    }
    a = mid + to_a;
    b = mid + to_b;
}

void Match::collide() {
    // The server's collision step: rounds (ten at most) in which every overlapping pair,
    // the ball included, is moved apart (an object in several pairs to the mean of its new
    // places), until nothing overlaps. Each object that collided then has its velocity
    // multiplied by -0.1, once per call: the referee's placements call this again, so in
    // a set play a player can be flipped more than once in a step.
    constexpr std::size_t kBall = 22;
    // The sums and counts start anew in every round, while collided is kept over all rounds for
    // the velocity step at the end.
    std::array<Vector2D, 23> sum;
    std::array<int, 23> count{};
    std::array<bool, 23> collided{};
    auto posOf = [&](std::size_t i) -> Vector2D& {
        return i == kBall ? M_ball.pos : M_players[i].pos;
    };
    auto meet = [&](std::size_t i, const Vector2D& at) {
        sum[i] += at;
        ++count[i];
        collided[i] = true;
    };
    for (int round = 0; round < 10; ++round) {
        sum.fill(Vector2D());
        count.fill(0);
        bool any = false;
        // Positions are only read while pairs are being collected and written at the end of the
        // round, so all pairs of a round are judged on the same picture.
        for (std::size_t i = 0; i < M_players.size(); ++i) {
            const SimPlayer& p = M_players[i];
            const double reach = M_c.ball_size + p.ptype->player_size;
            if (!p.connected || (p.pos - M_ball.pos).r() >= reach) {
                continue;
            }
            any = true;
            Vector2D ball = M_ball.pos;
            Vector2D at = p.pos;
            // In play_on ball and player share the move. Otherwise the player alone goes the full
            // distance, along its body's direction if it stands exactly on the ball.
            if (M_mode == GameMode::PlayOn) {
                separate(ball, M_c.ball_size, at, p.ptype->player_size);
            } else {
                // Outside play_on the ball stays where the referee put it.
                at = ball + withLength(at == ball ? unitVector(p.body) : at - ball, reach + kEps);
            }
            meet(kBall, ball);
            meet(i, at);
        }
        for (std::size_t i = 0; i < M_players.size(); ++i) {
            for (std::size_t j = i + 1; j < M_players.size(); ++j) {
                const SimPlayer& a = M_players[i];
                const SimPlayer& b = M_players[j];
                const double min_dist = a.ptype->player_size + b.ptype->player_size;
                if (!a.connected || !b.connected || (a.pos - b.pos).r() >= min_dist) {
                    continue;
                }
                any = true;
                Vector2D pa = a.pos;
                Vector2D pb = b.pos;
                separate(pa, a.ptype->player_size, pb, b.ptype->player_size);
                meet(i, pa);
                meet(j, pb);
            }
        }
        for (std::size_t i = 0; i < sum.size(); ++i) {
            if (count[i] > 0) {
                // An object pushed to x = 1.0 by one neighbour and to 1.4 by another lands at 1.2.
                // It may still overlap there, which is why there are further rounds.
                posOf(i) = sum[i] * (1.0 / count[i]);
            }
        }
        if (!any) {
            break;
        }
    }
    for (std::size_t i = 0; i < M_players.size(); ++i) {
        if (collided[i]) {
            M_players[i].vel *= -0.1;
        }
    }
    if (collided[kBall]) {
        M_ball.vel *= -0.1;
    }
}

void Match::clearFromBall(SideID side) {
    // As the referee does: a player of `side` (NEUTRAL: any) within 9.15 m of the ball (plus its
    // size) is put on that circle at rest, ten rounds at most, each followed by the collision step.
    constexpr double kClearDistance = 9.15;
    const double max_x = kPitchHalfLength + kPitchMargin;
    const double max_y = kPitchHalfWidth + kPitchMargin;
    const Vector2D ball = M_ball.pos;
    // A ball in the corner region, with |x| over 48.35 and |y| over 29.85, leaves little room
    // outside the pitch for the circle.
    const bool at_corner =
        std::fabs(ball.x) > max_x - kClearDistance && std::fabs(ball.y) > max_y - kClearDistance;
    // The collision step may push a player back into the circle, hence the rounds; one that places
    // nobody ends them.
    for (int round = 0; round < 10; ++round) {
        bool placed = false;
        for (SimPlayer& p : M_players) {
            const double r = kClearDistance + p.ptype->player_size;
            if (!p.connected || (side != NEUTRAL && p.side != side) || (p.pos - ball).r() >= r) {
                continue;
            }
            const Vector2D off = p.pos == ball ? Vector2D(kEps, kEps) : p.pos - ball;
            // The extra 1e-5 keeps rounding from leaving the player inside the circle, where the
            // next round would place it again.
            Vector2D at = ball + withLength(off, r + 1e-5);
            if (at_corner && std::fabs(at.x) > kPitchHalfLength &&
                std::fabs(at.y) > kPitchHalfWidth) {
                at = ball - (at - ball);
            }
            if (std::fabs(at.x) > max_x) {
                const double dy =
                    std::fabs(r * std::sin(std::acos((max_x - std::fabs(ball.x)) / r)));
                at = {at.x < 0.0 ? -max_x : max_x,
                      ball.y + (at.y < ball.y ? -dy - 1e-5 : dy + 1e-5)};
            }
            if (std::fabs(at.y) > max_y) {
                const double dx =
                    std::fabs(r * std::sin(std::acos((max_y - std::fabs(ball.y)) / r)));
                at = {ball.x + (at.x < ball.x ? -dx - 1e-5 : dx + 1e-5),
                      at.y < 0.0 ? -max_y : max_y};
            }
            // If sliding along one margin line leads over the other, the player goes to the
            // opposite side of the ball.
            if (std::fabs(at.x) > max_x || std::fabs(at.y) > max_y) {
                at = ball - (at - ball);
            }
            p.pos = at;
            p.vel = Vector2D();
            p.accel = Vector2D();
            placed = true;
        }
        if (!placed) {
            break;
        }
        collide();
    }
}

// Repeated in each step of a set play, since players may have walked back. At a goal kick the
// penalty area takes the place of the circle.
void Match::refereeSetPlay() {
    if (M_mode == GameMode::GoalKick_) {
        keepOutOfPenaltyArea(M_mode_side);
    } else if (isSetPlay()) {
        clearFromBall(other(M_mode_side));
    }
}

void Match::keepOutOfPenaltyArea(SideID side) {
    // A goal kick: the kicker's opponents are moved to the edge of its penalty area (the
    // referee moves them without stopping them).
    const double sx = side == LEFT ? 1.0 : -1.0;  // the defending side of the goal kick
    for (SimPlayer& p : M_players) {
        if (!p.connected || p.side == side) {
            continue;
        }
        const double size = p.ptype->player_size;
        // The area is widened by the player's size, so the whole body has to be outside: at size
        // 0.3 the front edge is at 52.5 - 16.5 - 0.3 = 35.7.
        const double inner = kPitchHalfLength - kPenaltyAreaLength - size;  // |x| of the front edge
        const double half_width = kPenaltyAreaHalfWidth + size;
        // Folds both ends of the pitch into one case: depth is positive in the kicker's half,
        // whichever side that is.
        const double depth = -sx * p.pos.x;  // towards the kicker's goal line
        if (depth <= inner || depth >= kPitchHalfLength + size ||
            std::fabs(p.pos.y) >= half_width) {
            continue;
        }
        // The shortest way out decides. At depth 45, y 18 and size 0.3 the distances are 9.3 to
        // the front, 7.8 to the back and 2.46 to the side, so the player goes to y = 20.46.
        const double to_front = depth - inner;
        const double to_back = kPitchHalfLength + size - depth;
        const double to_side = half_width - std::fabs(p.pos.y);
        if (std::min(to_front, to_back) < to_side) {
            // The goal line side sends it out in front of the area instead.
            p.pos.x = -sx * inner;
        } else {
            p.pos.y = p.pos.y < 0.0 ? -half_width : half_width;
        }
    }
}

// Tells whether the clock moved. step() asks refereeTime() only then, so one clock value cannot
// end a half twice while time stands still.
bool Match::advanceClock() {
    switch (M_mode) {
        case GameMode::BeforeKickOff:
        case GameMode::TimeOver:
            return false;
        case GameMode::AfterGoal_:
            // The goal's own step runs this before the goal is seen, so the 50 steps after it are
            // frozen and the 51st gives the kick-off.
            if (M_frozen_steps < kAfterGoalSteps) {
                ++M_frozen_steps;
                return false;
            }
            // The referee ends the goal mode at the frozen time; the clock then moves on.
            kickOff(M_after_goal_kicker, false);
            ++M_time;
            return true;
        default:
            ++M_time;
            return true;
    }
}

void Match::refereeBall() {
    if (M_mode != GameMode::PlayOn) {
        return;
    }
    const Vector2D b = M_ball.pos;
    // The ball is out when its centre is more than its own size past the line.
    const double line = kPitchHalfLength + M_c.ball_size;
    const bool in_goal_mouth = std::fabs(b.y) < M_c.goal_width * 0.5;
    if (std::fabs(b.x) > line && in_goal_mouth) {
        const SideID scorer = b.x > 0.0 ? LEFT : RIGHT;
        // Incremented first, so the message carries the new score: the left team's first goal is
        // goal_l_1.
        const int n = scorer == LEFT ? ++M_score_l : ++M_score_r;
        announce(std::string("goal_") + (scorer == LEFT ? "l_" : "r_") + std::to_string(n));
        // Not announced under its mode name, as the goal message has just been sent.
        changeMode(GameMode::AfterGoal_, scorer, false);
        M_after_goal_kicker = other(scorer);
        M_ball.vel = Vector2D();
        M_ball.accel = Vector2D();
        M_last_toucher = NEUTRAL;
        // The ball stays in the goal until kickOff() replaces it, but the players go back at the
        // next playCycle().
        M_need_move = true;
        return;
    }
    // Places the ball at rest before the mode changes, since the opponents are cleared around its
    // new position.
    auto restart = [&](GameMode::Type type, SideID side, const Vector2D& place) {
        M_ball.pos = place;
        M_ball.vel = Vector2D();
        M_ball.accel = Vector2D();
        changeMode(type, side);
    };
    // If no touch is recorded, the side whose half the ball left counts as the last toucher. Over
    // a goal line that is the defender, so the result is a corner.
    const SideID toucher = M_last_toucher == NEUTRAL ? (b.x < 0.0 ? LEFT : RIGHT) : M_last_toucher;
    const double sy = b.y < 0.0 ? -1.0 : 1.0;
    if (std::fabs(b.x) > line) {
        // Behind a goal line: the defending side kicks off from its goal area, unless it
        // touched the ball last, which gives the attackers a corner.
        const SideID defender = b.x > 0.0 ? RIGHT : LEFT;
        const double sx = b.x > 0.0 ? 1.0 : -1.0;
        // With a margin of 1, a corner at the right end is taken from (51.5, 33) or (51.5, -33). A
        // goal kick there starts from x = 47.
        if (toucher == defender) {
            restart(GameMode::CornerKick_, other(defender),
                    {sx * (kPitchHalfLength - M_c.ckick_margin),
                     sy * (kPitchHalfWidth - M_c.ckick_margin)});
        } else {
            restart(GameMode::GoalKick_, defender,
                    {sx * (kPitchHalfLength - kGoalAreaLength), sy * kGoalAreaHalfWidth});
        }
        return;
    }
    // The kick-in goes to the opponents of the last toucher, on the touch line where the ball went
    // out.
    if (std::fabs(b.y) > kPitchHalfWidth + M_c.ball_size) {
        restart(GameMode::KickIn_, other(toucher),
                {std::clamp(b.x, -kPitchHalfLength, kPitchHalfLength), sy * kPitchHalfWidth});
    }
}

// Called after the clock has moved. Without a positive half length there is no time limit, and the
// remainder below would have nothing to divide by.
void Match::refereeTime() {
    if (M_c.half_cycles <= 0 || M_mode == GameMode::BeforeKickOff || M_mode == GameMode::TimeOver) {
        return;
    }
    const long normal = normalTime();
    if (M_time < normal) {
        // With two halves of 3000 this holds at 3000; the end of the last half, at 6000, is dealt
        // with below.
        if (M_time % M_c.half_cycles == 0) {
            startBreak("half_time");
        }
        return;
    }
    if (M_time == normal) {
        // Extra time is played only on a draw, and only if there are extra halves of some length.
        if (M_score_l != M_score_r || M_c.nr_extra_halfs <= 0 || M_c.extra_half_cycles <= 0) {
            endMatch();
        } else {
            startBreak("time_extended");
            for (SimPlayer& p : M_players) {
                p.capacity = M_c.stamina_capacity;  // extra time brings a new capacity only
            }
        }
        return;
    }
    if (M_c.extra_half_cycles <= 0) {
        return;
    }
    const long into_extra = M_time - normal;
    // With two extra halves of 1000 after 6000 cycles, time 7000 gives 1 < 2 and another break,
    // and 8000 ends the match. The score is not looked at, so a goal does not end extra time
    // early.
    if (into_extra % M_c.extra_half_cycles == 0) {
        if (into_extra / M_c.extra_half_cycles < M_c.nr_extra_halfs) {
            startBreak("time_extended");
        } else {
            endMatch();  // no penalty shoot-out here
        }
    }
}

// Recovery can only fall here, while effort falls when stamina is low and rises again when it is
// high. Both are settled before the stamina gained is worked out, so a drop in recovery slows the
// gain in the same cycle.
void updatePlayerStamina(SimPlayer& p, const MatchConstants& c) {
    const double max = c.stamina_max;
    const HeteroType& t = *p.ptype;
    if (p.stamina <= c.recover_dec_thr * max) {
        if (p.recovery > c.recover_min) {
            p.recovery -= c.recover_dec;
        }
        p.recovery = std::max(p.recovery, c.recover_min);
    }
    if (p.stamina <= c.effort_dec_thr * max) {
        if (p.effort > t.effort_min) {
            p.effort -= c.effort_dec;
        }
        p.effort = std::max(p.effort, t.effort_min);
    }
    if (p.stamina >= c.effort_inc_thr * max) {
        if (p.effort < t.effort_max) {
            p.effort = std::min(p.effort + c.effort_inc, t.effort_max);
        }
    }
    // The gain is the smallest of three limits: the recovery rate, the room up to the maximum and
    // the capacity left. At 7980 of 8000 with a rate of 45 it is 20, and the capacity falls by
    // those 20, not by 45. A negative stamina_capacity switches the third limit off.
    double inc = std::min(p.recovery * t.stamina_inc_max, max - p.stamina);
    if (c.stamina_capacity >= 0.0) {
        inc = std::min(inc, p.capacity);
    }
    p.stamina = std::min(p.stamina + inc, max);
    if (c.stamina_capacity >= 0.0) {
        p.capacity = std::max(p.capacity - inc, 0.0);
    }
}

void Match::updateStamina() {
    for (SimPlayer& p : M_players) {
        if (p.connected) {
            updatePlayerStamina(p, M_c);
        }
    }
}

// The order is part of the rules: commands act before movement, the ball is judged where it came
// to rest, and time is judged after the ball.
void Match::step() {
    const long time_before = M_time;
    deliverFreeforms();
    applyCommands();
    // Before a kick-off nobody moves. Accelerations are dropped each step, so they cannot pile up
    // and be released when play starts; turns still take effect.
    if (M_mode == GameMode::BeforeKickOff) {
        M_ball.vel = Vector2D();
        M_ball.accel = Vector2D();
        for (SimPlayer& p : M_players) {
            p.vel = Vector2D();
            p.accel = Vector2D();
        }
    } else if (M_mode != GameMode::TimeOver) {
        moveObjects();
    }
    // These counts run by steps, so they also go down while the clock stands still.
    for (SimPlayer& p : M_players) {
        if (p.tackle_cycles > 0) {
            --p.tackle_cycles;
        }
        if (p.point_cycles > 0) {
            --p.point_cycles;
        }
    }

    const bool advanced = advanceClock();
    refereeSetPlay();
    // Comes before refereeTime() so that a goal in the last cycle is in the score when the end of
    // normal time is judged.
    refereeBall();
    if (advanced) {
        refereeTime();
    }
    // A kick-off is left out and waits for its kick however long that takes.
    if (isSetPlay() && M_mode != GameMode::KickOff_ && M_mode_steps >= M_c.drop_ball_time) {
        // Nobody took the set play: the referee drops the ball where it lies.
        changeMode(GameMode::DropBall, NEUTRAL);
        // The drop ball lasts no time: the change above clears both teams from the ball, and this
        // one starts play in the same step.
        changeMode(GameMode::PlayOn, NEUTRAL);
    }
    // Follows the cost of this step's dashes, so the thresholds see the stamina left after them.
    updateStamina();

    // The wait counts only while the players are connected and the kick-off is allowed, and pauses
    // otherwise.
    if (M_mode == GameMode::BeforeKickOff && playersConnected() && M_kick_off_allowed) {
        ++M_bko_steps;
        if (M_bko_steps >= M_c.kick_off_wait) {
            // Halves alternate their kick-off side, and so do the extra halves.
            const bool normal = M_normal_halves_started < M_c.nr_normal_halfs;
            // The two counts are separate, so extra time starts with the left side again: two
            // normal and two extra halves go left, right, left, right.
            const int n = normal ? M_normal_halves_started++ : M_extra_halves_started++;
            kickOff(n % 2 == 0 ? LEFT : RIGHT, normal);
        }
    } else if (M_mode == GameMode::TimeOver) {
        ++M_over_steps;
        if (M_over_steps >= M_c.game_over_wait) {
            M_over = true;
        }
    }
    // Also counts the step in which the mode changed, so a set play begun in step k reads 1 at its
    // end and, with drop_ball_time 200, is dropped in step k + 200.
    ++M_mode_steps;
    // The number of steps in a row in which the clock stood still; it returns to 0 as soon as time
    // moves.
    M_stopped = (M_time == time_before) ? M_stopped + 1 : 0;
}

}  // namespace practice
