/*
 * Holds the soccer server's parameters in one shared object and moves them between typed members
 * and the text of a server_param message. A single static table ties each protocol name to a
 * member and a default, and parsing, printing, saving, restoring and resetting all go through it
 * with the object passed in. The constructor fills the members from that table, so defaults are in
 * place before the first message is parsed. Only the two half lengths are computed here, from the
 * current members at each call.
 */
#include <rcsc/param/server_param.h>

#include <rcsc/param/param_table.h>

#include <cmath>
#include <limits>

namespace rcsc {

namespace {

// Cycles of `seconds` at `step_ms` milliseconds per cycle, rounded to the nearest integer.
// A step that is not positive would divide by zero: the standard 100 ms step stands in.
int secondsToCycles(int seconds, int step_ms) {
    // The step becomes a double so that the division below keeps its fraction. With a step of 0,
    // 300 seconds count as 300 x 1000 / 100 = 3000 cycles.
    const double step = step_ms > 0 ? static_cast<double>(step_ms) : 100.0;
    // The seconds are widened before the multiplication, since an int product would overflow above
    // 2147483 seconds. std::round takes halves away from zero: 1 second at 400 ms is 2.5 and gives
    // 3 cycles, where a plain cast would give 2.
    const double cycles = std::round(static_cast<double>(seconds) * 1000.0 / step);
    // Casting a double that does not fit an int is undefined behaviour, so both limits are tested
    // before the cast. For example, 3000000 seconds at 1 ms make 3000000000 cycles, which is above
    // 2147483647 and returns that limit.
    if (cycles >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    // Negative seconds are not refused: -1 second at 100 ms returns -10, and only results at or
    // beyond the lower limit are clamped.
    if (cycles <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    // The value is already whole and strictly between the limits, so the cast loses nothing.
    return static_cast<int>(cycles);
}

}  // namespace

// The object is built on the first call, and later calls return the same one. The reference is not
// const: a parse() or setDefaults() through it changes what all other users of the instance read
// next, so a test that alters it must put the defaults back. The language makes the first
// construction thread-safe, but nothing here locks later reads and writes.
ServerParam& ServerParam::instance() {
    // Construction runs setDefaults() and through it table(). Neither may call instance(), because
    // re-entering the initialisation of a local static is undefined; the table avoids this by
    // holding pointers to members instead of addresses inside the object.
    static ServerParam s_instance;
    return s_instance;
}

ServerParam::ServerParam() {
    // Goes through the same table as a later reset, so a new object and a reset one start from one
    // list of defaults. A new parameter therefore needs a row there and not a second default here.
    setDefaults();
}

// The compiled-in defaults of rcssserver 19, entry by entry as its server_param lists them.
const ParamTable<ServerParam>& ServerParam::table() {
    using T = ParamTable<ServerParam>;
    // Built once and shared, since a row names a member of the class and not of one object; the
    // methods below pass *this to say whose member is meant. To add a parameter, declare the
    // member and add a row whose kind (real, integer, flag or text) matches the member's type. The
    // name is protocol text and must be spelled as the server sends it, even where that looks
    // irregular, as in maxneckang beside max_dash_angle. A default holds until a message or a
    // restore replaces it.
    static const T s_table({
        T::real("audio_cut_dist", &ServerParam::M_audio_cut_dist, 50.0),
        T::flag("auto_mode", &ServerParam::M_auto_mode, false),
        T::real("back_dash_rate", &ServerParam::M_back_dash_rate, 0.7),
        T::flag("back_passes", &ServerParam::M_back_passes, true),
        T::real("ball_accel_max", &ServerParam::M_ball_accel_max, 2.7),
        T::real("ball_decay", &ServerParam::M_ball_decay, 0.94),
        T::real("ball_rand", &ServerParam::M_ball_rand, 0.05),
        T::real("ball_size", &ServerParam::M_ball_size, 0.085),
        T::real("ball_speed_max", &ServerParam::M_ball_speed_max, 3.0),
        T::real("ball_stuck_area", &ServerParam::M_ball_stuck_area, 3.0),
        T::real("ball_weight", &ServerParam::M_ball_weight, 0.2),
        T::integer("catch_ban_cycle", &ServerParam::M_catch_ban_cycle, 5),
        T::real("catch_probability", &ServerParam::M_catch_probability, 1.0),
        T::real("catchable_area_l", &ServerParam::M_catchable_area_l, 1.2),
        T::real("catchable_area_w", &ServerParam::M_catchable_area_w, 1.0),
        T::real("ckick_margin", &ServerParam::M_ckick_margin, 1.0),
        T::integer("clang_advice_win", &ServerParam::M_clang_advice_win, 1),
        T::integer("clang_define_win", &ServerParam::M_clang_define_win, 1),
        T::integer("clang_del_win", &ServerParam::M_clang_del_win, 1),
        T::integer("clang_info_win", &ServerParam::M_clang_info_win, 1),
        T::integer("clang_mess_delay", &ServerParam::M_clang_mess_delay, 50),
        T::integer("clang_mess_per_cycle", &ServerParam::M_clang_mess_per_cycle, 1),
        T::integer("clang_meta_win", &ServerParam::M_clang_meta_win, 1),
        T::integer("clang_rule_win", &ServerParam::M_clang_rule_win, 1),
        T::integer("clang_win_size", &ServerParam::M_clang_win_size, 300),
        T::flag("coach", &ServerParam::M_coach, false),
        T::integer("coach_port", &ServerParam::M_coach_port, 6001),
        T::flag("coach_w_referee", &ServerParam::M_coach_w_referee, false),
        T::integer("connect_wait", &ServerParam::M_connect_wait, 300),
        T::real("control_radius", &ServerParam::M_control_radius, 2.0),
        T::real("dash_angle_step", &ServerParam::M_dash_angle_step, 1.0),
        T::real("dash_power_rate", &ServerParam::M_dash_power_rate, 0.006),
        T::real("dist_noise_rate", &ServerParam::M_dist_noise_rate, 0.0125),
        T::integer("drop_ball_time", &ServerParam::M_drop_ball_time, 100),
        T::real("effort_dec", &ServerParam::M_effort_dec, 0.005),
        T::real("effort_dec_thr", &ServerParam::M_effort_dec_thr, 0.3),
        T::real("effort_inc", &ServerParam::M_effort_inc, 0.01),
        T::real("effort_inc_thr", &ServerParam::M_effort_inc_thr, 0.6),
        T::real("effort_init", &ServerParam::M_effort_init, 1.0),
        T::real("effort_min", &ServerParam::M_effort_min, 0.6),
        T::integer("extra_half_time", &ServerParam::M_extra_half_time, 100),
        T::real("extra_stamina", &ServerParam::M_extra_stamina, 50.0),
        T::text("fixed_teamname_l", &ServerParam::M_fixed_teamname_l, ""),
        T::text("fixed_teamname_r", &ServerParam::M_fixed_teamname_r, ""),
        T::real("focus_dist_noise_rate", &ServerParam::M_focus_dist_noise_rate, 0.0125),
        T::flag("forbid_kick_off_offside", &ServerParam::M_forbid_kick_off_offside, true),
        T::integer("foul_cycles", &ServerParam::M_foul_cycles, 5),
        T::real("foul_detect_probability", &ServerParam::M_foul_detect_probability, 0.5),
        T::real("foul_exponent", &ServerParam::M_foul_exponent, 10.0),
        T::flag("free_kick_faults", &ServerParam::M_free_kick_faults, true),
        T::integer("freeform_send_period", &ServerParam::M_freeform_send_period, 20),
        T::integer("freeform_wait_period", &ServerParam::M_freeform_wait_period, 600),
        T::flag("fullstate_l", &ServerParam::M_fullstate_l, false),
        T::flag("fullstate_r", &ServerParam::M_fullstate_r, false),
        T::integer("game_log_compression", &ServerParam::M_game_log_compression, 0),
        T::flag("game_log_dated", &ServerParam::M_game_log_dated, true),
        T::text("game_log_dir", &ServerParam::M_game_log_dir, "./"),
        T::flag("game_log_fixed", &ServerParam::M_game_log_fixed, false),
        T::text("game_log_fixed_name", &ServerParam::M_game_log_fixed_name, "rcssserver"),
        T::integer("game_log_version", &ServerParam::M_game_log_version, 6),
        T::flag("game_logging", &ServerParam::M_game_logging, true),
        T::integer("game_over_wait", &ServerParam::M_game_over_wait, 100),
        T::real("goal_width", &ServerParam::M_goal_width, 14.02),
        T::integer("goalie_max_moves", &ServerParam::M_goalie_max_moves, 2),
        T::flag("golden_goal", &ServerParam::M_golden_goal, false),
        T::integer("half_time", &ServerParam::M_half_time, 300),
        T::integer("hear_decay", &ServerParam::M_hear_decay, 1),
        T::integer("hear_inc", &ServerParam::M_hear_inc, 1),
        T::integer("hear_max", &ServerParam::M_hear_max, 1),
        T::real("illegal_defense_dist_x", &ServerParam::M_illegal_defense_dist_x, 16.5),
        T::integer("illegal_defense_duration", &ServerParam::M_illegal_defense_duration, 20),
        T::integer("illegal_defense_number", &ServerParam::M_illegal_defense_number, 0),
        T::real("illegal_defense_width", &ServerParam::M_illegal_defense_width, 40.32),
        T::real("inertia_moment", &ServerParam::M_inertia_moment, 5.0),
        T::flag("keepaway", &ServerParam::M_keepaway, false),
        T::real("keepaway_length", &ServerParam::M_keepaway_length, 20.0),
        T::flag("keepaway_log_dated", &ServerParam::M_keepaway_log_dated, true),
        T::text("keepaway_log_dir", &ServerParam::M_keepaway_log_dir, "./"),
        T::flag("keepaway_log_fixed", &ServerParam::M_keepaway_log_fixed, false),
        T::text("keepaway_log_fixed_name", &ServerParam::M_keepaway_log_fixed_name, "rcssserver"),
        T::flag("keepaway_logging", &ServerParam::M_keepaway_logging, true),
        T::integer("keepaway_start", &ServerParam::M_keepaway_start, -1),
        T::real("keepaway_width", &ServerParam::M_keepaway_width, 20.0),
        T::integer("kick_off_wait", &ServerParam::M_kick_off_wait, 100),
        T::real("kick_power_rate", &ServerParam::M_kick_power_rate, 0.027),
        T::real("kick_rand", &ServerParam::M_kick_rand, 0.1),
        T::real("kick_rand_factor_l", &ServerParam::M_kick_rand_factor_l, 1.0),
        T::real("kick_rand_factor_r", &ServerParam::M_kick_rand_factor_r, 1.0),
        T::real("kickable_margin", &ServerParam::M_kickable_margin, 0.7),
        T::real("land_dist_noise_rate", &ServerParam::M_land_dist_noise_rate, 0.00125),
        T::real("land_focus_dist_noise_rate", &ServerParam::M_land_focus_dist_noise_rate, 0.00125),
        T::text("landmark_file", &ServerParam::M_landmark_file, "~/.rcssserver-landmark.xml"),
        T::text("log_date_format", &ServerParam::M_log_date_format, "%Y%m%d%H%M%S-"),
        T::flag("log_times", &ServerParam::M_log_times, false),
        T::real("max_back_tackle_power", &ServerParam::M_max_back_tackle_power, 0.0),
        T::real("max_catch_angle", &ServerParam::M_max_catch_angle, 90.0),
        T::real("max_dash_angle", &ServerParam::M_max_dash_angle, 180.0),
        T::real("max_dash_power", &ServerParam::M_max_dash_power, 100.0),
        T::integer("max_goal_kicks", &ServerParam::M_max_goal_kicks, 3),
        T::real("max_tackle_power", &ServerParam::M_max_tackle_power, 100.0),
        T::real("maxmoment", &ServerParam::M_maxmoment, 180.0),
        T::real("maxneckang", &ServerParam::M_maxneckang, 90.0),
        T::real("maxneckmoment", &ServerParam::M_maxneckmoment, 180.0),
        T::real("maxpower", &ServerParam::M_maxpower, 100.0),
        T::real("min_catch_angle", &ServerParam::M_min_catch_angle, -90.0),
        T::real("min_dash_angle", &ServerParam::M_min_dash_angle, -180.0),
        T::real("min_dash_power", &ServerParam::M_min_dash_power, 0.0),
        T::real("minmoment", &ServerParam::M_minmoment, -180.0),
        T::real("minneckang", &ServerParam::M_minneckang, -90.0),
        T::real("minneckmoment", &ServerParam::M_minneckmoment, -180.0),
        T::real("minpower", &ServerParam::M_minpower, -100.0),
        T::integer("nr_extra_halfs", &ServerParam::M_nr_extra_halfs, 2),
        T::integer("nr_normal_halfs", &ServerParam::M_nr_normal_halfs, 2),
        T::real("offside_active_area_size", &ServerParam::M_offside_active_area_size, 2.5),
        T::real("offside_kick_margin", &ServerParam::M_offside_kick_margin, 9.15),
        T::integer("olcoach_port", &ServerParam::M_olcoach_port, 6002),
        T::flag("old_coach_hear", &ServerParam::M_old_coach_hear, false),
        T::flag("pen_allow_mult_kicks", &ServerParam::M_pen_allow_mult_kicks, true),
        T::integer("pen_before_setup_wait", &ServerParam::M_pen_before_setup_wait, 10),
        T::flag("pen_coach_moves_players", &ServerParam::M_pen_coach_moves_players, true),
        T::real("pen_dist_x", &ServerParam::M_pen_dist_x, 42.5),
        T::integer("pen_max_extra_kicks", &ServerParam::M_pen_max_extra_kicks, 5),
        T::real("pen_max_goalie_dist_x", &ServerParam::M_pen_max_goalie_dist_x, 14.0),
        T::integer("pen_nr_kicks", &ServerParam::M_pen_nr_kicks, 5),
        T::flag("pen_random_winner", &ServerParam::M_pen_random_winner, false),
        T::integer("pen_ready_wait", &ServerParam::M_pen_ready_wait, 10),
        T::integer("pen_setup_wait", &ServerParam::M_pen_setup_wait, 70),
        T::integer("pen_taken_wait", &ServerParam::M_pen_taken_wait, 150),
        T::flag("penalty_shoot_outs", &ServerParam::M_penalty_shoot_outs, true),
        T::real("player_accel_max", &ServerParam::M_player_accel_max, 1.0),
        T::real("player_decay", &ServerParam::M_player_decay, 0.4),
        T::real("player_rand", &ServerParam::M_player_rand, 0.1),
        T::real("player_size", &ServerParam::M_player_size, 0.3),
        T::real("player_speed_max", &ServerParam::M_player_speed_max, 1.05),
        T::real("player_speed_max_min", &ServerParam::M_player_speed_max_min, 0.75),
        T::real("player_weight", &ServerParam::M_player_weight, 60.0),
        T::integer("point_to_ban", &ServerParam::M_point_to_ban, 5),
        T::integer("point_to_duration", &ServerParam::M_point_to_duration, 20),
        T::integer("port", &ServerParam::M_port, 6000),
        T::real("prand_factor_l", &ServerParam::M_prand_factor_l, 1.0),
        T::real("prand_factor_r", &ServerParam::M_prand_factor_r, 1.0),
        T::flag("profile", &ServerParam::M_profile, false),
        T::flag("proper_goal_kicks", &ServerParam::M_proper_goal_kicks, false),
        T::real("quantize_step", &ServerParam::M_quantize_step, 0.1),
        T::real("quantize_step_l", &ServerParam::M_quantize_step_l, 0.01),
        T::flag("record_messages", &ServerParam::M_record_messages, false),
        T::real("recover_dec", &ServerParam::M_recover_dec, 0.002),
        T::real("recover_dec_thr", &ServerParam::M_recover_dec_thr, 0.3),
        T::real("recover_init", &ServerParam::M_recover_init, 1.0),
        T::real("recover_min", &ServerParam::M_recover_min, 0.5),
        T::integer("recv_step", &ServerParam::M_recv_step, 10),
        T::real("red_card_probability", &ServerParam::M_red_card_probability, 0.0),
        T::integer("say_coach_cnt_max", &ServerParam::M_say_coach_cnt_max, 128),
        T::integer("say_coach_msg_size", &ServerParam::M_say_coach_msg_size, 128),
        T::integer("say_msg_size", &ServerParam::M_say_msg_size, 10),
        T::flag("send_comms", &ServerParam::M_send_comms, false),
        T::integer("send_step", &ServerParam::M_send_step, 150),
        T::integer("send_vi_step", &ServerParam::M_send_vi_step, 100),
        T::integer("sense_body_step", &ServerParam::M_sense_body_step, 100),
        T::real("side_dash_rate", &ServerParam::M_side_dash_rate, 0.4),
        T::integer("simulator_step", &ServerParam::M_simulator_step, 100),
        T::integer("slow_down_factor", &ServerParam::M_slow_down_factor, 1),
        T::real("slowness_on_top_for_left_team", &ServerParam::M_slowness_on_top_for_left_team,
                1.0),
        T::real("slowness_on_top_for_right_team", &ServerParam::M_slowness_on_top_for_right_team,
                1.0),
        T::real("stamina_capacity", &ServerParam::M_stamina_capacity, 130600.0),
        T::real("stamina_inc_max", &ServerParam::M_stamina_inc_max, 45.0),
        T::real("stamina_max", &ServerParam::M_stamina_max, 8000.0),
        T::integer("start_goal_l", &ServerParam::M_start_goal_l, 0),
        T::integer("start_goal_r", &ServerParam::M_start_goal_r, 0),
        T::real("stopped_ball_vel", &ServerParam::M_stopped_ball_vel, 0.01),
        T::integer("synch_micro_sleep", &ServerParam::M_synch_micro_sleep, 1),
        T::flag("synch_mode", &ServerParam::M_synch_mode, false),
        T::integer("synch_offset", &ServerParam::M_synch_offset, 60),
        T::integer("synch_see_offset", &ServerParam::M_synch_see_offset, 0),
        T::real("tackle_back_dist", &ServerParam::M_tackle_back_dist, 0.0),
        T::integer("tackle_cycles", &ServerParam::M_tackle_cycles, 10),
        T::real("tackle_dist", &ServerParam::M_tackle_dist, 2.0),
        T::real("tackle_exponent", &ServerParam::M_tackle_exponent, 6.0),
        T::real("tackle_power_rate", &ServerParam::M_tackle_power_rate, 0.027),
        T::real("tackle_rand_factor", &ServerParam::M_tackle_rand_factor, 2.0),
        T::real("tackle_width", &ServerParam::M_tackle_width, 1.25),
        T::flag("team_actuator_noise", &ServerParam::M_team_actuator_noise, false),
        T::text("team_l_start", &ServerParam::M_team_l_start, ""),
        T::text("team_r_start", &ServerParam::M_team_r_start, ""),
        T::integer("text_log_compression", &ServerParam::M_text_log_compression, 0),
        T::flag("text_log_dated", &ServerParam::M_text_log_dated, true),
        T::text("text_log_dir", &ServerParam::M_text_log_dir, "./"),
        T::flag("text_log_fixed", &ServerParam::M_text_log_fixed, false),
        T::text("text_log_fixed_name", &ServerParam::M_text_log_fixed_name, "rcssserver"),
        T::flag("text_logging", &ServerParam::M_text_logging, true),
        T::flag("use_offside", &ServerParam::M_use_offside, true),
        T::flag("verbose", &ServerParam::M_verbose, false),
        T::real("visible_angle", &ServerParam::M_visible_angle, 90.0),
        T::real("visible_distance", &ServerParam::M_visible_distance, 3.0),
        T::real("wind_ang", &ServerParam::M_wind_ang, 0.0),
        T::real("wind_dir", &ServerParam::M_wind_dir, 0.0),
        T::real("wind_force", &ServerParam::M_wind_force, 0.0),
        T::flag("wind_none", &ServerParam::M_wind_none, false),
        T::real("wind_rand", &ServerParam::M_wind_rand, 0.0),
        T::flag("wind_random", &ServerParam::M_wind_random, false),
    });
    // The table lives until the program ends, so callers may keep the reference. The shared
    // instance calls table() while it is being constructed, so the table is finished first and, as
    // statics are destroyed in reverse order, outlives it.
    return s_table;
}

// Reads a message into this object; the return value and `whole` both come straight from the
// table. A message may name just a few parameters, such as (server_param (player_speed_max 0.9)).
// Player types built earlier keep the values they took: the default type has to be reset, and the
// derived values of a parsed type updated, before they reflect the change.
bool ServerParam::parse(std::string_view msg, bool* whole) {
    // The tag must stay the same as the one formatList() writes, so that a printed list can be
    // read back.
    return table().parse(*this, msg, "server_param", whole);
}

// Returns the values as an object of their own, to be taken before a change that may have to be
// undone and handed to restoreValues() later.
ParamValues ServerParam::saveValues() const {
    return table().save(*this);
}

// The counterpart of saveValues(), using the same table for both directions. The table's result is
// passed on, so a caller that depends on the old values being back should check it.
bool ServerParam::restoreValues(const ParamValues& values) {
    return table().restore(*this, values);
}

// Drops what the server sent in favour of the compiled-in values. Player types that already exist
// are not touched, so a full reset does this first and then clears the type set, which rebuilds
// type 0 from the restored values.
void ServerParam::setDefaults() {
    table().setDefaults(*this);
}

// Looks the parameter up by its protocol name and gives its value as text, so that it can be
// compared with a message or printed without knowing the member or its type.
std::string ServerParam::valueText(std::string_view name) const {
    return table().valueText(*this, name);
}

// Prints the current values, not the defaults. The table supplies the entries alone; the opening
// tag with its space and the final parenthesis are added here to make a complete message.
std::string ServerParam::formatList() const {
    return "(server_param " + table().formatEntries(*this) + ")";
}

// Counts the rows of the table, not the entries a message has delivered, so the result is the same
// before and after parsing. Being static, it works without creating the shared instance.
std::size_t ServerParam::entryCount() {
    return table().size();
}

// The parameter is in seconds and the result in cycles: the defaults of 300 seconds and 100 ms
// give 3000. Nothing is cached, so a new half_time or simulator_step counts from the next call.
int ServerParam::actualHalfTime() const {
    return secondsToCycles(M_half_time, M_simulator_step);
}

// Same conversion for an extra half: 100 seconds at 100 ms give 1000 cycles, and at a step of 50
// ms they give 2000. This is the length of one half; nr_extra_halfs is not multiplied in.
int ServerParam::actualExtraHalfTime() const {
    return secondsToCycles(M_extra_half_time, M_simulator_step);
}

}  // namespace rcsc
