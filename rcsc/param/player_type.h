// One heterogeneous player type (the "(player_type ...)" message).
#ifndef RCSC_PARAM_PLAYER_TYPE_H
#define RCSC_PARAM_PLAYER_TYPE_H

#include <string>
#include <string_view>

namespace rcsc {

template <typename Owner>
class ParamTable;

// One heterogeneous player type: the values the server sends for it, and what follows from
// them by the server's movement model. A value type.
//
// The derived values (realSpeedMax(), cyclesToReachMaxSpeed(), kickableArea(),
// getDashPowerToKeepMaxSpeed()) also depend on server parameters (max_dash_power,
// player_accel_max, ball_size): they are computed with the ServerParam of the moment the
// type was built or parsed. After a new server_param, call updateDerived() on types kept
// from before.
class PlayerType {
  public:
    // At most this many cycles are simulated by cyclesToReachMaxSpeed().
    static constexpr int MAX_CYCLES_TO_REACH_MAX_SPEED = 1000;

    // Type 0, the default type, built from the current ServerParam: its player_speed_max,
    // stamina_inc_max, player_decay, inertia_moment, dash_power_rate, player_size,
    // kickable_margin, kick_rand, extra_stamina, effort_init (as effort_max), effort_min,
    // kick_power_rate, foul_detect_probability, catch length stretch 1, and the vision
    // values all types share in rcssserver 19.
    PlayerType();

    // Reads "(player_type (id N)(NAME VALUE)...)", by name (protocol 13 sends 11 fields, 19
    // sends 29; the fields a message leaves out keep their values, unknown fields are
    // ignored), then updates the derived values. A field with a bad value keeps its value
    // and writes one line on standard error (coach: player_type: bad value for NAME:
    // "VALUE"). False, with one line and this type unchanged, when the message is not a
    // player_type list, breaks off before its end, or its id is missing, unreadable or
    // negative. `whole`, when given, tells whether every field's value fitted and the eleven
    // fields of protocol 13 (player_speed_max ... effort_min) were all there, each once.
    bool parse(std::string_view msg, bool* whole = nullptr);

    // Recomputes the derived values from this type's fields and the current ServerParam.
    void updateDerived();

    // A field by its server name ("id" included), as the server would print it; empty for
    // an unknown name.
    std::string valueText(std::string_view name) const;
    // This type as a player_type message, its id first and then every field in the order of
    // the names: what parse() reads back to the same values.
    std::string formatList() const;

    int id() const { return M_id; }
    // Velocity cap, metres per cycle.
    double playerSpeedMax() const { return M_player_speed_max; }
    // Stamina recovered per cycle at recovery 1.
    double staminaIncMax() const { return M_stamina_inc_max; }
    // Velocity decay per cycle.
    double playerDecay() const { return M_player_decay; }
    double inertiaMoment() const { return M_inertia_moment; }
    // Acceleration per unit of dash power.
    double dashPowerRate() const { return M_dash_power_rate; }
    // Body radius, metres.
    double playerSize() const { return M_player_size; }
    // Kickable distance beyond body and ball, metres.
    double kickableMargin() const { return M_kickable_margin; }
    double kickRand() const { return M_kick_rand; }
    // Dash power still available at zero stamina.
    double extraStamina() const { return M_extra_stamina; }
    // Effort after a reset (kick-off of a normal half, substitution).
    double effortMax() const { return M_effort_max; }
    double effortMin() const { return M_effort_min; }
    double kickPowerRate() const { return M_kick_power_rate; }
    double foulDetectProbability() const { return M_foul_detect_probability; }
    // The goalie's catch length is catchable_area_l times this.
    double catchAreaLengthStretch() const { return M_catchable_area_l_stretch; }

