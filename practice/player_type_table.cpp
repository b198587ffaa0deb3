/*
 * Builds the list of player types for a match from two parameter tables and a seed, and writes a
 * single type as a protocol line. The constructor takes type 0 straight from the server
 * parameters, then draws the others around that base from one generator, so a type depends on the
 * draws made before it. An attempt that breaks a rule is dropped and repeated from a fresh copy of
 * the base. After construction the list is only read: lookup is by position, and the message is
 * made from the type it is handed.
 */
#include "practice/player_type_table.h"

#include "practice/number_format.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace practice {

namespace {

// Fills the base that drawType() adds its deltas to. The id and the unum, ball_vel and flag_chg
// lengths are not set here and keep the values written in HeteroType.
HeteroType defaultType(const ParamTable& s) {
    HeteroType t;
    t.player_speed_max = s.real("player_speed_max");
    t.stamina_inc_max = s.real("stamina_inc_max");
    t.player_decay = s.real("player_decay");
    t.inertia_moment = s.real("inertia_moment");
    t.dash_power_rate = s.real("dash_power_rate");
    t.player_size = s.real("player_size");
    t.kickable_margin = s.real("kickable_margin");
    t.kick_rand = s.real("kick_rand");
    t.extra_stamina = s.real("extra_stamina");
    // The upper effort limit comes from the server's effort_init, here and again in drawType().
    t.effort_max = s.real("effort_init");
    t.effort_min = s.real("effort_min");
    t.kick_power_rate = s.real("kick_power_rate");
    t.foul_detect_probability = s.real("foul_detect_probability");
    t.catchable_area_l_stretch = 1.0;
    // About 125.1 for a pitch of 105 by 68. No two points on the pitch are further apart, so a
    // limit of this length covers all of it.
    const double diagonal = std::sqrt(105.0 * 105.0 + 68.0 * 68.0);
    t.team_far_length = diagonal;
    t.team_too_far_length = diagonal;
    t.player_max_observation_length = diagonal;
    t.ball_max_observation_length = diagonal;
    t.flag_max_observation_length = diagonal;
    t.dist_noise_rate = s.real("dist_noise_rate");
    t.focus_dist_noise_rate = s.real("focus_dist_noise_rate");
    t.land_dist_noise_rate = s.real("land_dist_noise_rate");
    t.land_focus_dist_noise_rate = s.real("land_focus_dist_noise_rate");
    return t;
}

// U(a, b): uniform in [min, max); a value equal at both ends is returned without a draw,
// so that fixed parameters do not consume the generator.
double draw(std::mt19937& rng, double a, double b) {
    if (a == b) {
        return a;
    }
    // The distribution requires its lower bound first, so the ends are sorted: a range given as
    // 0.1 to -0.1 is drawn as -0.1 to 0.1.
    std::uniform_real_distribution<double> dist(std::min(a, b), std::max(a, b));
    return dist(rng);
}

// One attempt of the server's generator; false when a positivity condition fails or the
// type's full-dash speed is out of range.
bool drawType(std::mt19937& rng, const ParamTable& s, const ParamTable& p, HeteroType& t) {
    // One draw moves two fields at once, the second scaled by its factor, so a change in one is
    // paid for or matched in the other. Fields are written before they are tested: after a false
    // return `t` is half changed and the caller must start again from the base.
    const double d1 =
        draw(rng, p.real("player_speed_max_delta_min"), p.real("player_speed_max_delta_max"));
    t.player_speed_max = s.real("player_speed_max") + d1;
    t.stamina_inc_max = s.real("stamina_inc_max") + d1 * p.real("stamina_inc_max_delta_factor");
    if (t.player_speed_max <= 0.0 || t.stamina_inc_max <= 0.0) {
        return false;
    }

    const double d2 = draw(rng, p.real("player_decay_delta_min"), p.real("player_decay_delta_max"));
    t.player_decay = s.real("player_decay") + d2;
    t.inertia_moment = s.real("inertia_moment") + d2 * p.real("inertia_moment_delta_factor");
    if (t.player_decay <= 0.0 || t.inertia_moment < 0.0) {
        return false;
    }

    const double d3 =
        draw(rng, p.real("dash_power_rate_delta_min"), p.real("dash_power_rate_delta_max"));
    t.dash_power_rate = s.real("dash_power_rate") + d3;
    t.player_size = s.real("player_size") + d3 * p.real("player_size_delta_factor");
    if (t.dash_power_rate <= 0.0 || t.player_size <= 0.0) {
        return false;
    }

    const double d4 =
        draw(rng, p.real("new_dash_power_rate_delta_min"), p.real("new_dash_power_rate_delta_max"));
    // Both fields are computed afresh from the server values, so this draw replaces the
    // dash_power_rate of d3 and the stamina_inc_max of d1. With a base of 0.006, d3 = 0.001 and d4
    // = -0.0005 the rate ends at 0.0055. Only player_size still carries d3.
    t.dash_power_rate = s.real("dash_power_rate") + d4;
    t.stamina_inc_max = s.real("stamina_inc_max") + d4 * p.real("new_stamina_inc_max_delta_factor");
    if (t.dash_power_rate <= 0.0 || t.stamina_inc_max <= 0.0) {
        return false;
    }

    const double d5 =
        draw(rng, p.real("kickable_margin_delta_min"), p.real("kickable_margin_delta_max"));
    t.kickable_margin = s.real("kickable_margin") + d5;
    t.kick_rand = s.real("kick_rand") + d5 * p.real("kick_rand_delta_factor");
    if (t.kickable_margin <= 0.0 || t.kick_rand < 0.0) {
        return false;
    }

    const double d6 =
        draw(rng, p.real("extra_stamina_delta_min"), p.real("extra_stamina_delta_max"));
    t.extra_stamina = s.real("extra_stamina") + d6;
    t.effort_max = s.real("effort_init") + d6 * p.real("effort_max_delta_factor");
    t.effort_min = s.real("effort_min") + d6 * p.real("effort_min_delta_factor");
    if (t.extra_stamina < 0.0 || t.effort_max <= 0.0 || t.effort_min <= 0.0) {
        return false;
    }

    const double d7 =
        draw(rng, p.real("kick_power_rate_delta_min"), p.real("kick_power_rate_delta_max"));
    t.kick_power_rate = s.real("kick_power_rate") + d7;
    t.foul_detect_probability =
        s.real("foul_detect_probability") + d7 * p.real("foul_detect_probability_delta_factor");

    // Drawn as the value itself, not as a delta on a server parameter.
    t.catchable_area_l_stretch =
        draw(rng, p.real("catchable_area_l_stretch_min"), p.real("catchable_area_l_stretch_max"));

    // The speed at which a full dash gains just what decay takes away: with maxpower 100, rate
    // 0.006, effort 1 and decay 0.4 it is 0.6 / 0.6 = 1.0. A decay of 1 gives infinity, which
    // fails the upper bound below.
    const double speed =
        s.real("maxpower") * t.dash_power_rate * t.effort_max / (1.0 - t.player_decay);
    // The upper bound is this type's own drawn maximum, the lower one is shared by all types. The
    // 1e-10 lets a speed equal to a bound pass despite rounding.
    return s.real("player_speed_max_min") - 1e-10 < speed && speed < t.player_speed_max + 1e-10;
}

void appendField(std::string& out, const char* name, double value) {
    out += '(';
    out += name;
    out += ' ';
    appendReal(out, value);
    out += ')';
}

}  // namespace

