// The cost of reading a see_global: the message reader against a bare number conversion.
//
// A see_global is mostly numbers, so reading one should cost little more than converting its
// numbers. The cases read the same real message (rcss19-ht200, cycle 1000, 22 players):
//   BM_FromChars      std::from_chars over the number texts, split out beforehand
//   BM_ParseDouble    the reader's number conversion over the same texts
//   BM_SExpReader     SExpReader: every token, every number converted with parseDouble
//   BM_ParseSeeGlobal parseSeeGlobal: the typed message the world model reads
//   BM_ReaderVsBare   the first two in turn, counters "ratio" and "see_global_ratio"
// The target is a ratio of at most 3.
#include <rcsc/protocol/see_global.h>
#include <rcsc/protocol/sexp_reader.h>

#include "tests/support/fixtures.h"

#include <benchmark/benchmark.h>

#include <charconv>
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
    std::vector<std::string> numbers;  // the texts of its numbers, in order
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
        rcsc::SExpReader reader(out.msg);
        for (;;) {
            const rcsc::SExpReader::Token t = reader.next();
            if (t.kind == rcsc::SExpReader::Kind::End || t.kind == rcsc::SExpReader::Kind::Error) {
                break;
            }
            if (t.kind == rcsc::SExpReader::Kind::Atom && looksNumeric(t.text)) {
                out.numbers.emplace_back(t.text);
            }
        }
        return out;
    }();
    return v;
}

double convertBare(const std::vector<std::string>& numbers) {
    double sum = 0.0;
    for (const std::string& text : numbers) {
        double v = 0.0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        sum += v;
    }
    return sum;
}

double convertWithParseDouble(const std::vector<std::string>& numbers) {
    double sum = 0.0;
    for (const std::string& text : numbers) {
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
    state.counters["numbers"] = static_cast<double>(view().numbers.size());
}

void BM_FromChars(benchmark::State& state) {
    const View& v = view();
    for (auto _ : state) {
        benchmark::DoNotOptimize(convertBare(v.numbers));
    }
    setViewCounters(state);
}
BENCHMARK(BM_FromChars);

void BM_ParseDouble(benchmark::State& state) {
    const View& v = view();
    for (auto _ : state) {
        benchmark::DoNotOptimize(convertWithParseDouble(v.numbers));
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

// The three in turn within each iteration, so that the ratios compare like with like.
void BM_ReaderVsBare(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRounds = 200;
    const View& v = view();
    rcsc::SeeGlobalMessage out;
    Clock::duration bare{}, reader{}, see_global{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(convertBare(v.numbers));
        }
        const Clock::time_point t1 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(readTokens(v.msg));
        }
        const Clock::time_point t2 = Clock::now();
        for (int i = 0; i < kRounds; ++i) {
            benchmark::DoNotOptimize(readSeeGlobal(v.msg, out));
        }
        const Clock::time_point t3 = Clock::now();
        bare += t1 - t0;
        reader += t2 - t1;
        see_global += t3 - t2;
    }
    const double views = static_cast<double>(state.iterations()) * kRounds;
    const auto ns = [views](Clock::duration d) {
        return std::chrono::duration<double, std::nano>(d).count() / views;
    };
    state.counters["bare_ns"] = ns(bare);
    state.counters["reader_ns"] = ns(reader);
    state.counters["see_global_ns"] = ns(see_global);
    state.counters["ratio"] = ns(reader) / ns(bare);
    state.counters["see_global_ratio"] = ns(see_global) / ns(bare);
}
BENCHMARK(BM_ReaderVsBare);

}  // namespace
