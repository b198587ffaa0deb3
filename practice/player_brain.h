// The decisions of the 22 simulated players.
#ifndef PRACTICE_PLAYER_BRAIN_H
#define PRACTICE_PLAYER_BRAIN_H

#include "practice/sim_objects.h"

#include <rcsc/common/game_mode.h>

namespace practice {

class Match;

// Plays both teams with simple, seeded rules: the nearest one or two players of each side
// chase the ball, the others keep a formation that follows the ball, a player with the ball
// shoots near the goal and otherwise passes or dribbles, set plays are taken by the nearest
// player (the goalie for goal kicks and after a catch), goalies stay between ball and goal
// and catch now and then. A few "hard runners" per team sprint with full power through the
// late part of each half, so that their stamina falls below the recovery threshold in time
// for a coach to see them tire: they start after a fraction of the half, earlier in short
// halves, so that even a short match has tired players before its end. The other field
// players each have a DashStyle (sim_objects.h); in set plays the three nearest players of
// each side crowd the way to the defenders' goal, the defenders inside the circle.
//
// Our (left) players tell their coach their stamina and recovery every five cycles in the
// team's say-message format; the opponents say short texts of their own.
//
// The brain only issues commands through the match (kick, tackle, catch, say, and each
// player's dash or turn for the step); the match applies the server's rules to them.
class PlayerBrain {
  public:
    explicit PlayerBrain(Match& match) : M_match(match) {}

    // Called once a team's players have connected: picks its hard runners and the others'
    // dash styles.
    void prepare(rcsc::SideID side);
    // Every player's commands for this cycle.
    void act();

    // The cycle from which `p` sprints in the current half (a large value if never).
    long sprintStart(const SimPlayer& p) const;

  private:
    void actBeforeKickOff(SimPlayer& p);
    void actPlayOn(SimPlayer& p, bool chaser);
    void actSetPlay(SimPlayer& p);
    void actGoalie(SimPlayer& p);
    void decideKick(SimPlayer& p);
    void speak(SimPlayer& p);

    // A dash towards `target`, or a turn first if the body points elsewhere.
    void moveTo(SimPlayer& p, const Vector2D& target, double power, double tolerance = 0.8);
    double savedPower(const SimPlayer& p, double power) const;
    void keepRhythm(SimPlayer& p);
    void turnTowards(SimPlayer& p, const Vector2D& target);
    Vector2D homePosition(const SimPlayer& p) const;
    bool sprinting(const SimPlayer& p) const;
    bool kickable(const SimPlayer& p) const;
    bool isChaser(const SimPlayer& p) const;
    bool pressesSetPlay(const SimPlayer& p) const;
    const SimPlayer* setPlayKicker() const;
    double uniform(double lo, double hi);

    Match& M_match;
    long M_cycles = 0;  // act() calls, for the say rhythm (the clock stands still at times)
    rcsc::GameMode::Type M_last_mode = rcsc::GameMode::BeforeKickOff;
    long M_set_play_wait = 0;
    int M_chasers[2][2] = {{0, 0}, {0, 0}};
};

}  // namespace practice

#endif
