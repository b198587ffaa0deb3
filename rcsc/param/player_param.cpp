/*
 * Binds the members of PlayerParam to their names in the player_param message and to their
 * defaults, through one table shared by all objects. Construction, parsing, saving, restoring and
 * printing all delegate to that table, so a parameter added there takes part in each of them. The
 * one rule kept outside the table is the upper limit on the number of player types, which parse()
 * enforces after the table has stored the message.
 */
#include <rcsc/param/player_param.h>

#include <rcsc/param/param_table.h>

namespace rcsc {

// Built on the first call, with the defaults in place, and kept until the program ends.
PlayerParam& PlayerParam::instance() {
    static PlayerParam s_instance;
    return s_instance;
}

PlayerParam::PlayerParam() {
    setDefaults();
}

// The server's defaults, entry by entry as its player_param lists them.
const ParamTable<PlayerParam>& PlayerParam::table() {
    using T = ParamTable<PlayerParam>;
    // Built once, on first use, which is the first constructor to run. The name views stay valid
    // because they point at string literals.
    static const T s_table({
        T::flag("allow_mult_default_type", &PlayerParam::M_allow_mult_default_type, false),
        T::real("catchable_area_l_stretch_max", &PlayerParam::M_catchable_area_l_stretch_max, 1.3),
        T::real("catchable_area_l_stretch_min", &PlayerParam::M_catchable_area_l_stretch_min, 1.0),
        T::real("dash_power_rate_delta_max", &PlayerParam::M_dash_power_rate_delta_max, 0.0),
        T::real("dash_power_rate_delta_min", &PlayerParam::M_dash_power_rate_delta_min, 0.0),
        T::real("effort_max_delta_factor", &PlayerParam::M_effort_max_delta_factor, -0.004),
        T::real("effort_min_delta_factor", &PlayerParam::M_effort_min_delta_factor, -0.004),
        T::real("extra_stamina_delta_max", &PlayerParam::M_extra_stamina_delta_max, 50.0),
        T::real("extra_stamina_delta_min", &PlayerParam::M_extra_stamina_delta_min, 0.0),
        T::real("foul_detect_probability_delta_factor",
                &PlayerParam::M_foul_detect_probability_delta_factor, 0.0),
        T::real("inertia_moment_delta_factor", &PlayerParam::M_inertia_moment_delta_factor, 25.0),
        T::real("kick_power_rate_delta_max", &PlayerParam::M_kick_power_rate_delta_max, 0.0),
        T::real("kick_power_rate_delta_min", &PlayerParam::M_kick_power_rate_delta_min, 0.0),
        T::real("kick_rand_delta_factor", &PlayerParam::M_kick_rand_delta_factor, 1.0),
        T::real("kickable_margin_delta_max", &PlayerParam::M_kickable_margin_delta_max, 0.1),
        T::real("kickable_margin_delta_min", &PlayerParam::M_kickable_margin_delta_min, -0.1),
        T::real("new_dash_power_rate_delta_max", &PlayerParam::M_new_dash_power_rate_delta_max,
                0.0008),
        T::real("new_dash_power_rate_delta_min", &PlayerParam::M_new_dash_power_rate_delta_min,
                -0.0012),
        T::real("new_stamina_inc_max_delta_factor",
                &PlayerParam::M_new_stamina_inc_max_delta_factor, -6000.0),
        T::real("player_decay_delta_max", &PlayerParam::M_player_decay_delta_max, 0.1),
        T::real("player_decay_delta_min", &PlayerParam::M_player_decay_delta_min, -0.1),
        T::real("player_size_delta_factor", &PlayerParam::M_player_size_delta_factor, -100.0),
        T::real("player_speed_max_delta_max", &PlayerParam::M_player_speed_max_delta_max, 0.0),
        T::real("player_speed_max_delta_min", &PlayerParam::M_player_speed_max_delta_min, 0.0),
        T::integer("player_types", &PlayerParam::M_player_types, 18),
        T::integer("pt_max", &PlayerParam::M_pt_max, 1),
        T::integer("random_seed", &PlayerParam::M_random_seed, -1),
        T::real("stamina_inc_max_delta_factor", &PlayerParam::M_stamina_inc_max_delta_factor, 0.0),
        T::integer("subs_max", &PlayerParam::M_subs_max, 3),
    });
    return s_table;
}

bool PlayerParam::parse(std::string_view msg, bool* whole) {
    // Taken before the table writes to the members, since a value over the limit would already
    // have replaced it.
    const int player_types = M_player_types;
    if (!table().parse(*this, msg, "player_param", whole)) {
        return false;
    }
    // An integer that is too large still fits its kind, so the table accepts it. With 18 held
    // before the message, such a value is reported and 18 comes back, while the other entries of
    // the message stay stored.
    if (M_player_types > MAX_PLAYER_TYPES) {
        reportBadParamValue("player_param", "player_types", std::to_string(M_player_types));
        M_player_types = player_types;
        // The table may have set this to true, as it saw nothing wrong with the value.
        if (whole) {
            *whole = false;
        }
    }
    return true;
}

// The table has no text entries, so `texts` stays empty and `numbers` holds one double for each
// entry.
ParamValues PlayerParam::saveValues() const {
    return table().save(*this);
}

// The values go straight into the members, without the limit that parse() applies to player_types,
// so they should come from saveValues().
bool PlayerParam::restoreValues(const ParamValues& values) {
    return table().restore(*this, values);
}

void PlayerParam::setDefaults() {
    table().setDefaults(*this);
}

std::string PlayerParam::valueText(std::string_view name) const {
    return table().valueText(*this, name);
}

// Reals are printed with six significant digits, so 1.0 appears as "1"; saveValues() is the way to
// keep exact values.
std::string PlayerParam::formatList() const {
    return "(player_param " + table().formatEntries(*this) + ")";
}

std::size_t PlayerParam::entryCount() {
    return table().size();
}

}  // namespace rcsc
