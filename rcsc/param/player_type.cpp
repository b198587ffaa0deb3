#include <rcsc/param/player_type.h>

#include <rcsc/param/param_list_reader.h>
#include <rcsc/param/param_table.h>
#include <rcsc/param/server_param.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace rcsc {

namespace {

constexpr std::string_view kHead = "player_type";

// In rcssserver 19 every type shares these vision values; the observation limit is the
// pitch's diagonal, sqrt(105^2 + 68^2). A literal, not a computed global: types may be built
// during static initialisation (the coach object is), before such a global would be set.
constexpr double kFarLength = 20.0;
constexpr double kTooFarLength = 40.0;
constexpr double kPitchDiagonal = 125.0959631642844;

// The fields every protocol from 13 on sends: a type that lacks one of them (its name
// damaged on the way) would pass for the default type in it.
constexpr std::string_view kCoreFields[] = {
    "player_speed_max", "stamina_inc_max", "player_decay",    "inertia_moment",
    "dash_power_rate",  "player_size",     "kickable_margin", "kick_rand",
    "extra_stamina",    "effort_max",      "effort_min",
};

bool isCoreField(std::string_view name) {
    return std::find(std::begin(kCoreFields), std::end(kCoreFields), name) != std::end(kCoreFields);
}

}  // namespace

// The fields, listed in the order the server sends them. The table's defaults are not used:
// a type's starting values come from ServerParam (see the constructor).
const ParamTable<PlayerType>& PlayerType::table() {
    using T = ParamTable<PlayerType>;
    static const T s_table({
        T::real("player_speed_max", &PlayerType::M_player_speed_max, 0.0),
        T::real("stamina_inc_max", &PlayerType::M_stamina_inc_max, 0.0),
        T::real("player_decay", &PlayerType::M_player_decay, 0.0),
        T::real("inertia_moment", &PlayerType::M_inertia_moment, 0.0),
        T::real("dash_power_rate", &PlayerType::M_dash_power_rate, 0.0),
        T::real("player_size", &PlayerType::M_player_size, 0.0),
        T::real("kickable_margin", &PlayerType::M_kickable_margin, 0.0),
        T::real("kick_rand", &PlayerType::M_kick_rand, 0.0),
        T::real("extra_stamina", &PlayerType::M_extra_stamina, 0.0),
        T::real("effort_max", &PlayerType::M_effort_max, 0.0),
        T::real("effort_min", &PlayerType::M_effort_min, 0.0),
        T::real("kick_power_rate", &PlayerType::M_kick_power_rate, 0.0),
        T::real("foul_detect_probability", &PlayerType::M_foul_detect_probability, 0.0),
        T::real("catchable_area_l_stretch", &PlayerType::M_catchable_area_l_stretch, 0.0),
        T::real("unum_far_length", &PlayerType::M_unum_far_length, 0.0),
        T::real("unum_too_far_length", &PlayerType::M_unum_too_far_length, 0.0),
        T::real("team_far_length", &PlayerType::M_team_far_length, 0.0),
        T::real("team_too_far_length", &PlayerType::M_team_too_far_length, 0.0),
        T::real("player_max_observation_length", &PlayerType::M_player_max_observation_length, 0.0),
        T::real("ball_vel_far_length", &PlayerType::M_ball_vel_far_length, 0.0),
        T::real("ball_vel_too_far_length", &PlayerType::M_ball_vel_too_far_length, 0.0),
        T::real("ball_max_observation_length", &PlayerType::M_ball_max_observation_length, 0.0),
        T::real("flag_chg_far_length", &PlayerType::M_flag_chg_far_length, 0.0),
        T::real("flag_chg_too_far_length", &PlayerType::M_flag_chg_too_far_length, 0.0),
        T::real("flag_max_observation_length", &PlayerType::M_flag_max_observation_length, 0.0),
        T::real("dist_noise_rate", &PlayerType::M_dist_noise_rate, 0.0),
        T::real("focus_dist_noise_rate", &PlayerType::M_focus_dist_noise_rate, 0.0),
        T::real("land_dist_noise_rate", &PlayerType::M_land_dist_noise_rate, 0.0),
        T::real("land_focus_dist_noise_rate", &PlayerType::M_land_focus_dist_noise_rate, 0.0),
    });
    return s_table;
}

