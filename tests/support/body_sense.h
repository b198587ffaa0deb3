// What a player heard of its own body in a real match, rebuilt from the server's game log, for
// tests of the players' side of the say formats (the worked example of say-messages.md).
#ifndef TESTS_SUPPORT_BODY_SENSE_H
#define TESTS_SUPPORT_BODY_SENSE_H

#include <string>
#include <vector>

namespace testsupport {

// One step of the player: its (s STAMINA EFFORT RECOVERY CAPACITY) in the show line of `time`.
struct BodyStep {
    long time = 0;
    double stamina = 0.0;
    double recovery = 0.0;
};

struct PlayerBodyLog {
    std::vector<int> types;        // every type the player had, in order
    double stamina_inc_max = 0.0;  // of its first type
    // What the player heard, one message a line: "(sense_body T (view_mode high normal)
    // (stamina S E C) ...)" for every show line, S E C as the game log writes them (the server
    // writes both the same way), and "(hear T referee kick_off_X)" where the referee called a
    // kick-off (the log shows the mode after the step, at T + 1).
    std::string heard;
    std::vector<BodyStep> steps;  // one per body sense, in order
};

// Player `unum` of side 'l' or 'r' in "NAME.rcg.gz" of tests/fixtures/. Fails the calling test
// on a show line without the player.
PlayerBodyLog readPlayerBodyLog(const std::string& name, char side, int unum);

}  // namespace testsupport

#endif
