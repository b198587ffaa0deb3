// The opponent type analysis on whole practice-server matches: the sparring coach types its
// eleven players before kick-off and substitutes late in the match; the analyzer, fed the
// coach's messages the way the world model feeds it, must never name a wrong type and must
// name every changed type soon after it can be seen.
#include <rcsc/common/game_mode.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/world/opponent_type_analyzer.h>

#include "practice/in_process_coach.h"
#include "practice/match.h"
#include "practice/practice_server.h"
#include "tests/support/capture_messages.h"
#include "tests/support/type_identification.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using rcsc::GameMode;
using rcsc::GameTime;
using rcsc::MAX_PLAYER;
using rcsc::SeeGlobalMessage;
using rcsc::SeenPlayer;
using rcsc::Vector2D;

struct ChangeReport {
    int unum = 0;
    long notice_cycle = 0;
    long identifiable = -1;
    long identified = -1;
    int reported = rcsc::Hetero_Unknown;
    int truth = rcsc::Hetero_Unknown;
    bool superseded = false;
};

struct MatchResult {
    std::uint32_t seed = 0;
    std::vector<ChangeReport> changes;
    std::vector<std::string> wrong_ids;
    long views = 0;
};

// One practice match, our coach on the left; every view's answers are checked against the
// sparring team's real types at that moment.
MatchResult playMatch(std::uint32_t seed) {
    rcsc::ServerParam::instance().setDefaults();
    rcsc::PlayerParam::instance().setDefaults();
    rcsc::PlayerTypeSet::instance().clear();
    rcsc::PlayerTypeSet::instance().resetDefaultType();

    practice::PracticeConfig config;
    config.seed = seed;
    config.synch = true;
    config.half_time = 200;  // 2 x 2000 cycles, as in the real captures
    config.kick_off_wait = 30;
    config.game_over_wait = 10;
    practice::PracticeServer server(config);
    practice::InProcessCoach coach(server);
    server.connectPlayers();
    coach.send("(init " + config.team_l + " (version 19))");
    coach.send("(eye on)");

    MatchResult result;
    result.seed = seed;
    rcsc::OpponentTypeAnalyzer analyzer;
    GameMode mode;
    GameTime time;
    bool seen_view = false;
    SeeGlobalMessage views[2];
    GameMode modes[2];
    int cur = 0;
    bool have_prev = false;
    std::array<int, MAX_PLAYER> open_change{};
    open_change.fill(-1);
    std::size_t next = 0;

    const auto feed = [&](const std::string& msg) {
        std::string what;
        int unum = 0;
        if (msg.rfind("(init ", 0) == 0) {
            analyzer.reset();
        } else if (testsupport::takeParameterMessage(msg)) {
        } else if (testsupport::refereeMessage(msg, what)) {
            mode.update(what);
        } else if (testsupport::opponentChangeNotice(msg, unum)) {
            analyzer.handleTypeChanged(unum, time);
            const int idx = unum - 1;
            if (open_change[idx] >= 0) {
                ChangeReport& old = result.changes[static_cast<std::size_t>(open_change[idx])];
                old.superseded = old.identified < 0 && old.identifiable < 0;
            }
            ChangeReport report;
            report.unum = unum;
            report.notice_cycle = time.cycle();
            result.changes.push_back(report);
            open_change[idx] = static_cast<int>(result.changes.size()) - 1;
        } else if (msg.rfind("(see_global ", 0) == 0) {
            SeeGlobalMessage& view = views[cur];
            if (!rcsc::parseSeeGlobal(msg, view)) {
                ADD_FAILURE() << "unreadable view: " << msg.substr(0, 60);
                return;
            }
            time.assign(view.time, seen_view && view.time == time.cycle() ? time.stopped() + 1 : 0);
            seen_view = true;
            rcsc::OpponentTypeAnalyzer::Snapshot snapshot;
            snapshot.time = time;
            snapshot.mode = mode;
            snapshot.ball_pos = view.ball_pos;
            snapshot.ball_vel = view.ball_vel;
            std::array<const SeenPlayer*, MAX_PLAYER> prev_opp{};
            if (have_prev) {
                const SeeGlobalMessage& pv = views[1 - cur];
                for (std::size_t i = 0; i < pv.player_count; ++i) {
                    if (pv.players[i].team == config.team_r) {
                        prev_opp[static_cast<std::size_t>(pv.players[i].unum - 1)] = &pv.players[i];
                    }
                }
            }
            for (std::size_t i = 0; i < view.player_count; ++i) {
                const SeenPlayer& p = view.players[i];
                auto& slot = p.team == config.team_l ? snapshot.teammates : snapshot.opponents;
                slot[static_cast<std::size_t>(p.unum - 1)] = &p;
            }
            modes[cur] = mode;
            analyzer.update(snapshot);
            ++result.views;
            for (int u = 1; u <= MAX_PLAYER; ++u) {
                const int idx = u - 1;
                const int truth = server.match().player(rcsc::RIGHT, u).type;
                const int reported = analyzer.typeOf(u);
                if (reported != rcsc::Hetero_Unknown && reported != truth) {
                    std::ostringstream os;
                    os << "r" << u << " at " << time << ": reported " << reported << ", truth "
                       << truth;
                    result.wrong_ids.push_back(os.str());
                }
                if (open_change[idx] < 0) {
                    continue;
                }
                ChangeReport& c = result.changes[static_cast<std::size_t>(open_change[idx])];
                c.truth = truth;
                if (reported != rcsc::Hetero_Unknown && c.identified < 0) {
                    c.identified = view.time;
                    c.reported = reported;
                }
                const SeenPlayer* p1 = snapshot.opponents[static_cast<std::size_t>(idx)];
                const SeenPlayer* p0 = prev_opp[static_cast<std::size_t>(idx)];
                if (c.identifiable < 0 && have_prev && p0 && p1 &&
                    testsupport::isCleanMovement(views[1 - cur], modes[1 - cur], view, mode, *p0,
                                                 *p1)) {
                    c.identifiable = view.time;
                }
            }
            have_prev = true;
            cur = 1 - cur;
        }
    };

    const auto drain = [&] {
        const std::vector<practice::InProcessCoach::Received>& got = coach.received();
        for (; next < got.size(); ++next) {
            feed(got[next].text);
        }
    };
    drain();
    for (int i = 0; i < 20000 && !server.over(); ++i) {
        coach.runCycle();
        drain();
    }
    EXPECT_TRUE(server.over()) << "seed " << seed;
    return result;
}

