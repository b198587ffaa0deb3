// Identification of the opponents' player types from the global view.
#ifndef RCSC_WORLD_OPPONENT_TYPE_ANALYZER_H
#define RCSC_WORLD_OPPONENT_TYPE_ANALYZER_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/game_time.h>
#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/world/movement_step.h>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace rcsc {

// The server never tells a coach an opponent's type, only that opponent U changed
// ("(change_player_type U)"). The world model hands this class every such notice and every
// see_global (not the look replies), in the order received, with the play mode in force and
// both teams' players. The types and parameters come from PlayerTypeSet::i(), ServerParam::i()
// and PlayerParam::i(). The candidates are the ids below PlayerParam::i().playerTypes() (at
// most kMaxTypes) that the type set holds: a type the server's message of never arrived is
// no candidate, so an opponent of that type fits none and stays unknown. The analysis starts
// over when the types change. Nothing is analysed while the server's parameters are not
// known to have arrived, and the server's limits on types are not applied while the player
// parameters are not (setParametersReceived()): defaults in their place could mislead it.
//
// typeOf() names a type only when what the opponent's movement showed since its notice, with
// the server's limits on types, leaves exactly that one: it never guesses. Deterministic; the
// state is fixed-size and update() does not allocate.
class OpponentTypeAnalyzer {
  public:
    // Type ids from 0 to kMaxTypes - 1 can be analysed; with more types the analyser names
    // none.
    static constexpr int kMaxTypes = 128;

    // One global view, as the world model hands it over.
    struct Snapshot {
        GameTime time;
        GameMode mode;  // the play mode in force when the view arrived
        // False when the world model does not know the play mode (a coach that joined
        // during play, a referee message lost): `mode` is then no belief. A step in which the
        // clock advanced by one is still one in which objects moved, and the referee may
        // have moved anybody within the reach of any set play.
        bool mode_known = true;
        Vector2D ball_pos;
        Vector2D ball_vel;
        // Indexed by uniform number - 1; null when the player is not in the view. The
        // pointers need to stay valid only during update().
        std::array<const SeenPlayer*, MAX_PLAYER> teammates{};
        std::array<const SeenPlayer*, MAX_PLAYER> opponents{};
        // The opponents' side on the server, NEUTRAL when unknown (the referee's moves are
        // then taken to reach both teams).
        SideID opponent_side = NEUTRAL;
    };

    OpponentTypeAnalyzer();

    // Forgets everything: no opponent has been announced as changed. Call it when the coach
    // connects, before the server's initial messages (they announce every opponent whose type
    // is not the default one).
    void reset();

    // Whether server_param and player_param have arrived; both count as arrived until told
    // otherwise.
    void setParametersReceived(bool server_param, bool player_param);
    bool serverParamReceived() const { return M_server_param_received; }
    bool playerParamReceived() const { return M_player_param_received; }

    // Opponent `unum` (1 .. 11) has been given a new type; what was learnt of it is dropped
    // and it is of unknown type until its movement identifies it. `time` is the time of the
    // last view before the notice: a cycle above 0 marks a change after the first kick-off.
    // Other numbers are ignored.
    void handleTypeChanged(int unum, const GameTime& time);

    // One see_global, in the order received. Views older than the last one are ignored, and
    // so are copies of it (the same cycle, mode and numbers) where objects move.
    void update(const Snapshot& snapshot);

    // The type of opponent `unum` as far as it is known: its notice may have been lost, so
    // an opponent without one is of the default type only once its movement has left that
    // type alone (until then Hetero_Unknown), and one that had a notice is Hetero_Unknown
    // until its type is identified, then the identified id. Hetero_Unknown for numbers
    // outside 1 .. 11.
    int typeOf(int unum) const;
    // As typeOf(), but the default type for an opponent without a notice (and whose movement
    // has not shown a lost one): the server's rule, for estimates that must take some type.
    int likelyTypeOf(int unum) const;

    // A closed range of reals: what the printed numbers pin a value to.
    struct Interval {
        double lo = 0.0;
        double hi = 0.0;
    };

    using TypeMask = std::bitset<kMaxTypes>;
    // The types opponent `unum` may have as far as its movement has shown: since its last
    // notice, or for one without a notice those that fitted every movement the default type
    // fitted (a lost notice's type among them); the one type typeOf() names once it names
    // one. Every type for numbers outside 1 .. 11.
    TypeMask candidatesOf(int unum) const;

