// The simulated match: 22 players, the ball, the referee and the clock.
#ifndef PRACTICE_MATCH_H
#define PRACTICE_MATCH_H

#include "practice/param_table.h"
#include "practice/player_type_table.h"
#include "practice/sim_objects.h"
#include "practice/type_tally.h"

#include <rcsc/common/game_mode.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace practice {

class PlayerBrain;

// Something the match did that the server tells a coach about or records.
struct MatchEvent {
    enum class Kind {
        Referee,            // text: the referee message ("kick_off_l", "goal_r_2", ...)
        Say,                // side/unum said `text`
        TypeChanged,        // side/unum got `type`; `by` says who asked
        ClangDeclared,      // side/unum declared CLang versions 7 to 8
        FreeformDelivered,  // the left coach's freeform `text` (said at `said`) was heard
        PlayModeChanged,    // text: the new play mode's name (the goal modes included)
    };
    Kind kind = Kind::Referee;
    long time = 0;
    rcsc::SideID side = rcsc::NEUTRAL;
    int unum = 0;
    int type = 0;
    bool substitution = false;  // TypeChanged: counted as a substitution
    std::string by;             // TypeChanged: "coach", "opponent_coach" or "kick_off"
    std::string text;
    long said = 0;
};

// The replies of (change_player_type UNUM goalie) and of a freeform say, in check order.
enum class GoalieOutcome { Ok, PlayOn, PenaltyTaken, AlreadyExists, NoSuchPlayer };
enum class FreeformOutcome { Ok, NotNow, TooMany };

// What a match is played with besides the parameter tables.
struct MatchSettings {
    std::string team_l = "Tavoraskel";
    std::string team_r = "Sparring";
    std::uint32_t seed = 1;
    bool players_say = true;  // false: the players' brains never say anything
};

// The parameters the simulation reads every step, taken once from server_param and
// player_param.
struct MatchConstants {
    MatchConstants(const ParamTable& server, const ParamTable& player);

    long half_cycles;  // -1: no time limit
    long extra_half_cycles;
    int nr_normal_halfs, nr_extra_halfs;
    long kick_off_wait, game_over_wait, drop_ball_time;
    double stamina_max, stamina_capacity;
    double recover_dec_thr, recover_dec, recover_min, recover_init;
    double effort_dec_thr, effort_dec, effort_inc_thr, effort_inc, effort_init;
    double min_dash_power, max_dash_power, player_accel_max, player_rand;
    double min_dash_angle, max_dash_angle, dash_angle_step, side_dash_rate, back_dash_rate;
    double ball_size, ball_decay, ball_rand, ball_speed_max, ball_accel_max;
    double goal_width, ckick_margin, maxpower, tackle_power_rate, tackle_dist;
    double catchable_area_l, catch_probability;
    int tackle_cycles, point_to_duration;
    long clang_mess_delay, freeform_wait_period, freeform_send_period, say_coach_cnt_max;
    long say_msg_size;
    int pt_max, subs_max;
    bool allow_mult_default_type;
};

// What a (dash POWER DIRECTION) does to a player, as the server's two legs work it out:
// the stamina it costs, the acceleration it adds and the turn of the body (in degrees,
// before the actuator noise that multiplies it by 1 + U(-player_rand, player_rand)). Both
// legs get the same power, so the body turns only when the player's stamina limits the
// dash: the server then gives the right leg the larger share.
struct DashEffect {
    double consumed = 0.0;
    Vector2D accel;
    double turn = 0.0;
};
DashEffect dashEffect(const SimPlayer& p, double power, double direction, const MatchConstants& c);

// The server's stamina update of one player for one step, after the step's dash: recovery
// and effort fall below their thresholds, effort comes back above its own, stamina comes
// back by recovery * stamina_inc_max within what the capacity has left.
void updatePlayerStamina(SimPlayer& p, const MatchConstants& c);

// A whole match as the server simulates it, without any network: the caller makes the
// players connect, lets them act (playCycle) and steps the world (step), and reads what
// happened from takeEvents(). Coach commands that change the match (player types, goalie,
// freeform) enter through the member functions below and are checked by the server's
// rules; turning outcomes into reply texts is the caller's business.
//
// The clock follows the server: frozen in before_kick_off and time_over, frozen for 50
// steps after a goal, advancing in every other mode. The kick-off happens by itself,
// kick_off_wait steps into before_kick_off, once allowKickOff(true) has been called.
//
// The parameter tables and the type table must outlive the match. Not thread-safe.
class Match {
  public:
    Match(const MatchSettings& settings, const ParamTable& server, const ParamTable& player,
          const PlayerTypeTable& types);
    ~Match();
    Match(const Match&) = delete;
    Match& operator=(const Match&) = delete;

    // A team's players join and take their places; ours declare CLang. connectPlayers()
    // connects both teams.
    void connectTeam(rcsc::SideID side);
    void connectPlayers();
    bool teamConnected(rcsc::SideID side) const {
        return M_team_connected[side == rcsc::RIGHT ? 1 : 0];
    }
    // Both teams are there: the kick-off countdown needs all 22 players.
    bool playersConnected() const {
        return teamConnected(rcsc::LEFT) && teamConnected(rcsc::RIGHT);
    }
    // Until this is true the automatic kick-off does not count down.
    void allowKickOff(bool allowed) { M_kick_off_allowed = allowed; }
    bool kickOffAllowed() const { return M_kick_off_allowed; }
    // Steps counted towards the automatic kick-off; -1 while the countdown cannot run.
    long kickOffCountdown() const {
        return playersConnected() && M_kick_off_allowed ? M_bko_steps : -1;
    }