PlayerType::PlayerType() {
    const ServerParam& sp = ServerParam::i();
    M_id = 0;
    M_player_speed_max = sp.playerSpeedMax();
    M_stamina_inc_max = sp.staminaIncMax();
    M_player_decay = sp.playerDecay();
    M_inertia_moment = sp.inertiaMoment();
    M_dash_power_rate = sp.dashPowerRate();
    M_player_size = sp.playerSize();
    M_kickable_margin = sp.kickableMargin();
    M_kick_rand = sp.kickRand();
    M_extra_stamina = sp.extraStamina();
    M_effort_max = sp.effortInit();
    M_effort_min = sp.effortMin();
    M_kick_power_rate = sp.kickPowerRate();
    M_foul_detect_probability = sp.foulDetectProbability();
    M_catchable_area_l_stretch = 1.0;
    M_unum_far_length = kFarLength;
    M_unum_too_far_length = kTooFarLength;
    M_team_far_length = kPitchDiagonal;
    M_team_too_far_length = kPitchDiagonal;
    M_player_max_observation_length = kPitchDiagonal;
    M_ball_vel_far_length = kFarLength;
    M_ball_vel_too_far_length = kTooFarLength;
    M_ball_max_observation_length = kPitchDiagonal;
    M_flag_chg_far_length = kFarLength;
    M_flag_chg_too_far_length = kTooFarLength;
    M_flag_max_observation_length = kPitchDiagonal;
    M_dist_noise_rate = sp.distNoiseRate();
    M_focus_dist_noise_rate = sp.focusDistNoiseRate();
    M_land_dist_noise_rate = sp.landDistNoiseRate();
    M_land_focus_dist_noise_rate = sp.landFocusDistNoiseRate();
    updateDerived();
}

bool PlayerType::parse(std::string_view msg, bool* whole) {
    ParamListReader reader(msg, kHead);
    if (!reader.isList()) {
        reportNotAList(kHead, msg);
        return false;
    }
    // Into a copy, so that a message without a usable id leaves this type as it was.
    PlayerType parsed = *this;
    bool has_id = false;
    bool all_fitted = true;
    int core_fields = 0;
    ParamEntryText entry;
    std::size_t hint = 0;
    while (reader.next(entry)) {
        if (entry.name == "id") {
            int id = -1;
            if (!readIntegerValue(entry, id) || id < 0) {
                reportBadParamValue(kHead, "id", entry.raw);
                return false;
            }
            parsed.M_id = id;
            has_id = true;
            continue;
        }
        const auto applied = table().apply(parsed, entry, kHead, hint);
        all_fitted = applied != ParamTable<PlayerType>::Applied::BadValue && all_fitted;
        core_fields +=
            applied == ParamTable<PlayerType>::Applied::Stored && isCoreField(entry.name) ? 1 : 0;
    }
    if (!reader.complete()) {
        // Already reported. A type cut short would pass for type 0 in the fields it lost.
        return false;
    }
    if (!has_id) {
        std::cerr << "coach: player_type: message without an id ignored" << std::endl;
        return false;
    }
    parsed.updateDerived();
    *this = parsed;
    if (whole) {
        *whole = all_fitted && core_fields == static_cast<int>(std::size(kCoreFields));
    }
    return true;
}

void PlayerType::updateDerived() {
    const ServerParam& sp = ServerParam::i();
    M_max_dash_power = sp.maxDashPower();
    M_kickable_area = M_player_size + M_kickable_margin + sp.ballSize();

    const double accel = M_max_dash_power * M_dash_power_rate * M_effort_max;
    // With a decay of 1 or more nothing slows the player down but the cap.
    const double terminal =
        M_player_decay < 1.0 ? accel / (1.0 - M_player_decay) : M_player_speed_max;
    M_real_speed_max = std::max(0.0, std::min(M_player_speed_max, terminal));

    // The server's step: accelerate (clipped), cap the velocity, move by it, decay.
    const double step_accel = std::min(accel, sp.playerAccelMax());
    const double target = 0.99 * M_real_speed_max;
    M_cycles_to_reach_max_speed = MAX_CYCLES_TO_REACH_MAX_SPEED;
    if (step_accel > 0.0 && target > 0.0) {
        double vel = 0.0;
        for (int n = 1; n <= MAX_CYCLES_TO_REACH_MAX_SPEED; ++n) {
            vel = std::min(vel + step_accel, M_player_speed_max);
            if (vel >= target) {
                M_cycles_to_reach_max_speed = n;
                break;
            }
            vel *= M_player_decay;
        }
    }
}

double PlayerType::getDashPowerToKeepMaxSpeed(double effort) const {
    if (effort <= 0.0 || M_dash_power_rate <= 0.0) {
        return M_max_dash_power;
    }
    const double power = M_real_speed_max * (1.0 - M_player_decay) / (M_dash_power_rate * effort);
    return std::max(0.0, std::min(M_max_dash_power, power));
}

double PlayerType::getOneStepStaminaComsumption() const {
    return getDashPowerToKeepMaxSpeed(M_effort_max) - M_stamina_inc_max;
}

std::string PlayerType::valueText(std::string_view name) const {
    if (name == "id") {
        return std::to_string(M_id);
    }
    return table().valueText(*this, name);
}

std::string PlayerType::formatList() const {
    return "(player_type (id " + std::to_string(M_id) + ")" + table().formatEntries(*this) + ")";
}

}  // namespace rcsc
