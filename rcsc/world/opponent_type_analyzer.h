// Identification of the opponents' player types from the global view.
#ifndef RCSC_WORLD_OPPONENT_TYPE_ANALYZER_H
#define RCSC_WORLD_OPPONENT_TYPE_ANALYZER_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/game_time.h>
#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/protocol/see_global.h>

#include <array>
#include <bitset>
#include <cstddef>

namespace rcsc {

// The server never tells a coach an opponent's type: after "(change_player_type U)" it knows
// only that opponent U changed. This class watches the opponents' movement in the global view
// and names a type only when the observations leave exactly one.
//
// The world model feeds it: every "(change_player_type U)" notice for an opponent, and every
// see_global (not the look replies) with the play mode in force and both teams' players.
// It reads the player types and parameters from PlayerTypeSet::i(), ServerParam::i() and
// PlayerParam::i(); it analyses nothing until the type set holds every id below
// PlayerParam::i().playerTypes() (at most kMaxTypes of them), and starts over when the number
// of types changes.
//
// What counts as evidence, and why it is sound
//
// Every number of a see_global is printed with 6 significant digits, and so is every value of
// a player_type: a printed p stands for some true value within half a unit of its 6th digit.
// All tests below are run on intervals built from these bounds (plus a relative 1e-12 for the
// server's own double arithmetic), never on tolerances picked by hand. A type is dropped
// from an opponent's candidates only when no value inside the intervals fits it.
//
//  1. Decay of the displacement. A step moves a player by its velocity v and then reports
//     u = decay * v, so u_t = decay * (x_t - x_{t-1}) on both axes, whatever the dash and the
//     noise were. This holds only when nothing else moved the player in that step, so a step
//     is used only when: the two views are one simulation step apart (the cycle advanced by
//     exactly one); both are in play_on (where the referee moves nobody), or both are in the
//     same set play and the player is far (offside_kick_margin + 2.5 m) from the ball and
//     2.5 m outside both penalty areas in both views (the referee clears players only near
//     the ball and from the penalty area; the goalie may move itself after a catch), and the
//     player is not a goalie; the player carries no tackle or foul flag; no other player is
//     within two body radii + 0.3 m and the ball is not within a body radius + ball radius +
//     0.5 m (a collision pushes players apart and reverses their velocities); the player is
//     more than 2 m from a goal post and 0.1 m inside the lines at which the server stops
//     players (5 m outside the pitch). One such step pins the decay to about 1e-4 (1e-5 near
//     the centre spot), which singles out a type in most type sets.
//  2. Speed and acceleration of the same step. The velocity before the noise is at most the
//     type's player_speed_max (or, without a dash, the old velocity), and the noise adds at
//     most player_rand times its length, so |x_t - x_{t-1}| <= (1 + player_rand) * that
//     speed. The dash changed the velocity
//     by at most min(player_accel_max, max_dash_power * dash_power_rate * effort_max * the
//     largest direction rate); the velocity cap only shortens that change. The smallest
//     change that explains the displacement, given the noise bound, is compared with it.
//     (Effort never exceeds the type's effort_max after a type change.) Not used with wind.
//  3. Free decay of the velocity. A player that neither dashed nor collided and got no noise
//     keeps u_t = decay * u_{t-1} exactly. The noise (up to player_rand times the speed) is
//     absent only when the speed's squared components round to zero, i.e. below 1e-163 per
//     component: the captures show exact decay exactly there and never above. So a player
//     that stood still long enough is known by its velocity's decay even though its position
//     no longer changes in the 6 printed digits (and a substitute who never moves is
//     identified this way). Two consecutive steps of one type change must both fit (a dash
//     of negligible power could bend one): the types that fit both are the evidence. Used in
//     every mode in which objects move (not before kick-off, not at time over, not in the
//     penalty shoot-out), with the same collision checks as above; the repeated cycles of a
//     frozen clock are used only when the decays of the type set are such that a lost view
//     (two steps, decay squared) cannot fit any type.
//  4. A successful kick. The 'k' flag says the player issued a kick in the previous cycle,
//     even one that missed. The kick is taken as successful only when, in a play_on step, the
//     ball's own motion was free (its velocity is ball_decay times its displacement, it is
//     not near a post and no player is close to it) and yet it changed by more than the
//     ball's noise allows, no other player kicked and nobody is in a tackle. Then the ball was
//     within the kicker's kickable area at the previous view (the kick is executed before
//     the step's movement), which rules out the types whose kickable area is smaller.
//  5. The server's rules on types (on-field tally, rule 7 of change_player_type): at most
//     pt_max players of a team have the same type at once (type 0 exempt with
//     allow_mult_default_type). An identified opponent who is in the view excludes its type
//     for the others; so does, after the first kick-off, an opponent who never got a notice
//     but was on the field before it (the server types such players at the kick-off, and one
//     that got no notice was given type 0), provided that typing happens at all
//     (allow_mult_default_type off and some half to play).
//  6. Used types (rule 5). After the first kick-off a change may only give a type that has
//     been handed out fewer than pt_max times. Counted as handed out: the type, once
//     identified, of every earlier change made after the kick-off, and the type each
//     opponent had at the server's count at the kick-off, when certain: the type of a change
//     announced before a view that still showed before_kick_off at cycle 0, if the opponent
//     kept it into the match, or type 0 for an opponent on the field before the kick-off who
//     got no notice at all. Changes at cycle 0 after the kick-off are free and count nothing.
//
// An opponent without a notice is of the default type by the server's rules; its movement is
// checked all the same, and three pieces of evidence in a row that rule the default type out
// mean that a notice was lost: the opponent then counts as changed, with those pieces as its
// first candidates, and is identified like any other (nothing is counted for the tallies of
// 5 and 6 for it, since when it changed is unknown).
//
// Structural exclusions (5, 6) are applied only when they leave some candidate. A type is
// reported only when a single candidate is left and at least one movement (1 to 4) that
// ruled something out agreed with it, so a lost notice cannot turn the rules alone into a
// wrong name. Evidence that fits no type at all (a collision the checks missed, a teleport)
// is dropped. Evidence that fits some types but none of the candidates is a conflict: it is
// dropped, and after three conflicts in a row the opponent starts over as unknown from the
// latest evidence. A gap in the views (the cycle jumping by more than one) breaks every
// relation across it.
//
// Deterministic; the state is fixed-size and update() does not allocate.
class OpponentTypeAnalyzer {
  public:
    // Type ids from 0 to kMaxTypes - 1 can be analysed; with more types the analyser names
    // none.
    static constexpr int kMaxTypes = 128;

