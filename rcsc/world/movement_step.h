// What one simulation step did to one player, as two consecutive global views show it.
#ifndef RCSC_WORLD_MOVEMENT_STEP_H
#define RCSC_WORLD_MOVEMENT_STEP_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/protocol/see_global.h>

#include <array>

namespace rcsc {

// One global view of both teams, as the world model hands it to the analyses of movement.
struct MovementView {
    long cycle = 0;
    GameMode mode;  // the play mode in force when the view arrived
    // Whether `mode` is known to hold (a coach that joined late knows none until the first
    // referee message). A step of an unknown mode is read for what it shows: in play where the
    // ball is in motion away from the penalty areas, else as in any set play.
    bool mode_known = true;
    Vector2D ball_pos;
    Vector2D ball_vel;
    SideID our_side = NEUTRAL;  // team 0's side on the server; NEUTRAL when unknown
    // Indexed by team (0: ours, 1: theirs), then uniform number - 1; null when not in the view.
    // The pointers need to stay valid only during the call that reads the view.
    std::array<std::array<const SeenPlayer*, MAX_PLAYER>, 2> players{};
};

// How a player's step between two views one simulation step apart came about. The server
// moves a player by its velocity (the old one plus the dash, capped, plus noise), then decays
// the velocity; a collision afterwards pushes the player to touching distance and multiplies
// its velocity by -0.1 (once for every round of collisions: more than one in a set play,
// where the referee's clearing of the kicker's circle repeats them); the referee may put a
// player elsewhere with its velocity zeroed (clearing the circle, a goalie's catch) or move it
// keeping its velocity (the kick-off halves).
struct MovementStep {
    enum class Kind {
        Unseen,    // not in both views, or the views are not one step apart
        Frozen,    // the play mode moves nothing (before kick-off, time over)
        Still,     // no velocity before or after and no move: no dash, and no referee about
        Free,      // moved by its velocity alone: the position matches the velocity
        Collided,  // touching another object afterwards: the velocity was flipped `flips` times
        Placed,    // velocity zeroed by the referee (or a catch): what it did is unseen
        Moved,     // moved otherwise (by the referee keeping the velocity, a tangle of collisions)
    };

    Kind kind = Kind::Unseen;
    // Collided, Moved: a bit for each number of flips j (the velocity times (-0.1)^j) that
    // leaves a change of velocity a dash can give; `flips` is the smallest, the one `velocity`
    // and `accel` are for. No bit: the velocity says nothing of the dash.
    unsigned flip_fits = 0;
    int flips = 0;
    // Still, Placed, Collided, Moved: the referee cannot have moved this player (in play_on, or out
    // of its reach: RefereeReach); not looked at for the other kinds.
    bool referee_free = false;
    bool flagged = false;  // a tackle or foul freeze in either view: no dash
    bool kicked = false;   // the 'k' flag: the step's command was a kick, not a dash
    bool stood = false;    // Placed: neither moved nor had a velocity before
    // Free, Collided, Moved: the velocity the step moved the player with (after the noise,
    // before the decay), and its change from the velocity the earlier view reported.
    // More flips than the rounds of collisions of a crowded set play (the step's own, ten of
    // the referee's clearing, a catch) are taken as a count not known.
    static constexpr int kMaxFlips = 12;
    Vector2D velocity;
    Vector2D accel;
    double body_before = 0.0;  // degrees, as printed (rounded to whole degrees)
    double body_after = 0.0;
};

// The range of a player type's movement parameters over the types the player may have, and
// of the sizes of every type (for the other players).
struct MovementParams {
    double decay_lo = 0.4;
    double decay_hi = 0.4;
    // 0.5 (decay_lo + decay_hi) and 0.5 (decay_hi - decay_lo), set with them (worked out with
    // the range, not in every step).
    double decay_mid = 0.4;
    double decay_spread = 0.0;
    double size_lo = 0.3;
    double size = 0.3;      // the largest player_size
    double accel_hi = 0.6;  // the largest acceleration a dash can give
    double other_size_lo = 0.3;
    double other_size_hi = 0.3;
};

// Whether the referee can have moved a player of `side` (NEUTRAL: unknown) in a step under
// `mode` (not known: any); covers() tells it for a player at `pos`, the ball at `ball`. Outside
// play_on the referee puts back onto the circle of radius `clear_radius` round the ball the
// players of the side a set play is against (or of either side, in the other modes), the players
// of that side in the kicker's penalty area at a goal kick onto its edge, and anyone on the wrong
// side of the half line at a kick-off. `size` is the largest player's radius. Goalies, and players
// beyond the pitch's margin, are the caller's to exclude. What depends on the mode alone is
// worked out once, for the many positions a view asks about. Default-constructed, it covers
// nothing, as in play_on.
class RefereeReach {
  public:
    RefereeReach() = default;
    RefereeReach(const GameMode& mode, bool mode_known, SideID side, double clear_radius,
                 double size);

    bool covers(const Vector2D& ball, const Vector2D& pos) const;

  private:
    double M_clear_radius = 0.0;
    double M_size = 0.0;
    bool M_clears = false;     // onto the circle round the ball
    bool M_goal_kick = false;  // out of the kicker's penalty area
    bool M_kick_off = false;   // off the half line
};

// The step of player (team, unum) from `prev` to `cur` (both views of one step: the cycle
// advanced by one, or stayed in a mode that moves objects while the clock stands; where a
// view's mode is not known, the views themselves tell which, and anything else is Unseen).
MovementStep analyzeMovementStep(const MovementView& prev, const MovementView& cur, int team,
                                 int unum, const MovementParams& params);

}  // namespace rcsc

#endif