void printReport(const MatchResult& r) {
    std::cout << "\npractice match, seed " << r.seed << " (" << r.views << " views)\n";
    std::cout << "  player  change  identifiable  identified  id  truth  right\n";
    for (const ChangeReport& c : r.changes) {
        std::cout << "  r" << std::left << std::setw(6) << c.unum << std::right << std::setw(6)
                  << c.notice_cycle << "  ";
        if (c.superseded) {
            std::cout << "  (retyped before it moved)\n";
            continue;
        }
        std::cout << std::setw(12)
                  << (c.identifiable >= 0 ? std::to_string(c.identifiable) : std::string("never"))
                  << std::setw(12)
                  << (c.identified >= 0 ? std::to_string(c.identified) : std::string("-"))
                  << std::setw(4) << c.reported << std::setw(7) << c.truth << "  "
                  << (c.identified < 0 ? "-" : (c.reported == c.truth ? "yes" : "NO")) << "\n";
    }
    for (const std::string& w : r.wrong_ids) {
        std::cout << "  WRONG " << w << "\n";
    }
}

TEST(OpponentTypeAnalyzerPractice, NoWrongIdAndTimelyIdentificationOverSeveralSeeds) {
    int total = 0;
    int identified = 0;
    int counted = 0;
    int within_three = 0;
    int within_twenty = 0;
    for (const std::uint32_t seed : {1u, 7u, 42u, 101u, 20240601u}) {
        const MatchResult r = playMatch(seed);
        printReport(r);
        EXPECT_TRUE(r.wrong_ids.empty()) << "seed " << seed << ": " << r.wrong_ids.size()
                                         << " wrong ids, first " << r.wrong_ids.front();
        for (const ChangeReport& c : r.changes) {
            if (c.superseded) {
                continue;
            }
            ++total;
            identified += c.identified >= 0;
            EXPECT_GE(c.identified, 0) << "seed " << seed << ": r" << c.unum << " changed at "
                                       << c.notice_cycle << " never identified";
            if (c.identifiable >= 0 && c.identified >= 0) {
                ++counted;
                within_three += c.identified - c.identifiable <= 3;
                within_twenty += c.identified - c.identifiable <= 20;
            }
        }
    }
    std::cout << "\npractice matches: " << identified << " of " << total
              << " changes identified; of the " << counted << " that became identifiable, "
              << within_three << " within 3 cycles, " << within_twenty << " within 20\n";
    EXPECT_GE(within_three * 100, counted * 95);
    EXPECT_EQ(within_twenty, counted);
}

}  // namespace