  private:
    // With a type missing, the width to which an opponent's decay must be pinned.
    static constexpr double kPinnedDecayWidth = 2e-4;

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
        // Another player within collision reach (opponents only, once the types are ready).
        bool crowded = false;
    };

    struct View {
        bool valid = false;
        long cycle = 0;
        GameMode::Type mode = GameMode::BeforeKickOff;
        SideID mode_side = NEUTRAL;
        bool mode_known = true;
        SideID opponent_side = NEUTRAL;
        bool ball_ok = false;  // the ball's numbers are usable
        Vector2D ball_pos;
        Vector2D ball_vel;
        std::array<Body, MAX_PLAYER> teammates{};
        std::array<Body, MAX_PLAYER> opponents{};
        int kickers = 0;           // players with the 'k' flag, of both teams
        bool tackle_seen = false;  // some player with the 't' flag
    };

    // Where the referee may have moved players in a step: the reach of the previous view and
    // of the current one, each with its view's ball (refereeReaches()).
    struct RefereeReaches {
        std::array<RefereeReach, 2> reach{};
        std::array<const Vector2D*, 2> ball{};
    };

    // How the previous view and the current one are related.
    struct Step {
        bool one_step = false;      // the cycle advanced by exactly one
        bool repeated = false;      // same cycle in a frozen mode in which objects move
        bool moving = false;        // objects moved between the two views
        bool referee_free = false;  // both in play_on
        bool refereed = false;      // objects moved, not both in play_on: the referee may act
        bool ball_kicked = false;   // the ball was provably accelerated by a kick
        int kickers = 0;            // players with the 'k' flag in the current view
        bool tackle_seen = false;   // some player with the 't' flag in the current view
        RefereeReaches referee;     // refereed: the referee's reach in both views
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
        // Without a notice: the types every movement that fitted the default type fitted.
        TypeMask default_evidence = TypeMask().set();
        // The decay the movement pinned since the candidates started over.
        double decay_lo = 0.0;
        double decay_hi = 1.0;
        // The types that fitted the last free decay of the velocity, if it ended at view
        // r2_view.
        TypeMask r2_mask;
        long r2_view = -1;
    };

    // A change after the first kick-off, for the tally of the types handed out.
    struct SubRecord {
        long seq = 0;
        int type = Hetero_Unknown;
    };
    static constexpr int kMaxSubRecords = 32;

    bool refreshTypes();
    void readServerLimits();
    void readTypeLimits();
    void restartAll();
    bool isCopyOfCurrent(const Snapshot& snapshot) const;
    void readView(const Snapshot& snapshot, View& view) const;
    void noteBeforeKickOff(const View& cur);
    void noteKickOff();
    Step classifyStep(const View& prev, const View& cur) const;
    void markCrowdedOpponents(View& view);
    bool isClearOfCollisions(const View& view, int opponent_index) const;
    RefereeReaches refereeReaches(const View& prev, const View& cur) const;
    bool isClearOfRefereeMoves(const Step& step, const View& prev, const View& cur,
                               int opponent_index) const;
    static bool hasPlayerWithin(const View& view, const Vector2D& pos, double reach);
    bool isNearPost(const Vector2D& pos, double clearance) const;
    bool ballWasKicked(const View& prev, const View& cur) const;
    void analyzeOpponent(int index, const Step& step, const View& prev, const View& cur);
    template <typename Fits>
    TypeMask typesThatFit(Fits fits) const;
    template <typename Fits>
    TypeMask typesWithDecayIn(const Interval& decay, Fits fits) const;
    void indexDecays();
    template <typename Fits, typename FitsEvery>
    TypeMask focusedEvidence(const Interval& decay, int focus, Fits fits,
                             FitsEvery fits_every) const;
    // The decay each pins goes to `decay`. `focus`: settledType() of the opponent.
    TypeMask displacementEvidence(const Body& before, const Body& after, int focus,
                                  Interval& decay) const;
    TypeMask freeDecayEvidence(const Body& before, const Body& after, Interval& decay) const;
    TypeMask kickEvidence(const Body& kicker_before, const View& prev) const;
    // False when the evidence fitted none of the candidates.
    bool applyEvidence(Opponent& opponent, const TypeMask& evidence);
    // True when the evidence fits the default type.
    bool checkDefaultType(Opponent& opponent, const TypeMask& evidence, const View& cur);
    bool isDefaultConfirmed(const Opponent& opponent) const;
    TypeMask structuralExclusions(int index, const View& cur) const;
    void applyStructure(const View& cur);
    bool decideIdentity(int index);
    bool isPinnedBeyondMissingTypes(const Opponent& opponent) const;
    static int settledType(const Opponent& opponent);
    bool movesObjects(const View& view) const;

    // The operations on one opponent's record.
    void beginChange(Opponent& opponent, bool after_kick_off);
    void forgetEvidence(Opponent& opponent, const TypeMask& candidates, bool supported);
    void setIdentified(Opponent& opponent, int id);

    bool M_server_param_received = true;
    bool M_player_param_received = true;

    // The type table, rebuilt by refreshTypes().
    bool M_types_ready = false;
    int M_type_count = 0;
    std::size_t M_type_map_size = 0;
    std::array<TypeLimits, kMaxTypes> M_limits{};
    TypeMask M_all_types;
    TypeMask M_unusable_types;  // those of M_all_types the relations do not apply to
    // The usable types by decay_hi, ascending, with the smallest decay_lo from each entry on.
    struct DecayEntry {
        TypeLimits lim;
        double min_decay_lo = 0.0;
        int id = 0;
    };
    std::array<DecayEntry, kMaxTypes> M_decay_index{};
    std::size_t M_decay_index_size = 0;
    // Over the usable types: the largest decay_lo, the smallest speed_max_hi and accel_max_hi,
    // the largest speed_max_lo.
    struct UsableBounds {
        double decay_lo_max = -std::numeric_limits<double>::infinity();
        double speed_max_hi_min = std::numeric_limits<double>::infinity();
        double speed_max_lo_max = -std::numeric_limits<double>::infinity();
        double accel_max_hi_min = std::numeric_limits<double>::infinity();
    };
    UsableBounds M_usable_bounds;
    double M_max_player_size = 0.0;
    bool M_types_missing = false;   // some id below the count has no record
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

    // The last two views: the current one is M_views[M_cur_view], the one before the other.
    std::array<View, 2> M_views{};
    std::size_t M_cur_view = 0;
    // Both teams' players (teammates 0 .. 10, opponents 11 .. 21) in the order of their x in
    // the last view, absent ones last (markCrowdedOpponents()).
    std::array<std::uint8_t, 2 * MAX_PLAYER> M_x_order{};
    long M_view_count = 0;
};

}  // namespace rcsc

#endif
