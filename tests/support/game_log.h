// The real server's own logs of a capture: the game log (.rcg, ULG6 text), with every
// player's state after every step, and the text log (.rcl), with every player's commands.
// Tests hold the practice server's physics to them.
#ifndef TESTS_SUPPORT_GAME_LOG_H
#define TESTS_SUPPORT_GAME_LOG_H

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// A player in one show line. Angles in degrees, as the game log writes them.
struct LogPlayer {
    int type = 0;
    unsigned state = 0;  // the server's state bits (0x400 ball, 0x800 player collision, ...)
    double x = 0.0, y = 0.0, vx = 0.0, vy = 0.0, body = 0.0;
    double stamina = 0.0, effort = 0.0, recovery = 0.0, capacity = 0.0;
    int dashes = 0;  // the server's count of dashes so far
};

// One show line: the time, the play mode in force, the ball and the 22 players (left 1 to
// 11, then right 1 to 11).
struct LogShow {
    long time = 0;
    std::string mode;
    double ball_x = 0.0, ball_y = 0.0, ball_vx = 0.0, ball_vy = 0.0;
    std::array<LogPlayer, 22> players;
};

struct GameLog {
    std::vector<LogShow> shows;
    // player_type id -> parameter -> value, and the server_param entries that are numbers.
    std::map<int, std::map<std::string, double>> types;
    std::map<std::string, double> server;
};

// "NAME.rcg.gz" of tests/fixtures/. Fails the calling test on a line it cannot read.
GameLog readGameLog(const std::string& name);

// The players' commands in "NAME.rcl.gz" of tests/fixtures/: (time, stopped) -> player index
// (as in LogShow::players) -> the command text, e.g. "(dash 100 46)(done)". `left_team` is
// the name of the left team.
using PlayerCommands = std::map<std::pair<long, long>, std::map<int, std::string>>;
PlayerCommands readPlayerCommands(const std::string& name, const std::string& left_team);

}  // namespace testsupport

#endif
