// The parameters of the heterogeneous player types (the "(player_param ...)" message).
#ifndef RCSC_PARAM_PLAYER_PARAM_H
#define RCSC_PARAM_PLAYER_PARAM_H

#include <rcsc/param/param_values.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace rcsc {

template <typename Owner>
class ParamTable;

// The player_param table, one per process: how many player types there are, the
// substitution limits, and the ranges from which the server drew the types. It starts with
// the server's defaults (random_seed -1: "derive from the server's seed") and is updated
// from the "(player_param ...)" message that follows server_param, by name, like
// ServerParam (protocol 13 lacks five of the 29 entries; they keep their defaults).
//
// Not thread-safe; the one thread of the process reads and updates it.
class PlayerParam {
  public:
    static PlayerParam& instance();
    static const PlayerParam& i() { return instance(); }

    PlayerParam(const PlayerParam&) = delete;
    PlayerParam& operator=(const PlayerParam&) = delete;

    // Reads one "(player_param (NAME VALUE)...)" message. A bad value keeps the entry's
    // previous value and writes one line on standard error (coach: player_param: bad value
    // for NAME: "VALUE"); unknown names are ignored. A player_types above MAX_PLAYER_TYPES
    // counts as a bad value. False, with one line and nothing changed, only when the message
    // is not a player_param list at all. `whole`, when given, tells whether the message was
    // complete and every value fitted.
    bool parse(std::string_view msg, bool* whole = nullptr);

    // The most player types this table takes. The server sends one player_type message per
    // type, and the world model and the coach keep and scan a record per type id, so a count
    // far beyond any real server's (18 by default) is garbage, not a match to play.
    static constexpr int MAX_PLAYER_TYPES = 1000;

    // Back to the server's defaults.
    void setDefaults();

    // Every value of the table, kept aside, and put back without reading text: a program
    // that plays many sessions with the same server in one process reads its list once.
    // restoreValues() takes only what saveValues() gave (false otherwise, nothing changed).
    ParamValues saveValues() const;
    bool restoreValues(const ParamValues& values);

    // Every entry by its server name, as the server would print it; empty when unknown.
    std::string valueText(std::string_view name) const;
    // The whole table as a player_param message, as the server prints it: what parse() reads
    // back to the same values.
    std::string formatList() const;
    // The number of entries the table holds (29).
    static std::size_t entryCount();

    // The number of player types the server offers (ids 0 .. playerTypes() - 1).
    int playerTypes() const { return M_player_types; }
    // Substitutions a coach may make after the first kick-off.
    int subsMax() const { return M_subs_max; }
    // How many players of a team may have the same non-default type.
    int ptMax() const { return M_pt_max; }
    // True when more than ptMax() players may have the default type.
    bool allowMultDefaultType() const { return M_allow_mult_default_type; }
    // The seed the server used to draw the types; -1 until the server says.
    int randomSeed() const { return M_random_seed; }

    // The ranges and factors of the type generator.
    double catchableAreaLStretchMax() const { return M_catchable_area_l_stretch_max; }
    double catchableAreaLStretchMin() const { return M_catchable_area_l_stretch_min; }
    double dashPowerRateDeltaMax() const { return M_dash_power_rate_delta_max; }
    double dashPowerRateDeltaMin() const { return M_dash_power_rate_delta_min; }
    double effortMaxDeltaFactor() const { return M_effort_max_delta_factor; }
    double effortMinDeltaFactor() const { return M_effort_min_delta_factor; }
    double extraStaminaDeltaMax() const { return M_extra_stamina_delta_max; }
    double extraStaminaDeltaMin() const { return M_extra_stamina_delta_min; }
    double foulDetectProbabilityDeltaFactor() const {
        return M_foul_detect_probability_delta_factor;
    }
    double inertiaMomentDeltaFactor() const { return M_inertia_moment_delta_factor; }
    double kickPowerRateDeltaMax() const { return M_kick_power_rate_delta_max; }
    double kickPowerRateDeltaMin() const { return M_kick_power_rate_delta_min; }
    double kickRandDeltaFactor() const { return M_kick_rand_delta_factor; }
    double kickableMarginDeltaMax() const { return M_kickable_margin_delta_max; }
    double kickableMarginDeltaMin() const { return M_kickable_margin_delta_min; }
    double newDashPowerRateDeltaMax() const { return M_new_dash_power_rate_delta_max; }
    double newDashPowerRateDeltaMin() const { return M_new_dash_power_rate_delta_min; }
    double newStaminaIncMaxDeltaFactor() const { return M_new_stamina_inc_max_delta_factor; }
    double playerDecayDeltaMax() const { return M_player_decay_delta_max; }
    double playerDecayDeltaMin() const { return M_player_decay_delta_min; }
    double playerSizeDeltaFactor() const { return M_player_size_delta_factor; }
    double playerSpeedMaxDeltaMax() const { return M_player_speed_max_delta_max; }
    double playerSpeedMaxDeltaMin() const { return M_player_speed_max_delta_min; }
    double staminaIncMaxDeltaFactor() const { return M_stamina_inc_max_delta_factor; }

  private:
    PlayerParam();

    static const ParamTable<PlayerParam>& table();

    bool M_allow_mult_default_type = false;
    double M_catchable_area_l_stretch_max = 0.0;
    double M_catchable_area_l_stretch_min = 0.0;
    double M_dash_power_rate_delta_max = 0.0;
    double M_dash_power_rate_delta_min = 0.0;
    double M_effort_max_delta_factor = 0.0;
    double M_effort_min_delta_factor = 0.0;
    double M_extra_stamina_delta_max = 0.0;
    double M_extra_stamina_delta_min = 0.0;
    double M_foul_detect_probability_delta_factor = 0.0;
    double M_inertia_moment_delta_factor = 0.0;
    double M_kick_power_rate_delta_max = 0.0;
    double M_kick_power_rate_delta_min = 0.0;
    double M_kick_rand_delta_factor = 0.0;
    double M_kickable_margin_delta_max = 0.0;
    double M_kickable_margin_delta_min = 0.0;
    double M_new_dash_power_rate_delta_max = 0.0;
    double M_new_dash_power_rate_delta_min = 0.0;
    double M_new_stamina_inc_max_delta_factor = 0.0;
    double M_player_decay_delta_max = 0.0;
    double M_player_decay_delta_min = 0.0;
    double M_player_size_delta_factor = 0.0;
    double M_player_speed_max_delta_max = 0.0;
    double M_player_speed_max_delta_min = 0.0;
    int M_player_types = 0;
    int M_pt_max = 0;
    int M_random_seed = 0;
    double M_stamina_inc_max_delta_factor = 0.0;
    int M_subs_max = 0;
};

}  // namespace rcsc

#endif
