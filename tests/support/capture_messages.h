// Taking a capture's messages apart the way a coach would, for tests and benchmarks that
// drive a framework piece without the whole agent.
#ifndef TESTS_SUPPORT_CAPTURE_MESSAGES_H
#define TESTS_SUPPORT_CAPTURE_MESSAGES_H

#include <rcsc/common/types.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace testsupport {

// The parameter tables are process-wide: every test starts from the server's defaults.
inline void resetParams() {
    rcsc::ServerParam::instance().setDefaults();
    rcsc::PlayerParam::instance().setDefaults();
    rcsc::PlayerTypeSet::instance().clear();
    rcsc::PlayerTypeSet::instance().resetDefaultType();
}

// A server_param, player_param or player_type message goes into its table: true. Anything
// else: false.
inline bool takeParameterMessage(const std::string& msg) {
    if (msg.rfind("(server_param ", 0) == 0) {
        rcsc::ServerParam::instance().parse(msg);
        rcsc::PlayerTypeSet::instance().resetDefaultType();
    } else if (msg.rfind("(player_param ", 0) == 0) {
        rcsc::PlayerParam::instance().parse(msg);
    } else if (msg.rfind("(player_type ", 0) == 0) {
        rcsc::PlayerTypeSet::instance().parse(msg);
    } else {
        return false;
    }
    return true;
}

// "(hear T referee WHAT)": true and WHAT.
inline bool refereeMessage(const std::string& msg, std::string& what) {
    if (msg.rfind("(hear ", 0) != 0) {
        return false;
    }
    std::istringstream in(msg.substr(6));
    std::string t, who;
    in >> t >> who >> what;
    if (who != "referee" || what.empty() || what.back() != ')') {
        return false;
    }
    what.pop_back();
    return true;
}

// "(change_player_type U)", an opponent's change: true and U (1 .. 11).
inline bool opponentChangeNotice(const std::string& msg, int& unum) {
    if (msg.rfind("(change_player_type ", 0) != 0) {
        return false;
    }
    std::istringstream in(msg.substr(20));
    std::string first, second;
    in >> first >> second;
    if (!second.empty() || first.empty() || first.back() != ')') {
        return false;  // our own change "U T)", or a goalie designation
    }
    unum = std::atoi(first.c_str());
    return unum >= 1 && unum <= rcsc::MAX_PLAYER;
}

}  // namespace testsupport

#endif
