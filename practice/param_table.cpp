/*
 * Holds the default parameter rows and the sorted table that stores, changes and prints them.
 * makeServerParams() and makePlayerParams() feed their rows through makeTable() into add(), which
 * keeps the entries in name order. Both the binary search in find() and the output order of
 * message() rest on that order, so new entries must go in through add(). Setters turn a value into
 * text once, readers parse that text again on each call, and message() copies it out unchanged.
 * The version filter applies only to message(); lookups see an entry whatever its version.
 */
#include "practice/param_table.h"

#include "practice/number_format.h"

#include <algorithm>
#include <cstdlib>

namespace practice {

namespace {

// One row of a defaults table. The pointers refer to string literals, and add() receives them as
// std::string, so a ParamTable does not depend on these arrays once it is built.
struct Default {
    const char* name;
    // Goes into the message as it stands, with no quoting or number formatting on the way. A
    // string value therefore has to bring its own quotes, and a number has to be spelled the way
    // the server prints it: "3", not "3.0".
    const char* text;
    // Lowest protocol version whose message includes the row; it is compared with the version
    // passed to message().
    int since;
};

// rcssserver 19's compiled-in server parameters. Entries that older protocol versions do
// not receive carry the version that introduced them; everything else is given to every
// version this server speaks (13 and later).
const Default kServerDefaults[] = {
    {"audio_cut_dist", "50", 13},
    {"auto_mode", "0", 13},
    {"back_dash_rate", "0.7", 13},
    {"back_passes", "1", 13},
    {"ball_accel_max", "2.7", 13},
    {"ball_decay", "0.94", 13},
    {"ball_rand", "0.05", 13},
    {"ball_size", "0.085", 13},
    {"ball_speed_max", "3", 13},
    {"ball_stuck_area", "3", 13},
    {"ball_weight", "0.2", 13},
    {"catch_ban_cycle", "5", 13},
    {"catch_probability", "1", 13},
    {"catchable_area_l", "1.2", 13},
    {"catchable_area_w", "1", 13},
    {"ckick_margin", "1", 13},
    {"clang_advice_win", "1", 13},
    {"clang_define_win", "1", 13},
    {"clang_del_win", "1", 13},
    {"clang_info_win", "1", 13},
    {"clang_mess_delay", "50", 13},
    {"clang_mess_per_cycle", "1", 13},
    {"clang_meta_win", "1", 13},
    {"clang_rule_win", "1", 13},
    {"clang_win_size", "300", 13},
    {"coach", "0", 13},
    {"coach_port", "6001", 13},
    {"coach_w_referee", "0", 13},
    {"connect_wait", "300", 13},
    {"control_radius", "2", 13},
    {"dash_angle_step", "1", 13},
    {"dash_power_rate", "0.006", 13},
    {"dist_noise_rate", "0.0125", 19},
    {"drop_ball_time", "100", 13},
    {"effort_dec", "0.005", 13},
    {"effort_dec_thr", "0.3", 13},
    {"effort_inc", "0.01", 13},
    {"effort_inc_thr", "0.6", 13},
    {"effort_init", "1", 13},
    {"effort_min", "0.6", 13},
    {"extra_half_time", "100", 13},
    {"extra_stamina", "50", 13},
    {"fixed_teamname_l", "\"\"", 16},
    {"fixed_teamname_r", "\"\"", 16},
    {"focus_dist_noise_rate", "0.0125", 19},
    {"forbid_kick_off_offside", "1", 13},
    {"foul_cycles", "5", 14},
    {"foul_detect_probability", "0.5", 14},
    {"foul_exponent", "10", 14},
    {"free_kick_faults", "1", 13},
    {"freeform_send_period", "20", 13},
    {"freeform_wait_period", "600", 13},
    {"fullstate_l", "0", 13},
    {"fullstate_r", "0", 13},
    {"game_log_compression", "0", 13},
    {"game_log_dated", "1", 13},
    {"game_log_dir", "\"./\"", 13},
    {"game_log_fixed", "0", 13},
    {"game_log_fixed_name", "\"rcssserver\"", 13},
    {"game_log_version", "6", 13},
    {"game_logging", "1", 13},
    {"game_over_wait", "100", 13},
    {"goal_width", "14.02", 13},
    {"goalie_max_moves", "2", 13},
    {"golden_goal", "0", 14},
    {"half_time", "300", 13},
    {"hear_decay", "1", 13},
    {"hear_inc", "1", 13},
    {"hear_max", "1", 13},
    {"illegal_defense_dist_x", "16.5", 16},
    {"illegal_defense_duration", "20", 16},
    {"illegal_defense_number", "0", 16},
    {"illegal_defense_width", "40.32", 16},
    {"inertia_moment", "5", 13},
    {"keepaway", "0", 13},
    {"keepaway_length", "20", 13},
    {"keepaway_log_dated", "1", 13},
    {"keepaway_log_dir", "\"./\"", 13},
    {"keepaway_log_fixed", "0", 13},
    {"keepaway_log_fixed_name", "\"rcssserver\"", 13},
    {"keepaway_logging", "1", 13},
    {"keepaway_start", "-1", 13},
    {"keepaway_width", "20", 13},
    {"kick_off_wait", "100", 13},
    {"kick_power_rate", "0.027", 13},
    {"kick_rand", "0.1", 13},
    {"kick_rand_factor_l", "1", 13},
    {"kick_rand_factor_r", "1", 13},
    {"kickable_margin", "0.7", 13},
    {"land_dist_noise_rate", "0.00125", 19},
    {"land_focus_dist_noise_rate", "0.00125", 19},
    {"landmark_file", "\"~/.rcssserver-landmark.xml\"", 13},
    {"log_date_format", "\"%Y%m%d%H%M%S-\"", 13},
    {"log_times", "0", 13},
    {"max_back_tackle_power", "0", 13},
    {"max_catch_angle", "90", 17},
    {"max_dash_angle", "180", 13},
    {"max_dash_power", "100", 13},
    {"max_goal_kicks", "3", 13},
    {"max_tackle_power", "100", 13},
    {"maxmoment", "180", 13},
    {"maxneckang", "90", 13},
    {"maxneckmoment", "180", 13},
    {"maxpower", "100", 13},
    {"min_catch_angle", "-90", 17},
    {"min_dash_angle", "-180", 13},
    {"min_dash_power", "0", 13},
    {"minmoment", "-180", 13},
    {"minneckang", "-90", 13},
    {"minneckmoment", "-180", 13},
    {"minpower", "-100", 13},
    {"nr_extra_halfs", "2", 13},
    {"nr_normal_halfs", "2", 13},
    {"offside_active_area_size", "2.5", 13},
    {"offside_kick_margin", "9.15", 13},
    {"olcoach_port", "6002", 13},
    {"old_coach_hear", "0", 13},
    {"pen_allow_mult_kicks", "1", 13},
    {"pen_before_setup_wait", "10", 13},
    {"pen_coach_moves_players", "1", 13},
    {"pen_dist_x", "42.5", 13},
    {"pen_max_extra_kicks", "5", 13},
    {"pen_max_goalie_dist_x", "14", 13},
    {"pen_nr_kicks", "5", 13},
    {"pen_random_winner", "0", 13},
    {"pen_ready_wait", "10", 13},
    {"pen_setup_wait", "70", 13},
    {"pen_taken_wait", "150", 13},
    {"penalty_shoot_outs", "1", 13},
    {"player_accel_max", "1", 13},
    {"player_decay", "0.4", 13},
    {"player_rand", "0.1", 13},
    {"player_size", "0.3", 13},
    {"player_speed_max", "1.05", 13},
    {"player_speed_max_min", "0.75", 13},
    {"player_weight", "60", 13},
    {"point_to_ban", "5", 13},
    {"point_to_duration", "20", 13},
    {"port", "6000", 13},
    {"prand_factor_l", "1", 13},
    {"prand_factor_r", "1", 13},
    {"profile", "0", 13},
    {"proper_goal_kicks", "0", 13},
    {"quantize_step", "0.1", 13},
    {"quantize_step_l", "0.01", 13},
    {"record_messages", "0", 13},
    {"recover_dec", "0.002", 13},
    {"recover_dec_thr", "0.3", 13},
    {"recover_init", "1", 13},
    {"recover_min", "0.5", 13},
    {"recv_step", "10", 13},
    {"red_card_probability", "0", 15},
    {"say_coach_cnt_max", "128", 13},
    {"say_coach_msg_size", "128", 13},
    {"say_msg_size", "10", 13},
    {"send_comms", "0", 13},
    {"send_step", "150", 13},
    {"send_vi_step", "100", 13},
    {"sense_body_step", "100", 13},
    {"side_dash_rate", "0.4", 13},
    {"simulator_step", "100", 13},
    {"slow_down_factor", "1", 13},
    {"slowness_on_top_for_left_team", "1", 13},
    {"slowness_on_top_for_right_team", "1", 13},
    {"stamina_capacity", "130600", 13},
    {"stamina_inc_max", "45", 13},
    {"stamina_max", "8000", 13},
    {"start_goal_l", "0", 13},
    {"start_goal_r", "0", 13},
    {"stopped_ball_vel", "0.01", 13},
    {"synch_micro_sleep", "1", 13},
    {"synch_mode", "0", 13},
    {"synch_offset", "60", 13},
    {"synch_see_offset", "0", 13},
    {"tackle_back_dist", "0", 13},
    {"tackle_cycles", "10", 13},
    {"tackle_dist", "2", 13},
    {"tackle_exponent", "6", 13},
    {"tackle_power_rate", "0.027", 13},
    {"tackle_rand_factor", "2", 14},
    {"tackle_width", "1.25", 13},
    {"team_actuator_noise", "0", 13},
    {"team_l_start", "\"\"", 13},
    {"team_r_start", "\"\"", 13},
    {"text_log_compression", "0", 13},
    {"text_log_dated", "1", 13},
    {"text_log_dir", "\"./\"", 13},
    {"text_log_fixed", "0", 13},
    {"text_log_fixed_name", "\"rcssserver\"", 13},
    {"text_logging", "1", 13},
    {"use_offside", "1", 13},
    {"verbose", "0", 13},
    {"visible_angle", "90", 13},
    {"visible_distance", "3", 13},
    {"wind_ang", "0", 13},
    {"wind_dir", "0", 13},
    {"wind_force", "0", 13},
    {"wind_none", "0", 13},
    {"wind_rand", "0", 13},
    {"wind_random", "0", 13},
};

// Rows for 13 and 14 stand mixed because the order is by name, not by version. At version 13 the
// message goes from allow_mult_default_type straight to dash_power_rate_delta_max, leaving out the
// two stretch rows between them. Since add() sorts, a new row works wherever it is written, but a
// repeated name would silently replace the earlier row.
const Default kPlayerDefaults[] = {
    {"allow_mult_default_type", "0", 13},
    {"catchable_area_l_stretch_max", "1.3", 14},
    {"catchable_area_l_stretch_min", "1", 14},
    {"dash_power_rate_delta_max", "0", 13},
    {"dash_power_rate_delta_min", "0", 13},
    {"effort_max_delta_factor", "-0.004", 13},
    {"effort_min_delta_factor", "-0.004", 13},
    {"extra_stamina_delta_max", "50", 13},
    {"extra_stamina_delta_min", "0", 13},
    {"foul_detect_probability_delta_factor", "0", 14},
    {"inertia_moment_delta_factor", "25", 13},
    {"kick_power_rate_delta_max", "0", 14},
    {"kick_power_rate_delta_min", "0", 14},
    {"kick_rand_delta_factor", "1", 13},
    {"kickable_margin_delta_max", "0.1", 13},
    {"kickable_margin_delta_min", "-0.1", 13},
    {"new_dash_power_rate_delta_max", "0.0008", 13},
    {"new_dash_power_rate_delta_min", "-0.0012", 13},
    {"new_stamina_inc_max_delta_factor", "-6000", 13},
    {"player_decay_delta_max", "0.1", 13},
    {"player_decay_delta_min", "-0.1", 13},
    {"player_size_delta_factor", "-100", 13},
    {"player_speed_max_delta_max", "0", 13},
    {"player_speed_max_delta_min", "0", 13},
    {"player_types", "18", 13},
    {"pt_max", "1", 13},
    {"random_seed", "-1", 13},
    {"stamina_inc_max_delta_factor", "0", 13},
    {"subs_max", "3", 13},
};

// Takes a half-open range, so `end` is never read. Going through add() rather than filling the
// entries directly is what establishes the sorted, duplicate-free state the lookups need.
ParamTable makeTable(const char* head, const Default* begin, const Default* end) {
    ParamTable table(head);
    for (const Default* d = begin; d != end; ++d) {
        table.add(d->name, d->text, d->since);
    }
    return table;
}

}  // namespace

ParamTable::ParamTable(std::string head) : M_head(std::move(head)) {}

// Inserts or replaces. A name already present keeps its place and gets both the new text and the
// new version, so names stay unique and message() cannot send one twice.
void ParamTable::add(std::string name, std::string text, int since) {
    if (Entry* e = find(name)) {
        e->text = std::move(text);
        e->since = since;
        return;
    }
    // Finds the first entry whose name is not less than the new one; inserting there keeps the
    // order without a sort. "ball_rand", for instance, lands between "ball_decay" and "ball_size".
    auto pos = std::lower_bound(M_entries.begin(), M_entries.end(), name,
                                [](const Entry& e, const std::string& n) { return e.name < n; });
    // The position has to be found before `name` is moved from. Inserting can shift or reallocate
    // the entries, so an Entry pointer obtained from find() must not be kept across an add().
    M_entries.insert(pos, Entry{std::move(name), std::move(text), since});
}

// Binary search with the same byte-wise comparison that add() uses; the two must stay alike or
// existing names would be missed.
ParamTable::Entry* ParamTable::find(std::string_view name) {
    auto pos = std::lower_bound(M_entries.begin(), M_entries.end(), name,
                                [](const Entry& e, std::string_view n) { return e.name < n; });
    // The search gives a place, not a match: "stamina" stops at "stamina_capacity" in the server
    // table, and a name after the last entry stops at the end. Hence both tests, with the end
    // tested first because it must not be dereferenced.
    return pos != M_entries.end() && pos->name == name ? &*pos : nullptr;
}

// Reuses the search above. The cast is harmless because the non-const find() modifies nothing, and
// the result becomes a pointer to const again on return.
const ParamTable::Entry* ParamTable::find(std::string_view name) const {
    return const_cast<ParamTable*>(this)->find(name);
}

// Replaces only the text. The entry keeps its version, so overriding a default does not change
// which coaches receive it, and an unknown name is reported rather than added.
bool ParamTable::setInt(std::string_view name, long value) {
    Entry* e = find(name);
    if (e == nullptr) {
        return false;
    }
    e->text = std::to_string(value);
    return true;
}

// Stores six significant digits, so real() may return a rounded value: 125.0959631 is kept as
// "125.096". Large whole numbers belong in setInt(), since 1234567 would become "1.23457e+06"
// here, which integer() reads as 1.
bool ParamTable::setReal(std::string_view name, double value) {
    Entry* e = find(name);
    if (e == nullptr) {
        return false;
    }
    e->text = formatReal(value);
    return true;
}

double ParamTable::real(std::string_view name) const {
    const Entry* e = find(name);
    // Text that does not start with a number parses as 0, so a quoted entry such as game_log_dir
    // gives the same answer as an absent name.
    return e != nullptr ? std::strtod(e->text.c_str(), nullptr) : 0.0;
}

// Parsing stops at the first character that is not a digit, which cuts off a fraction instead of
// rounding it: "16.5" gives 16 and "0.7" gives 0. Use real() for entries that can hold fractions.
long ParamTable::integer(std::string_view name) const {
    const Entry* e = find(name);
    return e != nullptr ? std::strtol(e->text.c_str(), nullptr, 10) : 0;
}

// Returns a copy, which stays valid when the entry is changed later.
std::string ParamTable::text(std::string_view name) const {
    const Entry* e = find(name);
    return e != nullptr ? e->text : std::string();
}

// Builds the whole message in one pass, relying on the entries already being sorted. The server
// message begins "(server_param (audio_cut_dist 50)(auto_mode 0)", with one space after the head
// and none between entries. Names and texts are not escaped, so an unbalanced parenthesis or quote
// in a value would break the message for its reader.
std::string ParamTable::message(int version) const {
    std::string out;
    // Only saves reallocations while appending; a longer message still grows as needed.
    out.reserve(4096);
    out += '(';
    out += M_head;
    out += ' ';
    for (const Entry& e : M_entries) {
        // An entry is sent from its own version on: version 15 receives red_card_probability,
        // introduced at 15, but not fixed_teamname_l, introduced at 16.
        if (e.since > version) {
            continue;
        }
        out += '(';
        out += e.name;
        out += ' ';
        out += e.text;
        out += ')';
    }
    out += ')';
    return out;
}

// Each call builds a separate table, so the caller can override entries without touching the
// defaults or another table. The array bounds come from the type, so an added row is picked up
// without a count to maintain.
ParamTable makeServerParams() {
    return makeTable("server_param", std::begin(kServerDefaults), std::end(kServerDefaults));
}

ParamTable makePlayerParams() {
    // The head must match the rows: it is the only thing in the message that tells the receiver
    // which of the two tables it is reading.
    return makeTable("player_param", std::begin(kPlayerDefaults), std::end(kPlayerDefaults));
}

}  // namespace practice
