// Every player's stamina, effort and recovery, followed from the global view.
#ifndef RCSC_WORLD_STAMINA_MODEL_H
#define RCSC_WORLD_STAMINA_MODEL_H

#include <rcsc/common/types.h>
#include <rcsc/world/movement_step.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <vector>

namespace rcsc {

class ServerParam;

// Every player's stamina, effort and recovery, followed from its movement: each step's change
// of velocity and its direction off the body give the dash's power (or that there was none,
// or that it is hidden), which is charged as the server charges it before its stamina update.
// Each value comes as a best guess and bounds that the truth stays within (how they are kept,
// and why recovery below its bound hi has surely fallen, is told in stamina_model.cpp).
//
// The world model feeds it, in the order they happen: reset() at the connection, every
// see_global (update(), with the players' types as the coach knows them, Hetero_Unknown for an
// opponent not identified yet), the kick-off of a normal half (refreshAll()), every
// substitution (refreshPlayer()) and the start of extra time (refreshCapacities()). The
// parameters come from ServerParam::i(), PlayerParam::i() and PlayerTypeSet::i().
// Deterministic; fixed-size state; update() does not allocate.
class StaminaModel {
  public:
    static constexpr int kTeams = 2;  // 0: our players, 1: theirs
    // Standard deviations of the summed noise that the bounds leave room for.
    static constexpr double kNoiseSigmas = 5.0;
    // The same for the bound of stamina by which recovery's bound hi counts its losses, the one
    // the tired-player rule reads (see stamina_model.cpp).
    static constexpr double kTiredSigmas = 4.0;

    struct Bounded {
        double value = 0.0;
        double lo = 0.0;
        double hi = 0.0;
    };
    struct Estimate {
        bool known = false;  // followed since a moment its state was known
        Bounded stamina;
        Bounded effort;
        Bounded recovery;
    };
    using TypeIds = std::array<std::array<int, MAX_PLAYER>, kTeams>;
    // The types each opponent may have (bit = type id), for those of unknown type.
    static constexpr int kMaxTypes = 128;
    using TypeSet = std::bitset<kMaxTypes>;
    using Candidates = std::array<TypeSet, MAX_PLAYER>;

    StaminaModel();

    // Which server side team 0 plays on (for the slowness on top of the pitch).
    void setOurSide(SideID side) { M_our_side = side; }

    // Nothing is known of anybody; the next view starts the model (players that connect
    // before the first kick-off start fresh; a coach that joins later knows only the ranges).
    void reset();
    // Every player is refreshed by the server (the kick-off of a normal half).
    void refreshAll();
    // Player (team, unum) was given a new type, `type` (Hetero_Unknown for an opponent):
    // refreshed now, before the next step.
    void refreshPlayer(int team, int unum, int type);
    // The stamina capacity of every player is refilled (the start of extra time).
    void refreshCapacities();
    // What was taken for player (team, unum) is wrong (a substitution the server refused):
    // from now on only the ranges are known of it.
    void forgetPlayer(int team, int unum);

    // One see_global, in the order received; `types` as the coach knows them now, and for
    // an opponent of unknown type the types it may have (`candidates`; without them or with
    // none set, every type). A view not newer than the last one counts as one step (the clock
    // stands still in some modes); a cycle that jumps counts every step, those in between
    // unseen.
    void update(const MovementView& view, const TypeIds& types,
                const Candidates* candidates = nullptr);

    // The estimate of player (team, unum); an unknown one for numbers out of range.
    const Estimate& estimate(int team, int unum) const;

    // The step of player (team, unum) that the last update() analysed.
    const MovementStep& lastStep(int team, int unum) const;

    // What the last step made of the dash, for the measuring tool.
    enum class Cause : unsigned char {
        None,       // no step (the first view, a refresh)
        Measured,   // the power measured from a change of velocity beyond the noise
        Faint,      // a change of velocity within the noise
        Capped,     // the speed cap hides what is above the power that reaches it
        Hidden,     // the referee or a tangle of collisions hid it
        Flips,      // one of a few powers: more than one number of collision flips fits
        Unseen,     // not in both views, or views lost
        Frozen,     // the mode moves nothing
        NoDash,     // a kick, a turn, a freeze: surely no dash
        Still,      // a standstill: no dash, and no referee about
        Exhausted,  // a dash cut short by the stamina left
    };
    struct Detail {
        Cause cause = Cause::None;
        double central_hi = 0.0;  // the stamina's upper bound: central value and deviation
        double sd_hi = 0.0;
        double central_lo = 0.0;
        double sd_lo = 0.0;
        double power_lo = 0.0, power_hi = 0.0, power_point = 0.0;
        // What the tired-player rule's bound of stamina takes off the upper bound's central
        // value (the flat-out dashes taken at max_dash_power), and the variance it removes.
        double credit = 0.0;
        double credit_variance = 0.0;
    };
    Detail detail(int team, int unum) const;

