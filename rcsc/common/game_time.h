// The game clock as a coach sees it.
#ifndef RCSC_COMMON_GAME_TIME_H
#define RCSC_COMMON_GAME_TIME_H

#include <ostream>
#include <string>

namespace rcsc {

// A point of the game: the server's cycle count and the number of consecutive views in which
// that cycle did not advance (the stopped count). Before kick-off the cycle stays 0 while the
// stopped count grows.
class GameTime {
  public:
    GameTime() = default;
    GameTime(long cycle, long stopped) : M_cycle(cycle), M_stopped(stopped) {}

    long cycle() const { return M_cycle; }
    long stopped() const { return M_stopped; }

    void assign(long cycle, long stopped) {
        M_cycle = cycle;
        M_stopped = stopped;
    }

    bool operator==(const GameTime& other) const {
        return M_cycle == other.M_cycle && M_stopped == other.M_stopped;
    }
    bool operator!=(const GameTime& other) const { return !(*this == other); }
    bool operator<(const GameTime& other) const {
        return M_cycle < other.M_cycle || (M_cycle == other.M_cycle && M_stopped < other.M_stopped);
    }

    // "[cycle, stopped]", as in [0, 11].
    std::string toString() const;

  private:
    long M_cycle = 0;
    long M_stopped = 0;
};

std::ostream& operator<<(std::ostream& os, const GameTime& t);

}  // namespace rcsc

#endif
