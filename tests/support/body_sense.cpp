#include "tests/support/body_sense.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace testsupport {

namespace {

// The player's "(s S E R C)" in a show line as text, and its type; false when absent.
bool findPlayer(const std::string& show, const std::string& tag, int* type, std::string* s) {
    const std::size_t at = show.find(tag);
    if (at == std::string::npos || std::sscanf(show.c_str() + at + tag.size(), "%d", type) != 1) {
        return false;
    }
    const std::size_t begin = show.find("(s ", at);
    const std::size_t end = show.find(')', begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return false;
    }
    *s = show.substr(begin + 3, end - begin - 3);
    return true;
}

void addBodySense(PlayerBodyLog& log, long time, const std::string& s) {
    std::istringstream numbers(s);
    std::string stamina, effort, recovery, capacity;
    numbers >> stamina >> effort >> recovery >> capacity;
    log.heard += "(sense_body " + std::to_string(time) + " (view_mode high normal) (stamina " +
                 stamina + " " + effort + " " + capacity +
                 ") (speed 0 0) (head_angle 0) (kick 0) (dash 0) (turn 0) (say 0))\n";
    log.steps.push_back({time, std::stod(stamina), std::stod(recovery)});
}

}  // namespace

PlayerBodyLog readPlayerBodyLog(const std::string& name, char side, int unum) {
    PlayerBodyLog log;
    std::vector<double> inc_max;
    const std::string tag = std::string("((") + side + " " + std::to_string(unum) + ") ";
    std::istringstream in(readFile(fixturePath(name)));
    for (std::string line; std::getline(in, line);) {
        long time = 0;
        int id = 0;
        double value = 0.0;
        char mode[32] = {};
        if (std::sscanf(line.c_str(),
                        "(player_type (id %d)(player_speed_max %*f)(stamina_inc_max %lf", &id,
                        &value) == 2) {
            inc_max.resize(std::max<std::size_t>(inc_max.size(), id + 1));
            inc_max[id] = value;
        } else if (std::sscanf(line.c_str(), "(playmode %ld kick_off_%1[lr])", &time, mode) == 2) {
            log.heard += "(hear " + std::to_string(time - 1) + " referee kick_off_" + mode + ")\n";
        } else if (std::sscanf(line.c_str(), "(show %ld ", &time) == 1) {
            int type = 0;
            std::string s;
            if (!findPlayer(line, tag, &type, &s)) {
                ADD_FAILURE() << name << ": no " << tag << "in the show line of " << time;
                return log;
            }
            if (log.types.empty() || log.types.back() != type) {
                log.types.push_back(type);
            }
            addBodySense(log, time, s);
        }
    }
    if (!log.types.empty() && log.types.front() < static_cast<int>(inc_max.size())) {
        log.stamina_inc_max = inc_max[log.types.front()];
    }
    return log;
}

}  // namespace testsupport