PlayerTypeTable::PlayerTypeTable(const ParamTable& server, const ParamTable& player,
                                 std::uint32_t seed) {
    const HeteroType base = defaultType(server);
    // With a count of 1 the loop below does not run and the table holds only the default type.
    const int count = static_cast<int>(std::clamp(player.integer("player_types"), 1L, 1000L));
    std::mt19937 rng(seed);
    M_types.push_back(base);
    for (int id = 1; id < count; ++id) {
        HeteroType t = base;
        bool accepted = false;
        // The generator runs on between attempts, so a retry sees new numbers. If all ranges have
        // equal ends nothing is drawn, and a failing type fails the same way 1000 times.
        for (int attempt = 0; attempt < 1000 && !accepted; ++attempt) {
            t = base;
            accepted = drawType(rng, server, player, t);
        }
        if (!accepted) {
            t = base;  // what the server does after 1000 failures
        }
        // The copy of the base still carries id 0. Setting it here keeps each id equal to its
        // position in M_types, which get() relies on.
        t.id = id;
        M_types.push_back(t);
    }
}

// front() exists for a bad id because the constructor stores the base before anything else.
const HeteroType& PlayerTypeTable::get(int id) const {
    if (id < 0 || id >= size()) {
        return M_types.front();
    }
    return M_types[static_cast<std::size_t>(id)];
}

std::string PlayerTypeTable::message(const HeteroType& t, int version) {
    std::string out = "(player_type (id ";
    out += std::to_string(t.id);
    out += ')';
    appendField(out, "player_speed_max", t.player_speed_max);
    appendField(out, "stamina_inc_max", t.stamina_inc_max);
    appendField(out, "player_decay", t.player_decay);
    appendField(out, "inertia_moment", t.inertia_moment);
    appendField(out, "dash_power_rate", t.dash_power_rate);
    appendField(out, "player_size", t.player_size);
    appendField(out, "kickable_margin", t.kickable_margin);
    appendField(out, "kick_rand", t.kick_rand);
    appendField(out, "extra_stamina", t.extra_stamina);
    appendField(out, "effort_max", t.effort_max);
    appendField(out, "effort_min", t.effort_min);
    // The version blocks add up: version 18 passes this one and the next, for 11 + 3 + 11 fields,
    // and version 19 adds four more.
    if (version >= 14) {
        appendField(out, "kick_power_rate", t.kick_power_rate);
        appendField(out, "foul_detect_probability", t.foul_detect_probability);
        appendField(out, "catchable_area_l_stretch", t.catchable_area_l_stretch);
    }
    if (version >= 18) {
        appendField(out, "unum_far_length", t.unum_far_length);
        appendField(out, "unum_too_far_length", t.unum_too_far_length);
        appendField(out, "team_far_length", t.team_far_length);
        appendField(out, "team_too_far_length", t.team_too_far_length);
        appendField(out, "player_max_observation_length", t.player_max_observation_length);
        appendField(out, "ball_vel_far_length", t.ball_vel_far_length);
        appendField(out, "ball_vel_too_far_length", t.ball_vel_too_far_length);
        appendField(out, "ball_max_observation_length", t.ball_max_observation_length);
        appendField(out, "flag_chg_far_length", t.flag_chg_far_length);
        appendField(out, "flag_chg_too_far_length", t.flag_chg_too_far_length);
        appendField(out, "flag_max_observation_length", t.flag_max_observation_length);
    }
    if (version >= 19) {
        appendField(out, "dist_noise_rate", t.dist_noise_rate);
        appendField(out, "focus_dist_noise_rate", t.focus_dist_noise_rate);
        appendField(out, "land_dist_noise_rate", t.land_dist_noise_rate);
        appendField(out, "land_focus_dist_noise_rate", t.land_focus_dist_noise_rate);
    }
    out += ')';
    return out;
}

}  // namespace practice