  private:
    // A player type's parameters, or their range over every type.
    struct TypeRange {
        double decay_lo = 0.4, decay_hi = 0.4;
        double dpr_lo = 0.006, dpr_hi = 0.006;
        double effort_max_lo = 1.0, effort_max_hi = 1.0;
        double effort_min_lo = 0.6, effort_min_hi = 0.6;
        double inc_lo = 45.0, inc_hi = 45.0;
        double speed_max_lo = 1.05;
        double size_lo = 0.3, size_hi = 0.3;
        double accel_hi = 0.6;
        double drift_hi = 15.0;  // the most a dash turns the body, degrees
        // The middles of the ranges that the best guess takes: worked out with the range, not
        // in every step.
        double dpr_mid = 0.006;
        double effort_max_mid = 1.0;
        double effort_min_mid = 0.6;
        double inc_mid = 45.0;
        MovementParams movement;  // the same for analyzeMovementStep()
    };

    // A dash as a step shows it: what it cost, as a best guess and as bounds.
    struct Power {
        double point = 0.0;
        double lo = 0.0;  // the central part of the bounds, see the class comment
        double hi = 0.0;
        double variance = 0.0;  // of the noise in lo and hi
        double most = 100.0;    // what it surely did not exceed, whatever the noise
        // The least effort the change of velocity surely shows (at the largest power).
        double effort_least = 0.0;
        // A measured dash that may have been at max_dash_power: how far below it the least
        // central power is, in deviations of its noise.
        bool near_max = false;
        double max_residual = 0.0;
        // A measured dash: the deviation of the noise in the power it shows at the best guess's
        // effort (0 where unmeasured), and how far that power lies from max_dash_power in such
        // deviations (for learning whether the player runs flat out).
        double raw_sd = 0.0;
        double full_residual = 0.0;
        bool exhausted = false;      // the dash was limited by the stamina left: none left after it
        bool spent = false;          // the same, as the tired-player rule's bound takes it
        bool evident = false;        // a dash surely happened
        bool placed_moving = false;  // put back by the referee after it moved
        Cause cause = Cause::Hidden;
    };

    struct Tracker {
        bool active = false;
        bool known = false;
        bool fresh_effort = false;      // effort is the type's effort_max
        bool skip_consumption = false;  // the refresh came after this step's dashes
        double stamina = 0.0, effort = 0.0, recovery = 0.0, capacity = 0.0;
        // Bounds: the stamina's as central parts and deviations of the noise summed in them.
        double stamina_lo = 0.0, stamina_hi = 0.0;
        double sd_lo = 0.0, sd_hi = 0.0;
        double stamina_floor = 0.0;  // a lower bound that holds whatever the noise
        // Flat-out running (see kMaxStreak in stamina_model.cpp): the measured dashes near
        // max_dash_power in a row, the running mean of their residuals, whether the player is
        // taken to run flat out, and what that takes off the upper bound's central value for
        // the tired-player rule (credit; pending: the streak's, before it is long enough).
        int max_streak = 0;
        double max_residual = 0.0;
        bool flat_out = false;
        double credit = 0.0, credit_variance = 0.0;
        double pending = 0.0, pending_variance = 0.0;
        double effort_lo = 0.0, effort_hi = 0.0;
        // recovery_hi counts the losses by the tired-player rule's bound of stamina (see
        // stamina_model.cpp), recovery_sure by the sure bound's.
        double recovery_lo = 0.0, recovery_hi = 0.0, recovery_sure = 0.0;
        double capacity_lo = 0.0, capacity_hi = 0.0;
        double usual_power = 0.0;  // what its recent visible dashes cost
        // The running mean of full_residual over the measured dashes near max_dash_power: near
        // 0 for a player whose strong dashes are flat out, below for one that dashes at 90.
        double full_residual = 0.0;
        // Its rhythm of runs and rests (see followRhythm() in stamina_model.cpp): the steps of
        // the run or the rest going on, the best guess where the rest began after a run (-1:
        // none), and where its first such rest began and ended (-1: none yet).
        int run_steps = 0;
        int rest_steps = 0;
        int rest_seen = 0;  // the steps of the rest that were seen (not hidden by the referee)
        double rest_from = -1.0;
        double stop_level = -1.0;
        double resume_level = -1.0;
        bool rhythm_kept = false;  // a later rest began and ended near them
        Cause cause = Cause::None;
        double power_lo = 0.0, power_hi = 0.0, power_point = 0.0;
        Estimate out;
    };

