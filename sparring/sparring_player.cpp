#include "sparring/sparring_player.h"

#include "sparring/player_messages.h"

#include <rcsc/audio/say_message_builder.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sparring {

namespace {

struct Home {
    double x;
    double y;
};
// Where each player stands at kick-off, in its own team's frame (own goal at -x).
constexpr Home kHomes[11] = {{-50, 0}, {-35, -22}, {-37, -8},  {-37, 8}, {-35, 22}, {-22, -13},
                             {-24, 0}, {-22, 13},  {-10, -22}, {-11, 0}, {-10, 22}};

// A view older than this many cycles no longer tells where the ball is.
constexpr long kStaleView = 3;
// The ball is taken as kickable within this distance: the smallest kickable area of the
// server's player types is 0.3 + 0.085 + 0.6; the visual distance is rounded to 0.1.
constexpr double kKickableDist = 0.9;
// Players say what they say every this many cycles.
constexpr long kSayPeriod = 5;

bool isSetUpMode(const std::string& mode) {
    return mode == "before_kick_off" || mode.rfind("goal_", 0) == 0;
}

// A positive parameter; anything else leaves `value` as it was.
void readPositiveParam(std::string_view message, std::string_view name, double& value) {
    double v = 0.0;
    if (readParamValue(message, name, v) && v > 0.0) {
        value = v;
    }
}

std::string formatCommand(const char* format, double a, double b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

bool roleFromLetter(char letter, Role& role) {
    switch (letter) {
        case 'G':
            role = Role::Goalie;
            return true;
        case 'F':
            role = Role::FullPower;
            return true;
        case 'H':
            role = Role::HardAndRest;
            return true;
        case 'M':
            role = Role::Moderate;
            return true;
        case 'A':
            role = Role::AnyDash;
            return true;
        default:
            return false;
    }
}

SparringPlayer::SparringPlayer(Role role, int unum, std::uint64_t seed, SayMode say)
    : M_role(role), M_unum(unum), M_say(say), M_random(seed * 100 + unum) {
    M_moderate_power = 35.0 + static_cast<double>(M_random() % 26);
}

void SparringPlayer::hear(std::string_view datagram) {
    InitReply init;
    BodySense body;
    VisualSense seen;
    long time = 0;
    std::string mode;
    int unum = 0;
    int type = 0;
    if (parseBodySense(datagram, body)) {
        M_time = body.time;
        trackRecovery(body.stamina, body.capacity);
    } else if (parseVisualSense(datagram, seen)) {
        M_time = seen.time;
        if (seen.ball.seen) {
            M_seen_time = seen.time;
            M_ball_dist = seen.ball.dist;
            M_ball_dir = seen.ball.dir;
        }
        const Sighting& theirs = M_side == 'l' ? seen.goal_r : seen.goal_l;
        const Sighting& ours = M_side == 'l' ? seen.goal_l : seen.goal_r;
        M_goal_seen = theirs.seen || ours.seen;
        M_goal_dir = theirs.seen ? theirs.dir : ours.dir + 180.0;
    } else if (parseRefereeHear(datagram, time, mode)) {
        M_time = time;
        if (mode != M_mode) {
            M_moved = false;
        }
        M_mode = mode;
    } else if (parseInitReply(datagram, init)) {
        M_side = init.side;
        M_mode = init.mode;
    } else if (datagram.rfind("(server_param ", 0) == 0) {
        readPositiveParam(datagram, "stamina_max", M_stamina_max);
        readPositiveParam(datagram, "recover_dec_thr", M_recover_dec_thr);
        readPositiveParam(datagram, "recover_dec", M_recover_dec);
        readPositiveParam(datagram, "recover_min", M_recover_min);
    } else if (parseTypeChange(datagram, unum, type)) {
        // A new type brings a fresh body; the capacity's jump shows it too.
        if (unum == M_unum && type >= 0) {
            M_recovery = 1.0;
        }
    }
}

// The server tests the recovery rule on the stamina after the cycle's dash and before the
// cycle's recovery, and the recovered amount is exactly what the capacity lost. A capacity
// that grew means the server refreshed the player (half time, a new type).
void SparringPlayer::trackRecovery(double stamina, double capacity) {
    if (M_capacity >= 0.0 && capacity > M_capacity + 1e-6) {
        M_recovery = 1.0;
    } else if (M_capacity >= 0.0) {
        const double before_recovery = stamina - (M_capacity - capacity);
        // The body sense prints six digits: at 2400 that is 0.01.
        if (before_recovery <= M_recover_dec_thr * M_stamina_max + 0.005 &&
            M_recovery > M_recover_min) {
            M_recovery = std::max(M_recover_min, M_recovery - M_recover_dec);
        }
    }
    M_stamina = stamina;
    M_capacity = capacity;
}

std::string SparringPlayer::act() {
    if (!connected()) {
        return "";
    }
    std::string commands;
    if (isSetUpMode(M_mode)) {
        if (!M_moved) {
            const Home& home = kHomes[M_unum - 1];
            commands = formatCommand("(move %.1f %.1f)", home.x, home.y);
            M_moved = true;
        }
    } else if (M_mode != "time_over") {
        commands = actOnBall();
    }
    return commands + sayCommand();
}

std::string SparringPlayer::actOnBall() {
    if (M_role == Role::HardAndRest && --M_spell_left <= 0) {
        M_resting = !M_resting;
        M_spell_left = M_resting ? 40 + static_cast<int>(M_random() % 61)
                                 : 60 + static_cast<int>(M_random() % 81);
    }
    if (M_seen_time < 0 || M_time - M_seen_time > kStaleView) {
        return "(turn 60)";
    }
    if (M_ball_dist <= kKickableDist) {
        return kickCommand();
    }
    if (std::fabs(M_ball_dir) > 15.0) {
        const double dir = M_ball_dir;
        M_ball_dir = 0.0;  // until the next view shows how far the turn went
        return formatCommand("(turn %.0f)", dir, 0.0);
    }
    return dashCommand();
}

std::string SparringPlayer::kickCommand() {
    if (!M_goal_seen) {
        return "(turn 90)";
    }
    return formatCommand("(kick 100 %.0f)", std::remainder(M_goal_dir, 360.0), 0.0);
}

std::string SparringPlayer::dashCommand() {
    switch (M_role) {
        case Role::Goalie:
            return "";
        case Role::FullPower:
            return "(dash 100)";
        case Role::HardAndRest:
            return M_resting ? "" : "(dash 100)";
        case Role::Moderate:
            return formatCommand("(dash %.0f)", M_moderate_power, 0.0);
        case Role::AnyDash: {
            const double power = static_cast<double>(M_random() % 201) - 100.0;
            const double dir = M_random() % 2 == 0 ? 0.0 : 45.0 * (M_random() % 8) - 180.0;
            return formatCommand("(dash %.0f %.0f)", power, dir);
        }
    }
    return "";
}

std::string SparringPlayer::sayCommand() {
    if (M_say == SayMode::None || M_time < 0 || M_time == M_last_say ||
        (M_time + M_unum) % kSayPeriod != 0) {
        return "";
    }
    M_last_say = M_time;
    rcsc::SayMessageBuilder say;
    say.append(rcsc::buildStaminaMessage(M_stamina, M_stamina_max));
    if (M_say == SayMode::Both) {
        say.append(rcsc::buildRecoveryMessage(M_recovery));
    }
    return "(say \"" + say.str() + "\")";
}

}  // namespace sparring
