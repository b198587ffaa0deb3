/*
 * Writes the state of a Match out as the bracketed texts a coach receives. The global view and the
 * look reply share one routine, which appends goals, ball and connected players to the caller's
 * string; the protocol version and a look switch decide what may follow a player's neck angle.
 * Nothing is kept between calls, so a message shows the match as it stands at that moment. The
 * team names reply is the one text given a newline here.
 */
#include "practice/server_messages.h"

#include "practice/number_format.h"

#include <cmath>

namespace practice {

using rcsc::LEFT;
using rcsc::RIGHT;
using rcsc::SideID;

namespace {

void appendInt(std::string& out, long value) {
    out += std::to_string(value);
}

// Angles are sent as whole degrees, rounded.
long degrees(double angle) {
    // Halves round away from zero: 2.5 gives 3, and -179.5 gives -180, just outside the range
    // normalizeAngle keeps.
    return std::lround(angle);
}

// "X Y VX VY", each multiplied by `k` (-1 for the side that sees the pitch mirrored).
void appendMotion(std::string& out, double k, const Vector2D& pos, const Vector2D& vel) {
    appendReal(out, k * pos.x);
    out += ' ';
    appendReal(out, k * pos.y);
    out += ' ';
    appendReal(out, k * vel.x);
    out += ' ';
    appendReal(out, k * vel.y);
}

void appendObjects(std::string& out, const Match& match, int version, bool look, bool mirrored) {
    // Negating both axes is a half turn about the centre, so (10, -5) is written as (-10, 5). The
    // goals below are fixed text and stay put.
    const double k = mirrored ? -1.0 : 1.0;
    out += " ((g r) 52.5 0) ((g l) -52.5 0) ((b) ";
    appendMotion(out, k, match.ball().pos, match.ball().vel);
    out += ')';
    for (SideID side : {LEFT, RIGHT}) {
        for (int unum = 1; unum <= 11; ++unum) {
            const SimPlayer& p = match.player(side, unum);
            if (!p.connected) {
                continue;
            }
            out += " (";
            out += playerName(match, side, unum);
            out += ' ';
            appendMotion(out, k, p.pos, p.vel);
            out += ' ';
            // The half turn moves the body angle by 180 and folds it back: 90 becomes 270, then
            // -90. The neck angle is written alike in both views.
            appendInt(out, degrees(mirrored ? normalizeAngle(p.body + 180.0) : p.body));
            out += ' ';
            appendInt(out, degrees(p.neck));
            const bool pointing = p.point_cycles > 0 && version >= 8;
            // The old look element ends at the neck angle, so it closes its own bracket before
            // skipping the rest.
            if (look && version < 13) {
                out += ')';
                continue;
            }
            if (pointing) {
                out += ' ';
                appendInt(out, degrees(directionOf(p.point_to - p.pos)));
            }
            const bool tackling = p.tackle_cycles > 0;
            // At most one of "t" and "k" is written: a tackle hides a kick, and look or a version
            // below 13 has no "k" at all.
            if (look || version < 13) {
                if (tackling) {
                    out += " t";
                }
            } else if (tackling) {
                out += " t";
            } else if (p.kicked) {
                out += " k";
            }
            // Fouls are not simulated, so the "f" flag never shows; cards are.
            if (!look && version >= 14) {
                // One letter stands for the cards: two yellows show as "r" alone, not as "y" and
                // "r".
                if (p.yellow_cards >= 2) {
                    out += " r";
                } else if (p.yellow_cards == 1) {
                    out += " y";
                }
            }
            out += ')';
        }
    }
}

}  // namespace

std::string playerName(const Match& match, SideID side, int unum) {
    const SimPlayer& p = match.player(side, unum);
    std::string out = "(p \"";
    out += match.teamName(side);
    out += "\" ";
    appendInt(out, unum);
    if (p.goalie) {
        out += " goalie";
    }
    out += ')';
    return out;
}

std::string seeGlobalMessage(const Match& match, int version, bool mirrored) {
    std::string out;
    out.reserve(2048);
    out += "(see_global ";
    appendInt(out, match.time());
    appendObjects(out, match, version, false, mirrored);
    out += ')';
    return out;
}

std::string lookMessage(const Match& match, int version) {
    std::string out;
    out.reserve(2048);
    out += "(ok look ";
    appendInt(out, match.time());
    appendObjects(out, match, version, true, false);
    out += ')';
    return out;
}

std::string teamNamesMessage(const Match& match) {
    std::string out = "(ok team_names";
    // Each team is tested by itself, so a lone right team is listed without a left one, and with
    // neither the reply is "(ok team_names)".
    if (match.teamConnected(LEFT)) {
        out += " (team l " + match.teamName(LEFT) + ")";
    }
    if (match.teamConnected(RIGHT)) {
        out += " (team r " + match.teamName(RIGHT) + ")";
    }
    out += ")\n";
    return out;
}

std::string checkBallMessage(const Match& match) {
    return "(ok check_ball " + std::to_string(match.time()) + " " + match.ballPosition() + ")";
}

std::string refereeHear(long time, const std::string& message) {
    return "(hear " + std::to_string(time) + " referee " + message + ")";
}

std::string playerHear(const Match& match, long time, SideID side, int unum,
                       const std::string& text) {
    // The time comes from the caller, unlike in checkBallMessage, which reads it from the match.
    return "(hear " + std::to_string(time) + " " + playerName(match, side, unum) + " \"" + text +
           "\")";
}

std::string clangMessage(const Match& match, SideID side, int unum) {
    return "(clang (ver " + playerName(match, side, unum) + " 7 8))";
}

}  // namespace practice