    // One global view, as the world model hands it over.
    struct Snapshot {
        GameTime time;
        GameMode mode;  // the play mode in force when the view arrived
        Vector2D ball_pos;
        Vector2D ball_vel;
        // Indexed by uniform number - 1; null when the player is not in the view. The
        // pointers need to stay valid only during update().
        std::array<const SeenPlayer*, MAX_PLAYER> teammates{};
        std::array<const SeenPlayer*, MAX_PLAYER> opponents{};
    };

    OpponentTypeAnalyzer();

    // Forgets everything: no opponent has been announced as changed. Call it when the coach
    // connects, before the server's initial messages (they announce every opponent whose type
    // is not the default one).
    void reset();

    // Opponent `unum` (1 .. 11) has been given a new type; what was learnt of it is dropped
    // and it is of unknown type until its movement identifies it. `time` is the time of the
    // last view before the notice: a cycle above 0 marks a change after the first kick-off.
    // Other numbers are ignored.
    void handleTypeChanged(int unum, const GameTime& time);

    // One see_global, in the order received. Views older than the last one are ignored.
    void update(const Snapshot& snapshot);

    // The type of opponent `unum`: Hetero_Default while it has had no notice since reset()
    // (and its movement has not shown a lost one), then Hetero_Unknown until its type is
    // identified, then the identified id.
    // Hetero_Unknown for numbers outside 1 .. 11.
    int typeOf(int unum) const;

  private:
    using TypeMask = std::bitset<kMaxTypes>;

    // What the views can be checked against for one type, from its printed values widened
    // by their printing error.
    struct TypeLimits {
        bool usable = false;  // positive decay below 1: the relations apply
        double decay_lo = 0.0;
        double decay_hi = 0.0;
        double speed_max_hi = 0.0;
        double speed_max_lo = 0.0;
        double accel_max_hi = 0.0;
        double kickable_area_hi = 0.0;
    };

    // One player in one view.
    struct Body {
        bool present = false;
        bool goalie = false;
        bool kicking = false;
        bool tackling = false;
        bool fouled = false;
        Vector2D pos;
        Vector2D vel;
        // Printing errors, per coordinate (opponents only).
        Vector2D pos_err;
        Vector2D vel_err;
    };

    struct View {
        bool valid = false;
        long cycle = 0;
        GameMode::Type mode = GameMode::BeforeKickOff;
        SideID mode_side = NEUTRAL;
        bool ball_ok = false;  // the ball's numbers are usable
        Vector2D ball_pos;
        Vector2D ball_vel;
        Vector2D ball_pos_err;
        Vector2D ball_vel_err;
        std::array<Body, MAX_PLAYER> teammates{};
        std::array<Body, MAX_PLAYER> opponents{};
    };

