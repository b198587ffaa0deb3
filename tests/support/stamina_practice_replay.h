// The stamina model over a whole practice-server match played in process: the players say
// nothing, the server's own state is the truth of every view.
#ifndef TESTS_SUPPORT_STAMINA_PRACTICE_REPLAY_H
#define TESTS_SUPPORT_STAMINA_PRACTICE_REPLAY_H

#include "practice/practice_server.h"
#include "practice/scripted_coach.h"
#include "tests/support/stamina_replay.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A match of 2 x 2000 cycles (as the real captures) with `seed`, a watching coach on the left;
// with `truth_types` the opponents are followed with their types as the server has them at the
// first view and at every change notice (TrueTypeStamina), else with those the coach's analyzer
// identifies. With `from` > 0 the coach joins late: the server answers its init only from that
// cycle on (every player is scored then, known or not).
inline CaptureScore replayStaminaPractice(std::uint32_t seed, bool truth_types,
                                          const StaminaTrace* trace = nullptr, long from = 0) {
    CaptureScore score;
    score.stem = "practice-" + std::to_string(seed);
    score.truth_types = truth_types;
    score.from = from;
    resetParams();
    practice::PracticeConfig config;
    config.seed = seed;
    config.synch = true;
    config.half_time = 200;
    config.kick_off_wait = 30;
    config.game_over_wait = 10;
    config.players_say = false;
    config.coach_late = from;
    practice::PracticeServer server(config);
    practice::ScriptedCoach link(server);
    server.connectPlayers();
    ServerlessCoach<WatchingCoach> coach;
    coach.start({"--team_name", config.team_l});
    std::vector<std::string> inits;
    const auto forward = [&] {
        for (const std::string& m : coach.takeSent()) {
            if (m.rfind("(init ", 0) == 0) {
                inits.push_back(m);
            }
            link.send(m);
        }
    };
    TrueTypeStamina true_types;
    const auto set_type = [&](int unum) {
        true_types.setType(unum, server.match().player(rcsc::RIGHT, unum).type);
    };
    forward();
    if (from > 0) {
        // Unanswered until the coach's process starts: the init goes again then.
        for (int i = 0; i < 20000 && !server.over() && server.match().time() < from; ++i) {
            link.runCycle(false);
        }
        for (const std::string& m : inits) {
            link.send(m);
        }
    }
    link.send("(eye on)");  // the coach's connection sends it, not its reading of messages
    StaminaScorer scorer(score, trace, from > 0);
    std::size_t next = 0;
    bool types_set = false;
    for (int i = 0; i < 20000 && !server.over(); ++i) {
        link.runCycle(false);
        for (; next < link.received().size(); ++next) {
            const std::string& msg = link.received()[next].text;
            const bool view = msg.rfind("(see_global ", 0) == 0;
            if (truth_types && view && !types_set) {
                for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
                    set_type(u);
                }
                types_set = true;
            }
            const long views = coach.coach().world().seeGlobalCount();
            coach.feed(msg);
            true_types.follow(coach.coach().world(), msg, views);
            int notice = 0;
            if (truth_types && opponentNotice(msg, notice)) {
                set_type(notice);
            }
            forward();
            if (!view) {
                continue;
            }
            const rcsc::GlobalWorldModel& world = coach.coach().world();
            for (int team = 0; team < 2; ++team) {
                const rcsc::SideID side = team == 0 ? rcsc::LEFT : rcsc::RIGHT;
                for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
                    const practice::SimPlayer& p = server.match().player(side, u);
                    PlayerTruth t;
                    t.type = p.type;
                    t.stamina = p.stamina;
                    t.recovery = t.recovery_before = p.recovery;
                    t.effort = t.effort_before = p.effort;
                    t.stamina_tolerance = 1e-6;
                    const bool truth = truth_types && team == 1;
                    const int type = team == 0 ? world.ourPlayerTypeId(u)
                                     : truth   ? true_types.type(u)
                                               : world.theirPlayerTypeId(u);
                    scorer.take(world, truth ? true_types.model() : world.staminaModel(), type,
                                team, team == 0 ? 'l' : 'r', u, world.time().cycle(), t);
                }
            }
        }
    }
    scorer.finish();
    return score;
}

}  // namespace testsupport

#endif
