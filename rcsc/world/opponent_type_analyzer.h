// Identification of the opponents' player types from the global view.
#ifndef RCSC_WORLD_OPPONENT_TYPE_ANALYZER_H
#define RCSC_WORLD_OPPONENT_TYPE_ANALYZER_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/game_time.h>
#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/protocol/see_global.h>

#include <array>

namespace rcsc {

// The server never tells a coach an opponent's type: after "(change_player_type U)" it knows
// only that opponent U changed. This class watches the opponents' movement in the global view
// and names a type only when the observations leave exactly one.
//
// The world model feeds it: every "(change_player_type U)" notice for an opponent, and every
// see_global (not the look replies) with the play mode in force and both teams' players.
// It reads the player types and parameters from PlayerTypeSet::i(), ServerParam::i() and
// PlayerParam::i().
class OpponentTypeAnalyzer {
  public:
    // One global view, as the world model hands it over.
    struct Snapshot {
        GameTime time;
        GameMode mode;  // the play mode in force when the view arrived
        Vector2D ball_pos;
        Vector2D ball_vel;
        // Indexed by uniform number - 1; null when the player is not in the view.
        std::array<const SeenPlayer*, MAX_PLAYER> teammates{};
        std::array<const SeenPlayer*, MAX_PLAYER> opponents{};
    };

    OpponentTypeAnalyzer();

    // Forgets everything: every opponent is of unknown type.
    void reset();

    // Opponent `unum` (1 .. 11) has been given a new type; what was learnt of it is dropped.
    void handleTypeChanged(int unum, const GameTime& time);

    // One see_global.
    void update(const Snapshot& snapshot);

    // The identified type of opponent `unum`, or Hetero_Unknown.
    int typeOf(int unum) const;
};

}  // namespace rcsc

#endif