    // The players' commands of this cycle, as the server receives them between two steps:
    // kicks, tackles and catches act at once (a set play's kick starts play_on), dashes and
    // turns wait for the step, says are heard at once.
    void playCycle();
    // One simulation step: freeform delivery, dashes, movement, clock, referee, stamina.
    void step();
    // True once game_over_wait steps have passed in time_over.
    bool over() const { return M_over; }

    // The set play in progress is taken at once (as the server applies a kick the moment it
    // arrives): play_on, announced. False, nothing changed, outside a set play.
    bool takeSetPlayNow();
    // A type change for `side` with every check of the server; on success the player is
    // refreshed and a TypeChanged event is queued with `by`.
    ChangeOutcome changePlayerType(rcsc::SideID side, int unum, int type, const char* by);
    GoalieOutcome designateGoalie(rcsc::SideID side, int unum);
    // The timing and quota checks of the left coach's freeform message, whose text is
    // already parsed; on Ok it is queued for the players.
    FreeformOutcome sayFreeform(const std::string& text);
    bool canSendFreeform() const;

    long time() const { return M_time; }
    long stopped() const { return M_stopped; }
    rcsc::GameMode::Type mode() const { return M_mode; }
    rcsc::SideID modeSide() const { return M_mode_side; }
    // The server's name of the play mode, "kick_in_l", "goal_r", ...
    std::string modeName() const;
    int score(rcsc::SideID side) const { return side == rcsc::LEFT ? M_score_l : M_score_r; }
    bool kickedOff() const { return M_first_kick_off_done; }
    // Cycles of normal time; -1 without a time limit.
    long normalTime() const;
    // True from the time of the penalty shoot-out on (never reached: there is none).
    bool shootoutTime() const;
    // "in_field", "goal_l", "goal_r" or "out_of_field", as (check_ball) reports it.
    const char* ballPosition() const;
    // Steps since the current play mode began.
    long modeAge() const { return M_mode_steps; }
    // The side that touched the ball last (NEUTRAL before any touch).
    rcsc::SideID lastToucher() const { return M_last_toucher; }
    int subsMax() const { return M_c.subs_max; }

    const SimBall& ball() const { return M_ball; }
    const SimPlayer& player(rcsc::SideID side, int unum) const;
    SimPlayer& player(rcsc::SideID side, int unum);
    const TypeTally& tally(rcsc::SideID side) const;
    const std::string& teamName(rcsc::SideID side) const;
    const MatchConstants& constants() const { return M_c; }
    const PlayerTypeTable& types() const { return M_types; }
    bool playersSay() const { return M_settings.players_say; }

    std::vector<MatchEvent> takeEvents();

    // What the players' decisions (PlayerBrain) act through.
    std::mt19937& rng() { return M_rng; }
    // A kick by `p` with `power` towards the absolute `direction`. Without the ball in the
    // kickable area it only raises the "k" flag, like a missed kick on the server.
    void kick(SimPlayer& p, double power, double direction);
    // A tackle: freezes the player for tackle_cycles; with `success` the ball is sent off
    // towards `direction`.
    void tackle(SimPlayer& p, bool success, double direction);
    // The goalie catches the ball: goalie_catch_ball_x, then free_kick_x.
    void catchBall(SimPlayer& goalie);
    void say(const SimPlayer& p, const std::string& text);
    void pointTo(SimPlayer& p, const Vector2D& target);

  private:
    static std::size_t index(rcsc::SideID side, int unum);
    void changeMode(rcsc::GameMode::Type type, rcsc::SideID side, bool announce = true);
    void announce(const std::string& message);
    void kickOff(rcsc::SideID side, bool starts_half);
    void startBreak(const char* message);
    void endMatch();
    void refreshPlayer(SimPlayer& p);
    void setType(SimPlayer& p, int type);
    void moveToKickOffPositions();
    void placeForKickOff(SimPlayer& p);
    void applyCommands();
    void moveObjects();
    void collide();
    void separate(Vector2D& a, double size_a, Vector2D& b, double size_b);
    void clearFromBall(rcsc::SideID side);
    void keepOutOfPenaltyArea(rcsc::SideID side);
    void refereeSetPlay();
    bool advanceClock();
    void refereeBall();
    void refereeTime();
    void updateStamina();
    void deliverFreeforms();
    bool isSetPlay() const;

    MatchSettings M_settings;
    const PlayerTypeTable& M_types;
    MatchConstants M_c;
    std::mt19937 M_rng;
    std::unique_ptr<PlayerBrain> M_brain;

    std::array<SimPlayer, 22> M_players;
    SimBall M_ball;
    std::array<TypeTally, 2> M_tally;

    long M_time = 0;
    long M_stopped = 0;
    rcsc::GameMode::Type M_mode = rcsc::GameMode::BeforeKickOff;
    rcsc::SideID M_mode_side = rcsc::NEUTRAL;
    long M_mode_steps = 0;
    long M_frozen_steps = 0;
    long M_bko_steps = 0;
    long M_over_steps = 0;
    bool M_over = false;
    std::array<bool, 2> M_team_connected{};
    bool M_kick_off_allowed = false;
    bool M_first_kick_off_done = false;
    bool M_need_move = false;  // players go back to their kick-off places next cycle
    int M_normal_halves_started = 0;
    int M_extra_halves_started = 0;
    rcsc::SideID M_after_goal_kicker = rcsc::NEUTRAL;
    int M_score_l = 0;
    int M_score_r = 0;
    rcsc::SideID M_last_toucher = rcsc::NEUTRAL;
    long M_play_on_start = 0;

    struct Freeform {
        long said;
        std::string text;
    };
    std::deque<Freeform> M_freeforms;
    long M_freeforms_accepted = 0;

    std::vector<MatchEvent> M_events;
};

}  // namespace practice

#endif
