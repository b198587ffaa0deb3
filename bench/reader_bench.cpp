// The cost of reading a see_global: the message reader against a bare number conversion.
//
// A see_global is mostly numbers, so reading one should cost little more than converting its
// numbers. The cases read the same real message (rcss19-ht200, cycle 1000, 22 players):
//   BM_FromCharsAll     std::from_chars over every number of the view, each as a double
//   BM_FromCharsNeeded  std::from_chars over the numbers the coach reads, each as its type
//                       (bench/view_numbers.h): the honest baseline
//   BM_ParseDouble      the reader's number conversion over every number
//   BM_SExpReader       SExpReader: every token, every number converted with parseDouble
//   BM_ParseSeeGlobal   parseSeeGlobal: the typed message the world model reads
//   BM_ReaderVsBare     the bare conversions, the token walk and parseSeeGlobal in turn;
//                       counters, per view: the four times (ns), "ratio" = parseSeeGlobal
//                       against the honest baseline (the target: at most 1.5), and
//                       "ratio_all_doubles" against every number as a double.
#include <rcsc/protocol/see_global.h>
#include <rcsc/protocol/sexp_reader.h>

#include "bench/view_numbers.h"
#include "tests/support/fixtures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool looksNumeric(std::string_view atom) {
    const char c = atom[0] == '-' && atom.size() > 1 ? atom[1] : atom[0];
    return (c >= '0' && c <= '9') || c == '.';
}

struct View {
    std::string msg;
    bench::ViewNumbers numbers;  // views into msg
};

const View& view() {
    static const View v = [] {
        View out;
        for (const testsupport::CaptureRecord& r :
             testsupport::readCapture("rcss19-ht200.coach.jsonl.gz")) {
            if (r.in && r.t >= 1000 && r.msg.rfind("(see_global ", 0) == 0) {
                std::size_t players = 0;
                for (std::size_t p = r.msg.find("(p "); p != std::string::npos;
                     p = r.msg.find("(p ", p + 1)) {
                    ++players;
                }
                if (players == 22) {
                    out.msg = r.msg;
                    break;
                }
            }
        }
        if (out.msg.empty()) {
            std::cerr << "reader_bench: no full see_global in the capture" << std::endl;
            std::exit(1);
        }
        out.numbers = bench::splitViewNumbers(out.msg);
        return out;
    }();
    return v;
}

double convertWithParseDouble(const std::vector<std::string_view>& numbers) {
    double sum = 0.0;
    for (std::string_view text : numbers) {
        double v = 0.0;
        rcsc::parseDouble(text, v);
        sum += v;
    }
    return sum;
}

double readTokens(std::string_view msg) {
    double sum = 0.0;
    rcsc::SExpReader reader(msg);
    for (;;) {
        const rcsc::SExpReader::Token t = reader.next();
        if (t.kind == rcsc::SExpReader::Kind::End || t.kind == rcsc::SExpReader::Kind::Error) {
            break;
        }
        double v = 0.0;
        if (t.kind == rcsc::SExpReader::Kind::Atom && looksNumeric(t.text) &&
            rcsc::parseDouble(t.text, v)) {
            sum += v;
        }
    }
    return sum;
}

double readSeeGlobal(std::string_view msg, rcsc::SeeGlobalMessage& out) {
    if (!rcsc::parseSeeGlobal(msg, out)) {
        std::cerr << "reader_bench: the see_global does not parse" << std::endl;
        std::exit(1);
    }
    return out.ball_pos.x;
}

// One iteration reads one view: the time column is the time per view.
void setViewCounters(benchmark::State& state) {
    state.counters["numbers"] = static_cast<double>(view().numbers.all.size());
    state.counters["needed"] = static_cast<double>(view().numbers.neededCount());
}

void BM_FromCharsAll(benchmark::State& state) {
    const View& v = view();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::convertAll(v.numbers));
    }
    setViewCounters(state);
}
BENCHMARK(BM_FromCharsAll);

void BM_FromCharsNeeded(benchmark::State& state) {
    const View& v = view();
    for (auto _ : state) {
        benchmark::DoNotOptimize(bench::convertNeeded(v.numbers));
    }
    setViewCounters(state);
}
BENCHMARK(BM_FromCharsNeeded);

void BM_ParseDouble(benchmark::State& state) {
    const View& v = view();
    for (auto _ : state) {
        benchmark::DoNotOptimize(convertWithParseDouble(v.numbers.all));
    }
    setViewCounters(state);
}
BENCHMARK(BM_ParseDouble);

void BM_SExpReader(benchmark::State& state) {
    const View& v = view();
    for (auto _ : state) {
        benchmark::DoNotOptimize(readTokens(v.msg));
    }
    setViewCounters(state);
}
BENCHMARK(BM_SExpReader);

void BM_ParseSeeGlobal(benchmark::State& state) {
    const View& v = view();
    rcsc::SeeGlobalMessage out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readSeeGlobal(v.msg, out));
    }
    setViewCounters(state);
}
BENCHMARK(BM_ParseSeeGlobal);

// All four in turn within each iteration, so that the ratios compare like with like.
void BM_ReaderVsBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 200;
    constexpr int kCases = 4;
    const View& v = view();
    rcsc::SeeGlobalMessage out;
    Clock::duration spent[kCases] = {};
    const auto run = [&](int which) {
        switch (which) {
            case 0:
                return bench::convertAll(v.numbers);
            case 1:
                return bench::convertNeeded(v.numbers);
            case 2:
                return readTokens(v.msg);
            default:
                return readSeeGlobal(v.msg, out);
        }
    };
    for (auto _ : state) {
        for (int which = 0; which < kCases; ++which) {
            const Clock::time_point t0 = Clock::now();
            for (int i = 0; i < kRounds; ++i) {
                benchmark::DoNotOptimize(run(which));
            }
            spent[which] += Clock::now() - t0;
        }
    }
    const double views = static_cast<double>(state.iterations()) * kRounds;
    const auto ns = [views, &spent](int which) {
        return std::chrono::duration<double, std::nano>(spent[which]).count() / views;
    };
    state.counters["all_doubles_ns"] = ns(0);
    state.counters["needed_ns"] = ns(1);
    state.counters["tokens_ns"] = ns(2);
    state.counters["see_global_ns"] = ns(3);
    state.counters["ratio"] = ns(3) / ns(1);
    state.counters["ratio_all_doubles"] = ns(3) / ns(0);
}
BENCHMARK(BM_ReaderVsBare);

}  // namespace
