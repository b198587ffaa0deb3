// The heterogeneous player types of a practice match.
#ifndef PRACTICE_PLAYER_TYPE_TABLE_H
#define PRACTICE_PLAYER_TYPE_TABLE_H

#include "practice/param_table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace practice {

// One player type with every field the server sends in (player_type ...).
struct HeteroType {
    int id = 0;
    double player_speed_max = 1.05;
    double stamina_inc_max = 45.0;
    double player_decay = 0.4;
    double inertia_moment = 5.0;
    double dash_power_rate = 0.006;
    double player_size = 0.3;
    double kickable_margin = 0.7;
    double kick_rand = 0.1;
    double extra_stamina = 50.0;
    double effort_max = 1.0;
    double effort_min = 0.6;
    double kick_power_rate = 0.027;
    double foul_detect_probability = 0.5;
    double catchable_area_l_stretch = 1.0;
    // The vision fields (protocol 18 and later) are the same for every type.
    double unum_far_length = 20.0;
    double unum_too_far_length = 40.0;
    double team_far_length = 0.0;  // the field's diagonal, set by the table
    double team_too_far_length = 0.0;
    double player_max_observation_length = 0.0;
    double ball_vel_far_length = 20.0;
    double ball_vel_too_far_length = 40.0;
    double ball_max_observation_length = 0.0;
    double flag_chg_far_length = 20.0;
    double flag_chg_too_far_length = 40.0;
    double flag_max_observation_length = 0.0;
    double dist_noise_rate = 0.0125;
    double focus_dist_noise_rate = 0.0125;
    double land_dist_noise_rate = 0.00125;
    double land_focus_dist_noise_rate = 0.00125;

    // The distance between centres at which this type can kick a ball of `ball_size`.
    double kickableArea(double ball_size) const {
        return player_size + kickable_margin + ball_size;
    }
};

// The player types of one match, identical for both teams: type 0 is the default type made
// of the server parameters, the others are drawn from a seed by the server's generator
// (std::mt19937 and std::uniform_real_distribution over the delta ranges of player_param,
// up to 1000 attempts per type, accepted when the type's full-dash speed lies between
// player_speed_max_min and player_speed_max). The draws are not meant to reproduce the
// real server's types for the same seed, only to follow its rules.
class PlayerTypeTable {
  public:
    // `player_types` types from the two parameter tables; the seed is the value printed as
    // random_seed in player_param.
    PlayerTypeTable(const ParamTable& server, const ParamTable& player, std::uint32_t seed);

    int size() const { return static_cast<int>(M_types.size()); }
    // The type `id`; type 0 for an id out of range.
    const HeteroType& get(int id) const;

    // "(player_type (id N)(player_speed_max ...)...)" with the fields protocol `version`
    // receives: 11 before 14, 14 up to 17, 25 in 18, 29 from 19 on.
    static std::string message(const HeteroType& type, int version);

  private:
    std::vector<HeteroType> M_types;
};

}  // namespace practice

#endif
