// The cost of the opponent type analysis per cycle, on the real views of a match.
//
// The views of opp-s101 (left coach: eleven typed opponents, three substitutions late) are
// read and turned into the world model's snapshots beforehand; each iteration feeds the
// whole match, notices included, to a fresh analyzer:
//   BM_AnalyzeMatch       every view of the match; time per item = cost of one cycle
//   BM_AnalyzeSteadyState the same, but counting only the views after cycle 1100, by which
//                         every opponent is identified and the analysis runs in full
// Both report "ns_per_view". The analysis is meant to be a small part of a 100 ms cycle.
#include <rcsc/common/game_mode.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/world/opponent_type_analyzer.h>

#include "tests/support/capture_messages.h"
#include "tests/support/fixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One thing the world model hands over: a notice, or a view.
struct Event {
    int notice_unum = 0;  // > 0: a notice at `time`
    rcsc::GameTime time;
    std::size_t view = 0;  // index into Match::views otherwise
};

struct Match {
    std::vector<rcsc::SeeGlobalMessage> views;
    std::vector<rcsc::OpponentTypeAnalyzer::Snapshot> snapshots;
    std::vector<Event> events;
};

const Match& match() {
    static const std::unique_ptr<Match> m = [] {
        auto out = std::make_unique<Match>();
        rcsc::ServerParam::instance().setDefaults();
        rcsc::PlayerParam::instance().setDefaults();
        rcsc::PlayerTypeSet::instance().clear();
        const std::vector<std::string> msgs =
            testsupport::receivedMessages("opp-s101.coach.jsonl.gz");
        std::size_t view_count = 0;
        for (const std::string& msg : msgs) {
            view_count += msg.rfind("(see_global ", 0) == 0;
        }
        out->views.reserve(view_count);  // snapshots point into it
        rcsc::GameMode mode;
        rcsc::GameTime time;
        std::string left_team;
        std::vector<rcsc::GameMode> modes;
        for (const std::string& msg : msgs) {
            std::string what;
            int unum = 0;
            if (testsupport::takeParameterMessage(msg)) {
            } else if (testsupport::refereeMessage(msg, what)) {
                mode.update(what);
            } else if (testsupport::opponentChangeNotice(msg, unum)) {
                out->events.push_back(Event{unum, time, 0});
            } else if (msg.rfind("(see_global ", 0) == 0) {
                rcsc::SeeGlobalMessage view;
                if (!rcsc::parseSeeGlobal(msg, view)) {
                    continue;
                }
                const bool repeat = !out->views.empty() && view.time == time.cycle();
                time.assign(view.time, repeat ? time.stopped() + 1 : 0);
                if (left_team.empty() && view.player_count > 0) {
                    left_team = std::string(view.players[0].team);
                }
                out->views.push_back(view);
                modes.push_back(mode);
                out->events.push_back(Event{0, time, out->views.size() - 1});
            }
        }
        // The left coach: the right team are the opponents.
        for (std::size_t i = 0; i < out->views.size(); ++i) {
            const rcsc::SeeGlobalMessage& v = out->views[i];
            rcsc::OpponentTypeAnalyzer::Snapshot s;
            s.mode = modes[i];
            s.ball_pos = v.ball_pos;
            s.ball_vel = v.ball_vel;
            for (std::size_t p = 0; p < v.player_count; ++p) {
                auto& slot = v.players[p].team == left_team ? s.teammates : s.opponents;
                slot[static_cast<std::size_t>(v.players[p].unum - 1)] = &v.players[p];
            }
            out->snapshots.push_back(s);
        }
        for (const Event& e : out->events) {
            if (e.notice_unum == 0) {
                out->snapshots[e.view].time = e.time;
            }
        }
        return out;
    }();
    return *m;
}

// Feeds the match; returns the time spent on the views from `from_cycle` on, and counts them.
double feedMatch(rcsc::OpponentTypeAnalyzer& analyzer, const Match& m, long from_cycle,
                 std::size_t& counted) {
    using Clock = std::chrono::steady_clock;
    double seconds = 0.0;
    analyzer.reset();
    for (const Event& e : m.events) {
        if (e.notice_unum > 0) {
            analyzer.handleTypeChanged(e.notice_unum, e.time);
            continue;
        }
        const rcsc::OpponentTypeAnalyzer::Snapshot& s = m.snapshots[e.view];
        if (s.time.cycle() < from_cycle) {
            analyzer.update(s);
            continue;
        }
        const Clock::time_point t0 = Clock::now();
        analyzer.update(s);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        ++counted;
    }
    benchmark::DoNotOptimize(analyzer.typeOf(1));
    return seconds;
}

void BM_AnalyzeMatch(benchmark::State& state) {
    const Match& m = match();
    rcsc::OpponentTypeAnalyzer analyzer;
    std::size_t views = 0;
    for (auto _ : state) {
        analyzer.reset();
        for (const Event& e : m.events) {
            if (e.notice_unum > 0) {
                analyzer.handleTypeChanged(e.notice_unum, e.time);
            } else {
                analyzer.update(m.snapshots[e.view]);
            }
        }
        benchmark::DoNotOptimize(analyzer.typeOf(1));
        views += m.snapshots.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(views));
    state.counters["ns_per_view"] =
        benchmark::Counter(static_cast<double>(views) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnalyzeMatch)->Unit(benchmark::kMillisecond);

void BM_AnalyzeSteadyState(benchmark::State& state) {
    const Match& m = match();
    rcsc::OpponentTypeAnalyzer analyzer;
    std::size_t counted = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        seconds += feedMatch(analyzer, m, 1100, counted);
    }
    state.counters["ns_per_view"] = counted > 0 ? seconds * 1e9 / static_cast<double>(counted) : 0;
    state.counters["views"] =
        static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AnalyzeSteadyState)->Unit(benchmark::kMillisecond);

}  // namespace
