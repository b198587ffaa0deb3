/*
 * Writes a GameTime as text in two places, whose formats have to be kept alike.
 */
#include <rcsc/common/game_time.h>

namespace rcsc {

std::string GameTime::toString() const {
    return "[" + std::to_string(M_cycle) + ", " + std::to_string(M_stopped) + "]";
}

std::ostream& operator<<(std::ostream& os, const GameTime& t) {
    return os << '[' << t.cycle() << ", " << t.stopped() << ']';
}

}  // namespace rcsc
