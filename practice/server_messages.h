// The texts the server sends to an online coach, built from the state of a match.
#ifndef PRACTICE_SERVER_MESSAGES_H
#define PRACTICE_SERVER_MESSAGES_H

#include "practice/match.h"

#include <string>

namespace practice {

// (p "TEAM" UNUM) or (p "TEAM" UNUM goalie): a player's name in see_global, hear and clang.
std::string playerName(const Match& match, rcsc::SideID side, int unum);

// (see_global TIME ((g r) 52.5 0) ((g l) -52.5 0) ((b) X Y VX VY) ((p ...) X Y VX VY BODY
// NECK[ POINTDIR][ FLAG1][ FLAG2]) ...): goals in the default landmark order, the ball,
// then every connected player, left team first, each in uniform-number order. The flags
// depend on `version`: before 13 only "t"; 13 "t" or "k"; from 14 "t", "k" or "f" (no "f"
// while pointing), then "y" or "r".
// With `mirrored` every position and velocity is turned by half a revolution around the
// centre spot: a plausible view that is wrong everywhere, for fault injection.
std::string seeGlobalMessage(const Match& match, int version, bool mirrored = false);

// (ok look TIME ...): the same objects with the simpler player element of (look),
// "X Y VX VY BODY NECK[ POINTDIR][ t]" from version 13 on, "X Y VX VY BODY NECK" before.
std::string lookMessage(const Match& match, int version);

// (ok team_names (team l NAME) (team r NAME)) with the newline the server puts before the
// NUL; a team without players is left out.
std::string teamNamesMessage(const Match& match);

// (ok check_ball TIME POSITION).
std::string checkBallMessage(const Match& match);

std::string refereeHear(long time, const std::string& message);
std::string playerHear(const Match& match, long time, rcsc::SideID side, int unum,
                       const std::string& text);
std::string clangMessage(const Match& match, rcsc::SideID side, int unum);

}  // namespace practice

#endif
