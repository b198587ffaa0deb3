/*
 * Walks the game log's show lines once and turns one player's state in each into the text of a
 * body sense. Steps and times grow together with those messages, so equal indices mean the same
 * show. The steps point into the log itself.
 */
#include "tests/support/body_sense.h"

#include <sstream>

namespace testsupport {

PlayerBodyLog readPlayerBodyLog(const GameLog& log, std::size_t index) {
    PlayerBodyLog body;
    std::ostringstream heard;  // the default precision of 6 digits: the server's
    std::string mode;
    for (const LogShow& show : log.shows) {
        if (show.mode != mode && show.mode.rfind("kick_off_", 0) == 0) {
            heard << "(hear " << show.time - 1 << " referee " << show.mode << ")\n";
        }
        mode = show.mode;
        const LogPlayer& player = show.players[index];
        // Only a change from the last type is recorded, so types 0, 0, 3, 0 give 0, 3, 0.
        if (body.types.empty() || body.types.back() != player.type) {
            body.types.push_back(player.type);
        }
        heard << "(sense_body " << show.time << " (view_mode high normal) (stamina "
              << player.stamina << ' ' << player.effort << ' ' << player.capacity
              << ") (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn 0) (say 0))\n";
        body.steps.push_back(&player);
        body.times.push_back(show.time);
    }
    body.heard = heard.str();
    if (!body.types.empty()) {
        const auto type = log.types.find(body.types.front());
        if (type != log.types.end() && type->second.count("stamina_inc_max")) {
            body.stamina_inc_max = type->second.at("stamina_inc_max");
        }
    }
    return body;
}

}  // namespace testsupport
