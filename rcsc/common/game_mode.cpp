/*
 * Turns referee messages into the current play mode, side and score, and the mode back into its
 * name. update() tries the fixed messages that change no mode, then the numbered goals and cards,
 * then the kModes table; the first full match decides the event. The same table serves typeName()
 * and toString() in the other direction, so a new mode needs a row there to be both recognised and
 * printed. The predicates look at the type alone, never at side or score.
 */
#include <rcsc/common/game_mode.h>

#include <charconv>

namespace rcsc {

namespace {

// A row whose `sided` is true matches only with "_l" or "_r" behind the name, one whose `sided` is
// false only the bare name.
struct ModeName {
    const char* name;  // without the side suffix
    GameMode::Type type;
    bool sided;
};

// The play-mode strings of the server; "goal" is announced as goal_x_N and handled apart.
constexpr ModeName kModes[] = {
    {"before_kick_off", GameMode::BeforeKickOff, false},
    {"time_over", GameMode::TimeOver, false},
    {"play_on", GameMode::PlayOn, false},
    {"kick_off", GameMode::KickOff_, true},
    {"kick_in", GameMode::KickIn_, true},
    {"free_kick", GameMode::FreeKick_, true},
    {"corner_kick", GameMode::CornerKick_, true},
    {"goal_kick", GameMode::GoalKick_, true},
    {"goal", GameMode::AfterGoal_, true},
    {"drop_ball", GameMode::DropBall, false},
    {"offside", GameMode::OffSide_, true},
    {"penalty_kick", GameMode::PenaltyKick_, true},
    {"first_half_over", GameMode::FirstHalfOver, false},
    {"pause", GameMode::Pause, false},
    {"human_judge", GameMode::Human, false},
    {"foul_charge", GameMode::FoulCharge_, true},
    {"foul_push", GameMode::FoulPush_, true},
    {"foul_multiple_attack", GameMode::FoulMultipleAttacker_, true},
    {"foul_ballout", GameMode::FoulBallOut_, true},
    {"back_pass", GameMode::BackPass_, true},
    {"free_kick_fault", GameMode::FreeKickFault_, true},
    {"catch_fault", GameMode::CatchFault_, true},
    {"indirect_free_kick", GameMode::IndFreeKick_, true},
    {"penalty_setup", GameMode::PenaltySetup_, true},
    {"penalty_ready", GameMode::PenaltyReady_, true},
    {"penalty_taken", GameMode::PenaltyTaken_, true},
    {"penalty_miss", GameMode::PenaltyMiss_, true},
    {"penalty_score", GameMode::PenaltyScore_, true},
    {"illegal_defense", GameMode::IllegalDefense_, true},
};

// Referee messages that are no play mode.
constexpr const char* kOtherMessages[] = {
    "half_time",           "time_extended",       "time_up",        "time_up_without_a_team",
    "goalie_catch_ball_l", "goalie_catch_ball_r", "foul_l",         "foul_r",
    "penalty_onfield_l",   "penalty_onfield_r",   "penalty_foul_l", "penalty_foul_r",
    "penalty_winner_l",    "penalty_winner_r",    "penalty_draw",
};

// `side` is written only on success.
bool parseSide(std::string_view s, SideID& side) {
    if (s == "l") {
        side = LEFT;
        return true;
    }
    if (s == "r") {
        side = RIGHT;
        return true;
    }
    return false;
}

// Six characters at most keep the value within 999999, so it cannot overflow a 32-bit int. All of
// them must be used up: "12x" stops at the x and fails. "-3" does parse and is refused by the sign
// test with `value` already overwritten, so use `value` only after true.
bool parseSmallInt(std::string_view s, int& value) {
    if (s.empty() || s.size() > 6) {
        return false;
    }
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && p == s.data() + s.size() && value >= 0;
}

}  // namespace

bool GameMode::isPenaltyKickMode() const {
    switch (M_type) {
        case PenaltyKick_:
        case PenaltySetup_:
        case PenaltyReady_:
        case PenaltyTaken_:
        case PenaltyMiss_:
        case PenaltyScore_:
            return true;
        default:
            return false;
    }
}

// The temporary GameMode is there only to ask isPenaltyKickMode(), which keeps the shoot-out modes
// listed in one place. A type not listed counts as moving; AfterGoal_ does, although
// isFrozenMode() is true for it.
bool GameMode::movesObjects(Type type) {
    switch (type) {
        case BeforeKickOff:
        case TimeOver:
        case FirstHalfOver:
        case Pause:
        case Human:
        case MODE_MAX:
            return false;
        default:
            return !GameMode(type, NEUTRAL).isPenaltyKickMode();
    }
}

bool GameMode::isFrozenMode() const {
    switch (M_type) {
        case BeforeKickOff:
        case TimeOver:
        case AfterGoal_:
        case OffSide_:
        case FoulCharge_:
        case FoulPush_:
        case BackPass_:
        case FreeKickFault_:
        case CatchFault_:
        case IllegalDefense_:
            return true;
        default:
            return false;
    }
}

// Members are written only after the whole message has matched, so Other and Unknown leave mode,
// side and score alone. A mode change other than a goal keeps the score.
GameMode::Event GameMode::update(std::string_view msg) {
    for (const char* other : kOtherMessages) {
        if (msg == other) {
            return Event::Other;
        }
    }

    // goal_l_N, yellow_card_l_U, red_card_l_U
    for (const char* prefix : {"goal_", "yellow_card_", "red_card_"}) {
        std::string_view p(prefix);
        // The size test must come first, as it makes the index below valid. "goal_kick_l" begins
        // with "goal_" too, but has 'i' where the second '_' should be and so goes on to the
        // table; "goal_l_" has 7 characters where at least 8 are needed.
        if (msg.size() > p.size() + 2 && msg.substr(0, p.size()) == p && msg[p.size() + 1] == '_') {
            SideID side = NEUTRAL;
            int n = 0;
            if (!parseSide(msg.substr(p.size(), 1), side) ||
                !parseSmallInt(msg.substr(p.size() + 2), n)) {
                continue;
            }
            if (p == "goal_") {
                M_type = AfterGoal_;
                M_side = side;
                (side == LEFT ? M_score_left : M_score_right) = n;
                return Event::ModeChange;
            }
            // Zero gets through parseSmallInt() and is turned down here, since a card needs a
            // player number from 1.
            return n >= 1 && n <= MAX_PLAYER ? Event::Other : Event::Unknown;
        }
    }

    for (const ModeName& m : kModes) {
        std::string_view name(m.name);
        if (!m.sided) {
            if (msg == name) {
                M_type = m.type;
                M_side = NEUTRAL;
                return Event::ModeChange;
            }
            continue;
        }
        if (m.type == AfterGoal_) {
            continue;  // only as goal_x_N
        }
        SideID side = NEUTRAL;
        // The exact length separates names that begin alike: "free_kick_fault_l" has 17
        // characters, while the "free_kick" row wants 11.
        if (msg.size() == name.size() + 2 && msg.substr(0, name.size()) == name &&
            msg[name.size()] == '_' && parseSide(msg.substr(name.size() + 1), side)) {
            M_type = m.type;
            M_side = side;
            return Event::ModeChange;
        }
    }
    return Event::Unknown;
}

// MODE_MAX has no row and gives "unknown". The result is a string literal, so the caller does not
// free it.
const char* GameMode::typeName(Type type) {
    for (const ModeName& m : kModes) {
        if (m.type == type) {
            return m.name;
        }
    }
    return "unknown";
}

// Goals do not survive a round trip: after "goal_l_1" this gives "goal_l", which update() answers
// with Unknown.
std::string GameMode::toString() const {
    std::string name = typeName(M_type);
    if (M_side != NEUTRAL) {
        name += (M_side == LEFT ? "_l" : "_r");
    }
    return name;
}

}  // namespace rcsc
