// The cost of the stamina model per view, on the real views of a match.
//
// The views of opp-s101 (22 players in nearly every view, three opponents substituted late)
// are read beforehand and turned into the world model's movement views; each iteration
// feeds the whole match, the kick-off refreshes and the substitutions included, to the model:
//   BM_StaminaModelMatch   "ns_per_view" and "ns_per_player" (per player in the view)
// The model is meant to cost well under a microsecond per player per view and to allocate
// nothing per view.
#include <rcsc/common/game_mode.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/world/stamina_model.h>

#include "tests/support/capture_messages.h"
#include "tests/support/fixtures.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the world model hands the model, in order: a view, a refresh of everyone (the
// kick-off of a normal half) or of one opponent (its substitution).
struct Event {
    enum Kind { View, RefreshAll, RefreshOpponent } kind = View;
    std::size_t index = 0;  // View: into Match::views; RefreshOpponent: the uniform number
};

struct Match {
    std::vector<rcsc::SeeGlobalMessage> messages;
    std::vector<rcsc::MovementView> views;
    std::vector<Event> events;
    std::size_t players = 0;
};

const Match& match() {
    static const std::unique_ptr<Match> m = [] {
        auto out = std::make_unique<Match>();
        rcsc::ServerParam::instance().setDefaults();
        rcsc::PlayerParam::instance().setDefaults();
        rcsc::PlayerTypeSet::instance().clear();
        const std::vector<std::string> msgs =
            testsupport::receivedMessages("opp-s101.coach.jsonl.gz");
        std::size_t count = 0;
        for (const std::string& msg : msgs) {
            count += msg.rfind("(see_global ", 0) == 0;
        }
        out->messages.reserve(count);  // the views point into them
        rcsc::GameMode mode;
        std::string left_team;
        for (const std::string& msg : msgs) {
            std::string what;
            int unum = 0;
            if (testsupport::takeParameterMessage(msg)) {
            } else if (testsupport::refereeMessage(msg, what)) {
                mode.update(what);
                if (mode.type() == rcsc::GameMode::KickOff_ &&
                    (out->views.empty() || out->views.back().cycle % 2000 == 0)) {
                    out->events.push_back(Event{Event::RefreshAll, 0});
                }
            } else if (testsupport::opponentChangeNotice(msg, unum)) {
                out->events.push_back(
                    Event{Event::RefreshOpponent, static_cast<std::size_t>(unum)});
            } else if (msg.rfind("(see_global ", 0) == 0) {
                rcsc::SeeGlobalMessage v;
                if (!rcsc::parseSeeGlobal(msg, v)) {
                    continue;
                }
                out->messages.push_back(v);
                const rcsc::SeeGlobalMessage& kept = out->messages.back();
                if (left_team.empty() && kept.player_count > 0) {
                    left_team = std::string(kept.players[0].team);
                }
                rcsc::MovementView view;
                view.cycle = kept.time;
                view.mode = mode;
                view.ball_pos = kept.ball_pos;
                for (std::size_t p = 0; p < kept.player_count; ++p) {
                    const int team = kept.players[p].team == left_team ? 0 : 1;
                    view.players[team][static_cast<std::size_t>(kept.players[p].unum - 1)] =
                        &kept.players[p];
                }
                out->players += kept.player_count;
                out->views.push_back(view);
                out->events.push_back(Event{Event::View, out->views.size() - 1});
            }
        }
        return out;
    }();
    return *m;
}

void BM_StaminaModelMatch(benchmark::State& state) {
    const Match& m = match();
    rcsc::StaminaModel model;
    rcsc::StaminaModel::TypeIds types;
    // The types as the coach would know them once identified: any valid id will do for the
    // cost.
    for (auto& team : types) {
        for (int i = 0; i < rcsc::MAX_PLAYER; ++i) {
            team[static_cast<std::size_t>(i)] = i;
        }
    }
    std::size_t views = 0;
    for (auto _ : state) {
        model.reset();
        for (const Event& e : m.events) {
            switch (e.kind) {
                case Event::View:
                    model.update(m.views[e.index], types);
                    break;
                case Event::RefreshAll:
                    model.refreshAll();
                    break;
                case Event::RefreshOpponent:
                    model.refreshPlayer(1, static_cast<int>(e.index), rcsc::Hetero_Unknown);
                    break;
            }
        }
        benchmark::DoNotOptimize(model.estimate(0, 2).stamina.value);
        views += m.views.size();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["ns_per_view"] =
        benchmark::Counter(static_cast<double>(views) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns_per_player"] =
        benchmark::Counter(static_cast<double>(m.players) * iterations * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StaminaModelMatch)->Unit(benchmark::kMillisecond);

}  // namespace
