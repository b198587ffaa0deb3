// The coach of the sparring team: before kick-off it gives its eleven players distinct
// player types drawn from its seed, and late in the match it substitutes players, one per
// stoppage, so that the other side's coach has types to identify twice over.
//
// No sockets here: feed it every datagram with hear(); act() returns the commands to send
// now (each one datagram). It needs no view: the referee's messages give time and play
// mode. The same seed and the same datagrams give the same commands.
#ifndef SPARRING_SPARRING_COACH_H
#define SPARRING_SPARRING_COACH_H

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace sparring {

class SparringCoach {
  public:
    // Substitutes from `late_fraction` of normal time on (0.7: the last 30 %).
    explicit SparringCoach(std::uint64_t seed, double late_fraction = 0.7);

    void hear(std::string_view datagram);
    std::vector<std::string> act();

    bool connected() const { return M_connected; }
    // The types given so far (index unum - 1; -1 where none was asked).
    const std::vector<int>& types() const { return M_types; }

  private:
    int takeFreeType();

    std::mt19937_64 M_random;
    double M_late_fraction;
    bool M_connected = false;
    bool M_params = false;
    int M_player_types = 18;
    int M_subs_max = 3;
    long M_normal_time = 6000;
    long M_time = 0;
    std::string M_mode = "before_kick_off";
    bool M_typed = false;
    bool M_stoppage_used = true;
    int M_substitutions = 0;
    std::vector<int> M_free_types;
    std::vector<int> M_types = std::vector<int>(11, -1);
    std::vector<bool> M_substituted = std::vector<bool>(11, false);
};

}  // namespace sparring

#endif
