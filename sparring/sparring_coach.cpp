/*
 * Decides the coach's type changes from state that hear() gathers out of the datagrams. act()
 * stays silent until both the connection and the player parameters have arrived, then works in two
 * phases: one batch of types before kick-off, and later single substitutions during stoppages.
 * Both phases draw from the same pool of unused types, which the first one fills. Call act() after
 * each hear(), since it sees only the latest time and mode.
 */
#include "sparring/sparring_coach.h"

#include "sparring/player_messages.h"

#include <algorithm>

namespace sparring {

namespace {

// An integer parameter within [lo, hi]; false, `value` untouched, otherwise.
bool readIntParam(std::string_view message, std::string_view name, long lo, long hi, long& value) {
    double v = 0.0;
    // The range is checked before the cast, because converting a double that does not fit a long
    // is undefined. The negated form refuses NaN too; a fraction is cut, so 2.5 gives 2.
    if (!readParamValue(message, name, v) || !(v >= lo && v <= hi)) {
        return false;
    }
    value = static_cast<long>(v);
    return true;
}

}  // namespace

SparringCoach::SparringCoach(std::uint64_t seed, double late_fraction)
    : M_random(seed * 7919 + 1), M_late_fraction(late_fraction) {}

void SparringCoach::hear(std::string_view datagram) {
    long time = 0;
    std::string mode;
    long value = 0;
    if (datagram.rfind("(init l ok)", 0) == 0 || datagram.rfind("(init r ok)", 0) == 0) {
        M_connected = true;
    } else if (parseRefereeHear(datagram, time, mode)) {
        M_time = time;
        // A changed mode allows one more substitution; a repeated message with the same mode does
        // not. The comparison must come before M_mode is overwritten.
        if (mode != M_mode) {
            M_stoppage_used = false;
        }
        M_mode = mode;
    } else if (datagram.rfind("(server_param ", 0) == 0) {
        long half_time = 300;
        long halves = 2;
        long step = 100;
        readIntParam(datagram, "half_time", 1, 100000, half_time);
        readIntParam(datagram, "nr_normal_halfs", 1, 100, halves);
        readIntParam(datagram, "simulator_step", 1, 100000, step);
        // Normal time in cycles: a half_time of 30 with steps of 100 and two halves gives 30 *
        // 1000 / 100 * 2 = 600.
        M_normal_time = half_time * 1000 / step * halves;
    } else if (datagram.rfind("(player_param ", 0) == 0) {
        if (readIntParam(datagram, "player_types", 1, 1000, value)) {
            M_player_types = static_cast<int>(value);
        }
        if (readIntParam(datagram, "subs_max", 0, 11, value)) {
            M_subs_max = static_cast<int>(value);
        }
        // Only the player parameters are waited for; without a server_param message normal time
        // stays at 6000.
        M_params = true;
    }
}

// Draws without replacement. A drawn type does not return to the pool, so a substitute's type is
// new to the team; -1 means the pool is empty.
int SparringCoach::takeFreeType() {
    if (M_free_types.empty()) {
        return -1;
    }
    const std::size_t at = M_random() % M_free_types.size();
    const int type = M_free_types[at];
    M_free_types.erase(M_free_types.begin() + static_cast<long>(at));
    return type;
}

std::vector<std::string> SparringCoach::act() {
    std::vector<std::string> commands;
    if (!M_connected || !M_params) {
        return commands;
    }
    // The pool is filled only here. If time has moved on before the coach is ready, it stays empty
    // and no substitution follows either.
    if (!M_typed && M_mode == "before_kick_off" && M_time == 0) {
        M_typed = true;
        for (int t = 0; t < M_player_types; ++t) {
            M_free_types.push_back(t);
        }
        // With fewer than eleven types the last players find the pool empty: they keep -1 and no
        // command is sent for them.
        for (int unum = 1; unum <= 11; ++unum) {
            M_types[unum - 1] = takeFreeType();
            if (M_types[unum - 1] >= 0) {
                commands.push_back("(change_player_type " + std::to_string(unum) + " " +
                                   std::to_string(M_types[unum - 1]) + ")");
            }
        }
        return commands;
    }
    // With the default 0.7 and 6000 cycles this holds from cycle 4200 on.
    const bool late = M_time >= static_cast<long>(M_late_fraction * M_normal_time);
    if (!late || M_stoppage_used || M_mode == "play_on" || M_substitutions >= M_subs_max ||
        M_mode == "time_over") {
        return commands;
    }
    M_stoppage_used = true;
    std::vector<int> candidates;
    // Starts at 2, so number 1, who connects as the goalie, is not substituted; the others are
    // replaced at most once.
    for (int unum = 2; unum <= 11; ++unum) {
        if (!M_substituted[unum - 1]) {
            candidates.push_back(unum);
        }
    }
    const int type = takeFreeType();
    if (candidates.empty() || type < 0) {
        return commands;
    }
    const int unum = candidates[M_random() % candidates.size()];
    M_substituted[unum - 1] = true;
    M_types[unum - 1] = type;
    ++M_substitutions;
    commands.push_back("(change_player_type " + std::to_string(unum) + " " + std::to_string(type) +
                       ")");
    return commands;
}

}  // namespace sparring