    void refreshTypes();
    static void widenRange(TypeRange& all, const TypeRange& r);
    static void finishRange(TypeRange& r);
    const TypeRange& rangeOf(int type) const;
    const TypeRange& rangeOf(int team, int unum, int type, const Candidates* candidates);
    void startTracker(Tracker& t, const TypeRange& range, bool fresh) const;
    void refreshTracker(Tracker& t, int type) const;
    void stepPlayer(int team, int unum, const MovementView& prev, const MovementView& cur,
                    const TypeRange& range);
    bool placedByItsDash(const MovementView& prev, const MovementView& cur, int team, int unum,
                         const TypeRange& range) const;
    Power inferPower(const Tracker& t, const MovementStep& step, const TypeRange& range,
                     double slowness) const;
    Power measurePower(const Tracker& t, const MovementStep& step, const TypeRange& range,
                       double slowness) const;
    struct DashSeen;
    DashSeen seeDash(const MovementStep& step, double a, double v) const;
    void boundEvident(Power& p, const Tracker& t, const TypeRange& range, const DashSeen& d,
                      double slowness) const;
    Power measureFlipped(const Tracker& t, const MovementStep& step, const TypeRange& range,
                         double slowness) const;
    void finishMeasure(Power& p, const Tracker& t, const MovementStep& step, const TypeRange& range,
                       double a, double v, double noise_max, double rand) const;
    void applyStep(Tracker& t, const Power& power, const TypeRange& range) const;
    void applyStaminaBounds(Tracker& t, const Power& power, const TypeRange& range) const;
    static double tiredBound(Tracker& t, double hi, double after_lo, bool spent);
    void stepRecoveryEffort(Tracker& t, const Power& power, const TypeRange& range, double after_lo,
                            double after_hi, double tired) const;
    void followFlatOut(Tracker& t, const Power& power) const;
    void followRhythm(Tracker& t, const Power& power, double inc_max) const;
    void publish(Tracker& t) const;
    void refreshNoise();
    void keepView(const MovementView& view);

    const ServerParam* M_sp;  // ServerParam::i(), read often
    std::array<std::array<Tracker, MAX_PLAYER>, kTeams> M_trackers{};
    std::array<std::array<MovementStep, MAX_PLAYER>, kTeams> M_steps{};
    MovementView M_prev;
    // The views' players, copied: the caller's pointers do not outlive update().
    std::array<std::array<SeenPlayer, MAX_PLAYER>, kTeams> M_prev_players{};
    bool M_have_prev = false;
    SideID M_our_side = LEFT;

    // The direction rate at 0, 90 and 180 degrees, how steep it is in |dir| between, its least,
    // and which of those kinks are peaks or troughs (prepared with the type table).
    struct RateShape {
        std::array<double, 3> at{{1.0, 0.4, 0.7}};
        double slope_front = 0.6 / 90.0;
        double slope_back = 0.3 / 90.0;
        double lowest = 0.4;
        std::array<bool, 3> peak{{true, false, true}};
        std::array<bool, 3> trough{{false, true, false}};
    };
    RateShape M_rates;
    // The server's noise factor (player_rand, times the larger team factor where those apply)
    // and what of its variance lies along one direction per squared speed, set each view.
    double M_rand = 0.0;
    double M_along_factor = 0.0;

    std::vector<TypeRange> M_ranges;  // by type id, then the range over every type
    // Per opponent, the candidates last asked for and their range.
    std::array<TypeSet, MAX_PLAYER> M_candidate_sets{};
    std::array<TypeRange, MAX_PLAYER> M_candidate_ranges{};
    int M_type_count = -1;
    std::size_t M_type_map_size = 0;
    Estimate M_unknown;
    MovementStep M_no_step;
};

}  // namespace rcsc

#endif
