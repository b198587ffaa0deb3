/*
 * Keeps count of which player type each uniform number has, how many of each type are on the field
 * and how many have been used up. A change takes two calls: check gives the first reason to refuse
 * without altering anything, and apply then records the change without testing the limits again.
 * At kick-off the counts are rebuilt from the types already given, and connected players without
 * an acceptable type get one.
 */
#include "practice/type_tally.h"

#include <algorithm>

namespace practice {

const char* refusalText(ChangeOutcome outcome) {
    switch (outcome) {
        case ChangeOutcome::Ok:
            return "";
        case ChangeOutcome::PlayOn:
            return "(warning cannot_sub_while_playon)";
        case ChangeOutcome::PenaltyShootouts:
            return "(warning cannot_sub_while_penalty_shootouts)";
        case ChangeOutcome::NoSubsLeft:
            return "(warning no_subs_left)";
        case ChangeOutcome::OutOfRange:
            return "(error out_of_range_player_type)";
        case ChangeOutcome::NoLeftOfThatType:
            return "(warning no_left_of_that_type)";
        case ChangeOutcome::NoSuchPlayer:
            return "(warning no_such_player)";
        case ChangeOutcome::MaxOfThatTypeOnField:
            return "(warning max_of_that_type_on_field)";
    }
    // Reached for a value that is none of the enumerators. The switch has no default, so compilers
    // that warn about unhandled enumerators can point out a new one.
    return "";
}

TypeTally::TypeTally(int player_types, int pt_max, int subs_max, bool allow_mult_default_type)
    : M_player_types(std::max(player_types, 1)),
      M_pt_max(pt_max),
      M_subs_max(subs_max),
      M_allow_mult_default_type(allow_mult_default_type),
      M_on_field(static_cast<std::size_t>(M_player_types), 0),
      M_used(static_cast<std::size_t>(M_player_types), 0) {}

void TypeTally::setConnected(int unum, bool connected) {
    if (validUnum(unum)) {
        // The type and the counts stay as they are, so a player who disconnects still holds a
        // place in M_on_field.
        M_connected[static_cast<std::size_t>(unum)] = connected;
    }
}

bool TypeTally::connected(int unum) const {
    return validUnum(unum) && M_connected[static_cast<std::size_t>(unum)];
}

int TypeTally::type(int unum) const {
    // 0 is also a valid type number; typed() tells whether a type was really given.
    return validUnum(unum) ? M_type[static_cast<std::size_t>(unum)] : 0;
}

bool TypeTally::typed(int unum) const {
    return validUnum(unum) && M_typed[static_cast<std::size_t>(unum)];
}

int TypeTally::onField(int type) const {
    return type >= 0 && type < M_player_types ? M_on_field[static_cast<std::size_t>(type)] : 0;
}

int TypeTally::used(int type) const {
    return type >= 0 && type < M_player_types ? M_used[static_cast<std::size_t>(type)] : 0;
}

ChangeOutcome TypeTally::check(int unum, int type, bool play_on, bool shootout) const {
    // The order of the tests decides the reply: with no substitutions left, even a type out of
    // range gets NoSubsLeft.
    if (play_on) {
        return ChangeOutcome::PlayOn;
    }
    if (shootout) {
        return ChangeOutcome::PenaltyShootouts;
    }
    if (M_substitutions >= M_subs_max) {
        return ChangeOutcome::NoSubsLeft;
    }
    if (type < 0 || type >= M_player_types) {
        return ChangeOutcome::OutOfRange;
    }
    // With M_pt_max 1, a type used once is refused from then on, even if nobody on the field has
    // it now. multDefault lifts this limit and the one on the field below.
    if (used(type) > 0 && !multDefault(type) && used(type) >= M_pt_max) {
        return ChangeOutcome::NoLeftOfThatType;
    }
    if (!connected(unum)) {
        return ChangeOutcome::NoSuchPlayer;
    }
    // Giving a player the type they already have adds nobody to that type, so a full type does not
    // block it.
    const bool already_this_type = typed(unum) && this->type(unum) == type;
    if (!multDefault(type) && onField(type) >= M_pt_max && !already_this_type) {
        return ChangeOutcome::MaxOfThatTypeOnField;
    }
    return ChangeOutcome::Ok;
}

void TypeTally::apply(int unum, int type, bool counts) {
    if (!validUnum(unum) || type < 0 || type >= M_player_types) {
        return;
    }
    const auto u = static_cast<std::size_t>(unum);
    // The old type gives up its place before the new one gains it, so the field counts add up to
    // the number of typed players; repeating the same type changes nothing there.
    if (M_typed[u]) {
        --M_on_field[static_cast<std::size_t>(M_type[u])];
    }
    M_typed[u] = true;
    M_type[u] = type;
    ++M_on_field[static_cast<std::size_t>(type)];
    // A change that does not count still moves the field numbers but leaves the allowance alone.
    if (counts) {
        ++M_used[static_cast<std::size_t>(type)];
        ++M_substitutions;
    }
}

std::vector<std::pair<int, int>> TypeTally::assignAtKickOff(int goalie_unum) {
    // Use is counted afresh from the types now held, so earlier changes away from a type are
    // forgotten, while M_substitutions keeps its value.
    std::fill(M_on_field.begin(), M_on_field.end(), 0);
    std::fill(M_used.begin(), M_used.end(), 0);
    for (int unum = 1; unum <= kPlayers; ++unum) {
        const auto u = static_cast<std::size_t>(unum);
        if (M_typed[u]) {
            ++M_on_field[static_cast<std::size_t>(M_type[u])];
            ++M_used[static_cast<std::size_t>(M_type[u])];
        }
    }

    std::vector<int> order;
    // The goalie goes first and so has first pick of the lowest free type.
    if (validUnum(goalie_unum)) {
        order.push_back(goalie_unum);
    }
    for (int unum = 1; unum <= kPlayers; ++unum) {
        if (unum != goalie_unum) {
            order.push_back(unum);
        }
    }

    std::vector<std::pair<int, int>> changed;
    for (int unum : order) {
        const auto u = static_cast<std::size_t>(unum);
        if (!M_connected[u]) {
            continue;
        }
        // The count falls as players are moved, so the last ones in order keep the type. With
        // M_pt_max 1 and three players of type 2, the first sees 3 and moves, the second sees 2
        // and moves, and the third sees 1 and stays.
        if (M_typed[u] && M_on_field[static_cast<std::size_t>(M_type[u])] <= M_pt_max) {
            continue;  // a type given before kick-off stands
        }
        if (M_typed[u]) {
            --M_on_field[static_cast<std::size_t>(M_type[u])];
            --M_used[static_cast<std::size_t>(M_type[u])];
        }
        int chosen = -1;
        for (int t = 0; t < M_player_types; ++t) {
            // The lowest type with room wins: with M_pt_max 1 and no types given, connected
            // players get 0, 1, 2 and so on in order.
            if (M_used[static_cast<std::size_t>(t)] < M_pt_max) {
                chosen = t;
                break;
            }
        }
        if (chosen < 0) {
            continue;  // nothing left: the player keeps the default parameters
        }
        ++M_on_field[static_cast<std::size_t>(chosen)];
        ++M_used[static_cast<std::size_t>(chosen)];
        const int before = M_type[u];
        M_typed[u] = true;
        M_type[u] = chosen;
        // A player whose stored number already equals the chosen type is marked as typed but not
        // reported as changed.
        if (chosen != before) {
            changed.emplace_back(unum, chosen);
        }
    }
    return changed;
}

}  // namespace practice
