// One player of the sparring team: a simple but real player for the real server, made to
// give the coach what it watches. The goalie stays in its goal; the field players chase
// the ball and kick it towards the opponents' goal, each dashing in its own way so that
// stamina and recovery take many courses; by option they say their stamina and recovery
// in our say formats (docs/say-messages.md).
//
// No sockets here: feed it every datagram with hear(), and call act() once a cycle (at the
// server's (think) in synchronous mode, at each body sense otherwise) for the commands to
// send. The same seed and the same datagrams give the same commands.
#ifndef SPARRING_SPARRING_PLAYER_H
#define SPARRING_SPARRING_PLAYER_H

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace sparring {

// How a player dashes. Letters for the command line in brackets.
enum class Role {
    Goalie,       // [G] never dashes: turns to the ball, kicks it away when it can
    FullPower,    // [F] dash 100 whenever it runs
    HardAndRest,  // [H] dash 100 for a spell, then rests for a spell, and again
    Moderate,     // [M] dash at about half power
    AnyDash,      // [A] (dash POWER DIR) with any power, forward or back, in any direction
};
// The role for a letter G, F, H, M, A; false for any other.
bool roleFromLetter(char letter, Role& role);

enum class SayMode {
    None,     // says nothing
    Stamina,  // its stamina every few cycles
    Both,     // its stamina and recovery every few cycles
};

class SparringPlayer {
  public:
    SparringPlayer(Role role, int unum, std::uint64_t seed, SayMode say);

    // Every datagram from the server, whatever it is; what it cannot read it ignores.
    void hear(std::string_view datagram);
    // The commands of this cycle, concatenated; possibly empty.
    std::string act();

    bool connected() const { return M_side != '?'; }
    char side() const { return M_side; }
    const std::string& playMode() const { return M_mode; }
    long time() const { return M_time; }
    // The recovery the player tracks by the server's rule (1.0 until it falls).
    double recovery() const { return M_recovery; }

  private:
    std::string actOnBall();
    std::string dashCommand();
    std::string kickCommand();
    std::string sayCommand();
    void trackRecovery(double stamina, double capacity);

    Role M_role;
    int M_unum;
    SayMode M_say;
    std::mt19937_64 M_random;
    char M_side = '?';
    std::string M_mode;
    long M_time = -1;
    bool M_moved = false;
    // The ball and goals as last seen, and when.
    long M_seen_time = -1;
    double M_ball_dist = 0.0;
    double M_ball_dir = 0.0;
    bool M_goal_seen = false;
    double M_goal_dir = 0.0;
    // Body sense: stamina, capacity (the change of capacity is the stamina recovered in
    // the cycle, which gives the stamina the server tested its recovery rule on).
    double M_stamina = 8000.0;
    double M_capacity = -1.0;
    double M_recovery = 1.0;
    double M_stamina_max = 8000.0;
    double M_recover_dec_thr = 0.3;
    double M_recover_dec = 0.002;
    double M_recover_min = 0.5;
    long M_last_say = -1;
    double M_moderate_power = 50.0;
    // HardAndRest's spells.
    int M_spell_left = 0;
    bool M_resting = false;
};

}  // namespace sparring

#endif
