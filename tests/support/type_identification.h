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

// When a type becomes identifiable in principle: the first step after the change, between
// two views one cycle apart, in which the opponent moved at least 5 cm by the movement model
// alone. That needs: both views in play_on, or in the same set play with the opponent at
// least offside_kick_margin + 2.5 m from the ball and 2.5 m outside both penalty areas, not
// the goalie (where the referee moves nobody); no tackle or foul flag; no other player within
// 0.9 m and the ball not within 0.885 m in the later view (no collision); more than 2 m from
// the posts and inside the lines 0.1 m short of where the server stops players.
inline bool isCleanMovement(const rcsc::SeeGlobalMessage& before, const rcsc::GameMode& mode_before,
                            const rcsc::SeeGlobalMessage& after, const rcsc::GameMode& mode_after,
                            const rcsc::SeenPlayer& p0, const rcsc::SeenPlayer& p1) {
    if (after.time != before.time + 1) {
        return false;
    }
    const bool play_on =
        mode_before.type() == rcsc::GameMode::PlayOn && mode_after.type() == rcsc::GameMode::PlayOn;
    const bool set_play = mode_before.type() == mode_after.type() &&
                          mode_before.side() == mode_after.side() &&
                          isSetPlayMode(mode_after.type());
    if (!play_on && !set_play) {
        return false;
    }
    if (set_play) {
        const double clear = rcsc::ServerParam::i().offsideKickMargin() + 2.5;
        const auto near_area = [](const rcsc::Vector2D& p) {
            return std::fabs(p.x) > 52.5 - 16.5 - 2.5 && std::fabs(p.y) < 20.16 + 2.5;
        };
        if (p0.goalie || p1.goalie || p0.pos.dist(before.ball_pos) < clear ||
            p1.pos.dist(after.ball_pos) < clear || near_area(p0.pos) || near_area(p1.pos)) {
            return false;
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
