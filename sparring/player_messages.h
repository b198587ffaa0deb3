// What a sparring player reads from the server's player protocol (version 19): the init
// reply, the body sense, the visual sense (only the ball and the goals), the referee and
// the coach's type changes. Each parser takes one datagram and answers false, touching
// nothing it promised, for anything else or anything malformed: a datagram never crashes
// a player, whatever its bytes.
#ifndef SPARRING_PLAYER_MESSAGES_H
#define SPARRING_PLAYER_MESSAGES_H

#include <string>
#include <string_view>

namespace sparring {

// "(init l 3 before_kick_off)": side 'l' or 'r', uniform number 1..11, the play mode.
struct InitReply {
    char side = '?';
    int unum = 0;
    std::string mode;
};
bool parseInitReply(std::string_view text, InitReply& out);

// "(sense_body T (view_mode ..) (stamina S E C) ...)": the time, stamina and capacity.
struct BodySense {
    long time = 0;
    double stamina = 0.0;
    double effort = 0.0;
    double capacity = 0.0;
};
bool parseBodySense(std::string_view text, BodySense& out);

// The ball and a goal, relative to the player's head (the sparring players never turn the
// neck, so relative to its body): distance and direction in degrees.
struct Sighting {
    bool seen = false;
    double dist = 0.0;
    double dir = 0.0;
};
struct VisualSense {
    long time = 0;
    Sighting ball;
    Sighting goal_l;  // (g l)
    Sighting goal_r;  // (g r)
};
bool parseVisualSense(std::string_view text, VisualSense& out);

// "(hear T referee MODE)".
bool parseRefereeHear(std::string_view text, long& time, std::string& mode);

// "(change_player_type U T)" (a teammate's new type) or "(change_player_type U)" (an
// opponent's, type unknown: `type` is -1).
bool parseTypeChange(std::string_view text, int& unum, int& type);

// The value of entry NAME of a parameter message, "(server_param ...(NAME VALUE)...)";
// false if it is absent or not a number.
bool readParamValue(std::string_view message, std::string_view name, double& value);

}  // namespace sparring

#endif
