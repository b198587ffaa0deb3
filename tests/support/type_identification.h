// When an opponent's type can be known in principle, for the tests of its identification.
#ifndef TESTS_SUPPORT_TYPE_IDENTIFICATION_H
#define TESTS_SUPPORT_TYPE_IDENTIFICATION_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/vector_2d.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>

#include <cmath>

namespace testsupport {

inline bool isSetPlayMode(rcsc::GameMode::Type t) {
    return t == rcsc::GameMode::KickOff_ || t == rcsc::GameMode::KickIn_ ||
           t == rcsc::GameMode::FreeKick_ || t == rcsc::GameMode::CornerKick_ ||
           t == rcsc::GameMode::GoalKick_ || t == rcsc::GameMode::IndFreeKick_;
}

// Where the referee may have moved opponent `pos` under `mode`, the opponents playing on
// `opponent_side`: within offside_kick_margin + 2.5 m of the ball if the set play is against
// them (or the mode is a goal, an offence ...), in and 2.5 m around the penalty areas at a
// goal kick against them, within 2.8 m of the half line at a kick-off.
inline bool isRefereeReach(const rcsc::GameMode& mode, rcsc::SideID opponent_side,
                           const rcsc::Vector2D& ball, const rcsc::Vector2D& pos) {
    if (mode.type() == rcsc::GameMode::PlayOn) {
        return false;
    }
    const bool against = !isSetPlayMode(mode.type()) || mode.side() != opponent_side;
    const double clear = rcsc::ServerParam::i().offsideKickMargin() + 2.5;
    const bool near_area = std::fabs(pos.x) > 52.5 - 16.5 - 2.5 && std::fabs(pos.y) < 20.16 + 2.5;
    return (against && pos.dist(ball) < clear) ||
           (against && mode.type() == rcsc::GameMode::GoalKick_ && near_area) ||
           (mode.type() == rcsc::GameMode::KickOff_ && std::fabs(pos.x) < 2.8);
}

// When a type becomes identifiable in principle: the first step after the change, between
// two views one cycle apart, in which the opponent moved at least 5 cm by the movement model
// alone. That needs: a mode in which objects move in both views; where either is not
// play_on, the opponent out of the referee's reach in both views under both modes
// (isRefereeReach) and not the goalie; no tackle or foul flag; no other player within
// 0.9 m and the ball not within 0.885 m in the later view (no collision); more than 2 m from
// the posts and inside the lines 0.1 m short of where the server stops players.
inline bool isCleanMovement(const rcsc::SeeGlobalMessage& before, const rcsc::GameMode& mode_before,
                            const rcsc::SeeGlobalMessage& after, const rcsc::GameMode& mode_after,
                            const rcsc::SeenPlayer& p0, const rcsc::SeenPlayer& p1,
                            rcsc::SideID opponent_side) {
    if (after.time != before.time + 1) {
        return false;
    }
    for (const rcsc::GameMode* m : {&mode_before, &mode_after}) {
        if (m->type() == rcsc::GameMode::BeforeKickOff || m->type() == rcsc::GameMode::TimeOver ||
            m->isPenaltyKickMode()) {
            return false;
        }
    }
    const bool play_on =
        mode_before.type() == rcsc::GameMode::PlayOn && mode_after.type() == rcsc::GameMode::PlayOn;
    if (!play_on) {
        if (p0.goalie || p1.goalie) {
            return false;
        }
        for (const rcsc::GameMode* m : {&mode_before, &mode_after}) {
            for (const rcsc::Vector2D* ball : {&before.ball_pos, &after.ball_pos}) {
                if (isRefereeReach(*m, opponent_side, *ball, p0.pos) ||
                    isRefereeReach(*m, opponent_side, *ball, p1.pos)) {
                    return false;
                }
            }
        }
    }
    if (p0.tackling || p0.fouled || p1.tackling || p1.fouled) {
        return false;
    }
    for (std::size_t i = 0; i < after.player_count; ++i) {
        const rcsc::SeenPlayer& other = after.players[i];
        if (&other != &p1 && other.pos.dist(p1.pos) < 0.9) {
            return false;
        }
    }
    if (after.ball_pos.dist(p1.pos) < 0.885) {
        return false;
    }
    for (const double x : {-52.5, 52.5}) {
        for (const double y : {-7.01, 7.01}) {
            if (p1.pos.dist(rcsc::Vector2D(x, y)) < 2.0) {
                return false;
            }
        }
    }
    if (std::fabs(p1.pos.x) >= 57.4 || std::fabs(p1.pos.y) >= 38.9) {
        return false;
    }
    return p1.pos.dist(p0.pos) >= 0.05;
}

}  // namespace testsupport

#endif
