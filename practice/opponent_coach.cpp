/*
 * Drives the right team's player types from act(): first the pre-kick-off typing, then late
 * substitutions. A non-empty M_initial marks the typing as done and opens the way to the second
 * phase. Play-mode changes are counted on each call, before the early returns, and that count
 * tells one stoppage from the next. The typing, the tired-player fallback and the new type all
 * draw from M_rng, so reordering draws changes what a seed yields.
 */
#include "practice/opponent_coach.h"

#include "practice/match.h"

#include <algorithm>

namespace practice {

using rcsc::GameMode;
using rcsc::RIGHT;

void OpponentCoach::typePlayers(Match& match) {
    std::vector<int> ids(static_cast<std::size_t>(match.types().size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        ids[i] = static_cast<int>(i);
    }
    // A shuffled list dealt out in order gives distinct types; the modulo below repeats them only
    // when there are fewer than 11.
    std::shuffle(ids.begin(), ids.end(), M_rng);
    // Filling the list also stops act() from typing again; a refused change leaves 0 in its place.
    M_initial.assign(11, 0);
    for (int unum = 1; unum <= 11; ++unum) {
        const int type = ids[static_cast<std::size_t>(unum - 1) % ids.size()];
        if (match.changePlayerType(RIGHT, unum, type, "opponent_coach") == ChangeOutcome::Ok) {
            M_initial[static_cast<std::size_t>(unum - 1)] = type;
        }
    }
}

void OpponentCoach::substitute(Match& match) {
    const TypeTally& tally = match.tally(RIGHT);
    std::vector<int> free_types;
    for (int t = 0; t < match.types().size(); ++t) {
        if (tally.used(t) == 0 && tally.onField(t) == 0) {
            free_types.push_back(t);
        }
    }
    // Must come before the type draw, whose upper bound size() - 1 would wrap round on an empty
    // list.
    if (free_types.empty()) {
        return;
    }
    int unum = 0;
    double lowest = 1.0;
    for (int u = 2; u <= 11; ++u) {
        const SimPlayer& p = match.player(RIGHT, u);
        // The margin ignores rounding noise, so equal recoveries keep the lower number and a
        // player at full recovery is not picked as tired.
        if (p.recovery < lowest - 1e-9) {
            lowest = p.recovery;
            unum = u;
        }
    }
    if (unum == 0) {
        std::uniform_int_distribution<int> pick(2, 11);
        unum = pick(M_rng);
    }
    std::uniform_int_distribution<std::size_t> pick_type(0, free_types.size() - 1);
    match.changePlayerType(RIGHT, unum, free_types[pick_type(M_rng)], "opponent_coach");
}

void OpponentCoach::act(Match& match) {
    // The side is part of the key, so a free kick passing from one team to the other counts as a
    // change.
    const int mode = static_cast<int>(match.mode()) * 3 + static_cast<int>(match.modeSide());
    if (mode != M_seen_mode) {
        M_seen_mode = mode;
        ++M_mode_changes;
    }

    if (M_initial.empty()) {
        if (match.time() == 0 && match.mode() == GameMode::BeforeKickOff &&
            match.kickOffCountdown() >= 0 && !match.kickedOff()) {
            // Starting from 3, three qualifying calls only count down and the fourth types the
            // players.
            if (M_wait-- <= 0) {
                typePlayers(match);
            }
        }
        return;
    }

    const long normal = match.normalTime();
    // Integer arithmetic, multiplied first: a normal time of 6000 cycles opens substitutions at
    // 4200.
    if (normal <= 0 || match.time() < normal * 7 / 10 || match.mode() == GameMode::PlayOn ||
        match.mode() == GameMode::BeforeKickOff || match.mode() == GameMode::TimeOver) {
        return;
    }
    if (M_last_stoppage == M_mode_changes) {
        return;  // one substitution per stoppage
    }
    if (match.tally(RIGHT).substitutions() >= match.subsMax()) {
        return;
    }
    // Marked before the attempt, so a refused change is not tried again in the same stoppage.
    M_last_stoppage = M_mode_changes;
    substitute(match);
}

}  // namespace practice
