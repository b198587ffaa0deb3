// The coach's global view, as one typed message.
#ifndef RCSC_PROTOCOL_SEE_GLOBAL_H
#define RCSC_PROTOCOL_SEE_GLOBAL_H

#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>

#include <array>
#include <cstddef>
#include <string_view>

namespace rcsc {

class SExpReader;

// One player of a see_global (or look) message, as the server printed it. `team` is a view
// into the message text.
struct SeenPlayer {
    std::string_view team;
    int unum = 0;
    bool goalie = false;
    Vector2D pos;
    Vector2D vel;       // after the step's decay
    double body = 0.0;  // absolute, degrees
    double neck = 0.0;  // relative to the body, degrees
    bool pointing = false;
    double point_dir = 0.0;  // absolute, degrees; only while pointing
    bool kicking = false;    // 'k': kicked in the previous cycle
    bool tackling = false;   // 't': in the tackle freeze
    bool fouled = false;     // 'f': frozen after a foul charge
    bool yellow_card = false;
    bool red_card = false;
};

// "(see_global TIME GOAL GOAL BALL PLAYER*)" or "(ok look TIME ...)". The goals are read
// and passed over. At most kMaxPlayers players are kept; a message that lists more is
// malformed.
struct SeeGlobalMessage {
    static constexpr std::size_t kMaxPlayers = 2 * MAX_PLAYER;

    long time = 0;
    Vector2D ball_pos;
    Vector2D ball_vel;
    std::size_t player_count = 0;
    std::array<SeenPlayer, kMaxPlayers> players;
};

// Reads a see_global, or the reply to (look) when `look` is true. False for anything
// malformed (wrong head, missing or unreadable numbers, an unknown flag, unbalanced lists,
// trailing text, a uniform number outside 1 .. 11); `out` is then unspecified.
bool parseSeeGlobal(std::string_view text, SeeGlobalMessage& out, bool look = false);

// The same for a reader that has just read the message's head, "(see_global" (or "(ok look"):
// the rest of the message, to its end.
bool parseSeeGlobalBody(SExpReader& r, SeeGlobalMessage& out);

}  // namespace rcsc

#endif