    // Players' vision (protocol 18 on), metres, and vision noise (19 on).
    double unumFarLength() const { return M_unum_far_length; }
    double unumTooFarLength() const { return M_unum_too_far_length; }
    double teamFarLength() const { return M_team_far_length; }
    double teamTooFarLength() const { return M_team_too_far_length; }
    double playerMaxObservationLength() const { return M_player_max_observation_length; }
    double ballVelFarLength() const { return M_ball_vel_far_length; }
    double ballVelTooFarLength() const { return M_ball_vel_too_far_length; }
    double ballMaxObservationLength() const { return M_ball_max_observation_length; }
    double flagChgFarLength() const { return M_flag_chg_far_length; }
    double flagChgTooFarLength() const { return M_flag_chg_too_far_length; }
    double flagMaxObservationLength() const { return M_flag_max_observation_length; }
    double distNoiseRate() const { return M_dist_noise_rate; }
    double focusDistNoiseRate() const { return M_focus_dist_noise_rate; }
    double landDistNoiseRate() const { return M_land_dist_noise_rate; }
    double landFocusDistNoiseRate() const { return M_land_focus_dist_noise_rate; }

    // The distance covered per cycle at a steady full straight dash of a fresh player:
    // min(player_speed_max, max_dash_power x dash_power_rate x effort_max /
    // (1 - player_decay)); player_speed_max when the decay is 1 or more; never negative.
    // Type 0 with the defaults: 0.6 / 0.6 = 1.0.
    double realSpeedMax() const { return M_real_speed_max; }

    // Full straight dashes from standstill until the distance moved in a cycle reaches 99 %
    // of realSpeedMax(): the smallest n >= 1 for which the n-th dash does it. Each cycle the
    // acceleration max_dash_power x dash_power_rate x effort_max (at most player_accel_max)
    // is added, the velocity is capped at player_speed_max and moves the player, then
    // decays. MAX_CYCLES_TO_REACH_MAX_SPEED when it is never reached (no acceleration).
    // Type 0 with the defaults: 6.
    int cyclesToReachMaxSpeed() const { return M_cycles_to_reach_max_speed; }

    // The dash power that holds realSpeedMax() at `effort`:
    // min(max_dash_power, realSpeedMax x (1 - player_decay) / (dash_power_rate x effort)),
    // never negative; max_dash_power when the effort or the dash power rate is not positive.
    double getDashPowerToKeepMaxSpeed(double effort) const;

    // Net stamina lost per cycle holding realSpeedMax() at effort_max with recovery 1:
    // getDashPowerToKeepMaxSpeed(effortMax()) - staminaIncMax(). Type 0: 100 - 45 = 55.
    double getOneStepStaminaComsumption() const;

    // Distance between the centres of player and ball within which the ball is kickable:
    // player_size + kickable_margin + ball_size. Type 0: 1.085.
    double kickableArea() const { return M_kickable_area; }

  private:
    static const ParamTable<PlayerType>& table();

    int M_id = 0;
    double M_player_speed_max = 0.0;
    double M_stamina_inc_max = 0.0;
    double M_player_decay = 0.0;
    double M_inertia_moment = 0.0;
    double M_dash_power_rate = 0.0;
    double M_player_size = 0.0;
    double M_kickable_margin = 0.0;
    double M_kick_rand = 0.0;
    double M_extra_stamina = 0.0;
    double M_effort_max = 0.0;
    double M_effort_min = 0.0;
    double M_kick_power_rate = 0.0;
    double M_foul_detect_probability = 0.0;
    double M_catchable_area_l_stretch = 1.0;
    double M_unum_far_length = 0.0;
    double M_unum_too_far_length = 0.0;
    double M_team_far_length = 0.0;
    double M_team_too_far_length = 0.0;
    double M_player_max_observation_length = 0.0;
    double M_ball_vel_far_length = 0.0;
    double M_ball_vel_too_far_length = 0.0;
    double M_ball_max_observation_length = 0.0;
    double M_flag_chg_far_length = 0.0;
    double M_flag_chg_too_far_length = 0.0;
    double M_flag_max_observation_length = 0.0;
    double M_dist_noise_rate = 0.0;
    double M_focus_dist_noise_rate = 0.0;
    double M_land_dist_noise_rate = 0.0;
    double M_land_focus_dist_noise_rate = 0.0;

    // Derived by updateDerived().
    double M_max_dash_power = 0.0;
    double M_real_speed_max = 0.0;
    int M_cycles_to_reach_max_speed = 0;
    double M_kickable_area = 0.0;
};

}  // namespace rcsc

#endif
