// What a player heard of its own body in a real match, rebuilt from the server's game log, for
// tests of the players' side of the say formats (the worked example of say-messages.md).
#ifndef TESTS_SUPPORT_BODY_SENSE_H
#define TESTS_SUPPORT_BODY_SENSE_H

#include "tests/support/game_log.h"

#include <string>
#include <vector>

namespace testsupport {

struct PlayerBodyLog {
    std::vector<int> types;        // every type the player had, in order
    double stamina_inc_max = 0.0;  // of its first type
    // What the player heard, one message a line: "(sense_body T (view_mode high normal)
    // (stamina S E C) ...)" for every show line, the numbers written as the server writes
    // them (as in the game log), and "(hear T referee kick_off_X)" where the referee called
    // a kick-off (the log shows the new mode after the step, at T + 1).
    std::string heard;
    std::vector<const LogPlayer*> steps;  // the player in the show of each body sense
    std::vector<long> times;              // and that show's time
};

// Player `index` (as in LogShow::players) of `log`, which must outlive the result.
PlayerBodyLog readPlayerBodyLog(const GameLog& log, std::size_t index);

}  // namespace testsupport

#endif
