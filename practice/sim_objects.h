// The moving things of a practice match: the ball and the players.
#ifndef PRACTICE_SIM_OBJECTS_H
#define PRACTICE_SIM_OBJECTS_H

#include "practice/player_type_table.h"

#include <rcsc/common/types.h>
#include <rcsc/common/vector_2d.h>

namespace practice {

using rcsc::Vector2D;

// Angles are in degrees, 0 towards the right goal and growing clockwise on the monitor
// (the field's y axis points down), in (-180, 180].
double normalizeAngle(double degrees);
double directionOf(const Vector2D& v);  // the angle of a vector; 0 for the zero vector
Vector2D unitVector(double degrees);

struct SimBall {
    Vector2D pos;
    Vector2D vel;
    Vector2D accel;
};

// A player's commands for the coming step, as a real player would have sent them.
struct PlayerCommand {
    double dash_power = 0.0;  // 0 .. max_dash_power; 0 = no dash
    double dash_dir = 0.0;    // degrees relative to the body, -180 .. 180
    double turn_moment = 0.0;
    bool turn = false;
};

// How a player that is not sprinting dashes, as real teams' players do: steadily (and no
// harder than it recovers once its stamina runs low), always at full power, in spells of
// full power and rest, or at any power in any direction relative to its body.
enum class DashStyle { Steady, FullPower, HardAndRest, AnyDirection };

struct SimPlayer {
    rcsc::SideID side = rcsc::LEFT;
    int unum = 1;
    bool goalie = false;
    bool connected = false;
    bool clang = false;  // declared (clang (ver 7 8))

    Vector2D pos;
    Vector2D vel;
    Vector2D accel;
    double body = 0.0;
    double neck = 0.0;

    int type = 0;
    const HeteroType* ptype = nullptr;
    double stamina = 8000.0;
    double recovery = 1.0;
    double effort = 1.0;
    double capacity = 130600.0;

    // What the next see_global shows besides the position.
    bool kicked = false;    // the "k" flag: a kick in the cycle before
    int tackle_cycles = 0;  // > 0: the "t" flag, the player cannot move
    int point_cycles = 0;   // > 0: pointing at point_to
    Vector2D point_to;
    int yellow_cards = 0;

    PlayerCommand command;

    // Behaviour: a hard runner sprints through the late part of every half; one that was
    // substituted plays calmly for the rest of the half.
    bool hard_runner = false;
    double sprint_fraction = 0.0;
    bool rested = false;
    int run_leg = 0;  // which end of its running lap a sprinting player heads for
    DashStyle style = DashStyle::Steady;
    bool resting = false;  // HardAndRest: in a spell of rest
    int spell_left = 0;    // HardAndRest: cycles left in the current spell
};

}  // namespace practice

#endif