    // How the previous view and the current one are related.
    struct Step {
        bool one_step = false;       // the cycle advanced by exactly one
        bool repeated = false;       // same cycle in a frozen mode in which objects move
        bool moving = false;         // objects moved between the two views
        bool referee_free = false;   // both in play_on
        bool same_set_play = false;  // both in the same set play
        bool ball_kicked = false;    // evidence 4: the ball was provably accelerated
        int kickers = 0;             // players with the 'k' flag in the current view
        bool tackle_seen = false;    // some player with the 't' flag in the current view
    };

    // What is known of one opponent.
    struct Opponent {
        bool changed = false;  // some notice since reset(), or a lost one found out
        long notice_seq = 0;
        bool after_kick_off = false;          // the current type came with a change at cycle > 0
        bool confirmed_pre_kick_off = false;  // a before_kick_off view at 0 followed the notice
        bool recount_period = false;          // the current type is the one counted at kick-off
        bool seen_before_kick_off = false;    // in a before_kick_off view at cycle 0
        bool typed_default = false;           // never noticed, typed 0 by the server at kick-off
        int recount_type = Hetero_Unknown;    // its type at the server's count, when known
        int sub_record = -1;                  // index into M_subs for a change after kick-off
        TypeMask candidates;
        bool supported = false;  // some discriminating movement agreed with the candidates
        int conflicts = 0;       // changed: against the candidates; not: against the default type
        bool dirty = false;      // candidates or support changed since the last decision
        int identified = Hetero_Unknown;
        // Evidence 3: the types that fitted the last free-decay step, if it ended at view
        // r2_view.
        TypeMask r2_mask;
        long r2_view = -1;
    };

    // A change after the first kick-off, for evidence 6.
    struct SubRecord {
        long seq = 0;
        int type = Hetero_Unknown;
    };
    static constexpr int kMaxSubRecords = 32;

    bool refreshTypes();
    void restartAll();
    void readView(const Snapshot& snapshot, View& view) const;
    Step classifyStep(const View& prev, const View& cur) const;
    bool isClearOfCollisions(const View& view, int opponent_index) const;
    bool isClearOfRefereeMoves(const View& prev, const View& cur, int opponent_index) const;
    bool ballWasKicked(const View& prev, const View& cur) const;
    void analyzeOpponent(int index, const Step& step, const View& prev, const View& cur);
    TypeMask displacementEvidence(const Body& before, const Body& after) const;
    TypeMask freeDecayEvidence(const Body& before, const Body& after) const;
    TypeMask kickEvidence(const Body& kicker_before, const View& prev) const;
    void applyEvidence(Opponent& opponent, const TypeMask& evidence);
    void checkDefaultType(Opponent& opponent, const TypeMask& evidence, const View& cur);
    void startOver(Opponent& opponent, const TypeMask& evidence);
    TypeMask structuralExclusions(int index, const View& cur) const;
    void applyStructure(const View& cur);
    bool decideIdentity(int index);
    void noteKickOff();

    // The type table, rebuilt by refreshTypes().
    bool M_types_ready = false;
    int M_type_count = 0;
    std::size_t M_type_map_size = 0;
    std::array<TypeLimits, kMaxTypes> M_limits{};
    TypeMask M_all_types;
    double M_max_player_size = 0.0;
    bool M_lost_view_safe = false;  // no decay squared fits any type's decay

    // Server parameters, read with the types.
    double M_player_rand_hi = 0.0;
    double M_ball_rand_hi = 0.0;
    double M_ball_decay_lo = 0.0;
    double M_ball_decay_hi = 0.0;
    double M_ball_size = 0.0;
    double M_ball_speed_max = 0.0;
    double M_clear_radius = 0.0;  // referee clearance around the ball, plus margin
    double M_goal_half_width = 0.0;
    bool M_wind = false;
    int M_pt_max = 1;
    bool M_default_exempt = false;

    std::array<Opponent, MAX_PLAYER> M_opponents{};
    std::array<SubRecord, kMaxSubRecords> M_subs{};
    int M_sub_count = 0;
    long M_notice_seq = 0;
    bool M_seen_before_kick_off = false;  // some before_kick_off view at cycle 0
    bool M_kicked_off = false;            // some view at a cycle above 0

    View M_prev;
    View M_cur;
    long M_view_count = 0;
};

}  // namespace rcsc

#endif
