// The sparring team's coach.
#ifndef PRACTICE_OPPONENT_COACH_H
#define PRACTICE_OPPONENT_COACH_H

#include <cstdint>
#include <random>
#include <vector>

namespace practice {

class Match;

// What the right team's coach does, by the same rules as ours: shortly after the kick-off
// countdown has begun it gives its eleven players distinct types drawn from the seed (type
// 0 among them or not); from 70 % of normal time on it substitutes, at most once per
// stoppage, a tired player (else a random field player) by a type not used before, until
// subs_max is spent. Our coach learns each change as "(change_player_type U)" only.
class OpponentCoach {
  public:
    explicit OpponentCoach(std::uint32_t seed) : M_rng(seed ^ 0x0c0ac4u) {}

    // Called once a cycle, before the players act.
    void act(Match& match);

    // The types given before kick-off, by uniform number 1..11 (empty until then).
    const std::vector<int>& initialTypes() const { return M_initial; }

  private:
    void typePlayers(Match& match);
    void substitute(Match& match);

    std::mt19937 M_rng;
    std::vector<int> M_initial;
    int M_wait = 3;             // cycles between the countdown's start and the typing
    long M_last_stoppage = -1;  // the play-mode change already used for a substitution
    int M_mode_changes = 0;
    int M_seen_mode = -1;
};

}  // namespace practice

#endif
