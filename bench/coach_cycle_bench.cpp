// The whole coach per cycle, over a whole real match, against the bare conversion of the
// cycle's numbers.
//
// Every message the coach received in the capture goes through processMessage() of a fresh
// SampleCoach in process, in order; the handling of each see_global is timed alone: the
// reader, the world model (with the opponent type identification), and actionImpl(). Right
// after it, the same view's numbers, found beforehand, are converted with bare
// std::from_chars in the two ways of bench/view_numbers.h: the numbers the coach reads, each
// as its type (the honest baseline: the least any reader of that view could cost), and every
// number as a double. The ratio says what the rest of the pipeline adds; the target is at
// most 2 (mean) and 2.5 (99th percentile) against the honest baseline. The coach's tiles are
// answered as the server answers them (see answerTiles()).
//
//   BM_MatchCycle/rcss19_ht200   left coach, every kind of command and reply
//   BM_MatchCycle/opp_s101       left coach, eleven typed opponents, late substitutions
//
// One iteration is one whole match. Counters, per cycle (per see_global), in microseconds:
// cycle_mean, cycle_p99, cycle_max; bare_mean (honest) and bare_all_doubles_mean; ratio =
// cycle_mean / bare_mean, ratio_p99 = cycle_p99 / bare_p99, and the same two against every
// number as a double (ratio_all_doubles, ratio_p99_all_doubles). What the coach prints on
// std::cout and std::cerr goes to a sink that takes every character, as a log file would,
// instead of the terminal.
#include "Tavoraskel_coach.h"

#include "bench/view_numbers.h"
#include "tests/support/fixtures.h"
#include "tests/support/serverless_coach.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <numeric>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Datagram {
    std::string msg;
    bool view = false;
    bench::ViewNumbers numbers;  // of a view; views into msg
};

struct Match {
    std::string team_name;
    std::vector<Datagram> datagrams;
    std::size_t views = 0;
};

// Read once per capture; a std::map keeps a Match (and the views into its texts) in place.
const Match& match(const std::string& capture, const std::string& team_name) {
    static std::map<std::string, Match> cache;
    if (const auto it = cache.find(capture); it != cache.end()) {
        return it->second;
    }
    Match& m = cache[capture];
    m.team_name = team_name;
    for (std::string& msg : testsupport::receivedMessages(capture)) {
        Datagram& d = m.datagrams.emplace_back();
        d.msg = std::move(msg);
        d.view = d.msg.rfind("(see_global ", 0) == 0;
        m.views += d.view ? 1 : 0;
    }
    for (Datagram& d : m.datagrams) {
        if (d.view) {
            d.numbers = bench::splitViewNumbers(d.msg);
        }
    }
    return m;
}

// Takes every character and keeps none.
class CountingSink : public std::streambuf {
  public:
    std::size_t count = 0;

  protected:
    int_type overflow(int_type c) override {
        ++count;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize n) override {
        count += static_cast<std::size_t>(n);
        return n;
    }
};

// The server accepts every tile of our logo: its "(ok team_graphic X Y)", so that the coach
// stops sending a tile once it has been taken, as in a real match. (The capture's replies
// answer the recording coach's own tiles, not ours.) Nothing else the coach sent is answered
// beyond what the capture holds.
void answerTiles(testsupport::ServerlessCoach<SampleCoach>& coach) {
    for (const std::string& command : coach.takeSent()) {
        int x = 0;
        int y = 0;
        if (std::sscanf(command.c_str(), "(team_graphic (%d %d ", &x, &y) == 2) {
            coach.feed("(ok team_graphic " + std::to_string(x) + " " + std::to_string(y) + ")");
        }
    }
}

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    const std::size_t k = std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()));
    std::nth_element(values.begin(), values.begin() + static_cast<long>(k), values.end());
    return values[k];
}

double mean(const std::vector<double>& values) {
    return values.empty() ? 0.0
                          : std::accumulate(values.begin(), values.end(), 0.0) /
                                static_cast<double>(values.size());
}

void BM_MatchCycle(benchmark::State& state, const std::string& capture,
                   const std::string& team_name) {
    const Match& m = match(capture, team_name);
    std::vector<double> cycle_us;
    std::vector<double> all_us;
    std::vector<double> needed_us;
    cycle_us.reserve(m.views * 4);
    all_us.reserve(m.views * 4);
    needed_us.reserve(m.views * 4);

    CountingSink sink;
    std::streambuf* const old_out = std::cout.rdbuf(&sink);
    std::streambuf* const old_err = std::cerr.rdbuf(&sink);
    // The table of the first substitution goes through fprintf: to /dev/null.
    std::fflush(stderr);
    const int saved_stderr = dup(STDERR_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, STDERR_FILENO);
        close(null_fd);
    }
    double checksum = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        testsupport::resetParams();
        auto coach = std::make_unique<testsupport::ServerlessCoach<SampleCoach>>();
        if (!coach->start({"--team_name", m.team_name})) {
            state.SkipWithError("the coach did not start");
            break;
        }
        state.ResumeTiming();
        for (const Datagram& d : m.datagrams) {
            if (!d.view) {
                coach->feed(d.msg);
                continue;
            }
            const Clock::time_point t0 = Clock::now();
            coach->feed(d.msg);
            const Clock::time_point t1 = Clock::now();
            checksum += bench::convertAll(d.numbers);
            const Clock::time_point t2 = Clock::now();
            checksum += bench::convertNeeded(d.numbers);
            const Clock::time_point t3 = Clock::now();
            cycle_us.push_back(microseconds(t1 - t0));
            all_us.push_back(microseconds(t2 - t1));
            needed_us.push_back(microseconds(t3 - t2));
            answerTiles(*coach);
        }
        benchmark::DoNotOptimize(checksum);
    }
    std::fflush(stderr);
    if (saved_stderr >= 0) {
        dup2(saved_stderr, STDERR_FILENO);
        close(saved_stderr);
    }
    std::cout.rdbuf(old_out);
    std::cerr.rdbuf(old_err);

    const double cycle_mean = mean(cycle_us);
    const double cycle_p99 = percentile(cycle_us, 0.99);
    state.counters["views"] = static_cast<double>(m.views);
    state.counters["cycle_mean_us"] = cycle_mean;
    state.counters["cycle_p99_us"] = cycle_p99;
    state.counters["cycle_max_us"] =
        cycle_us.empty() ? 0.0 : *std::max_element(cycle_us.begin(), cycle_us.end());
    const auto set_baseline = [&](const char* name, const std::vector<double>& bare_us) {
        const double bare_mean = mean(bare_us);
        const double bare_p99 = percentile(bare_us, 0.99);
        const std::string suffix = name;
        state.counters["bare" + suffix + "_mean_us"] = bare_mean;
        state.counters["ratio" + suffix] = bare_mean > 0.0 ? cycle_mean / bare_mean : 0.0;
        state.counters["ratio_p99" + suffix] = bare_p99 > 0.0 ? cycle_p99 / bare_p99 : 0.0;
    };
    set_baseline("", needed_us);
    set_baseline("_all_doubles", all_us);
}

BENCHMARK_CAPTURE(BM_MatchCycle, rcss19_ht200, std::string("rcss19-ht200.coach.jsonl.gz"),
                  std::string("RecLeft"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_MatchCycle, opp_s101, std::string("opp-s101.coach.jsonl.gz"),
                  std::string("RecLeft"))
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace
