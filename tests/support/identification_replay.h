// Feeding an opponent type analyzer what a coach receives, the way the world model feeds it,
// and scoring every answer against the truth: for the tests of the identification.
#ifndef TESTS_SUPPORT_IDENTIFICATION_REPLAY_H
#define TESTS_SUPPORT_IDENTIFICATION_REPLAY_H

#include <rcsc/common/game_mode.h>
#include <rcsc/common/game_time.h>
#include <rcsc/common/types.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/world/opponent_type_analyzer.h>

#include "tests/support/capture_messages.h"
#include "tests/support/type_identification.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// One type change of one opponent, as the replay saw it.
struct ChangeReport {
    int unum = 0;
    long notice_cycle = 0;
    long identifiable = -1;  // first clean step with some movement after the notice
    long identified = -1;    // first view with an id after the notice
    int reported = rcsc::Hetero_Unknown;
    int truth = rcsc::Hetero_Unknown;
    bool superseded = false;  // replaced by a new notice before anything was learnt
    bool lost = false;        // the id went back to unknown later in the same period
};

struct IdentificationResult {
    std::string label;
    char opponent_side = 'r';
    std::vector<ChangeReport> changes;
    std::vector<std::string> wrong_ids;  // every view at which a wrong id was reported
    long views = 0;
};

class IdentificationReplay {
  public:
    // The real type of opponent `side` `unum` ('l' or 'r', 1 .. 11) at the view of `cycle`;
    // `last_notice` is the cycle of its last change notice, -1 before the first.
    using Truth = std::function<int(char side, int unum, long cycle, long last_notice)>;
    // What the link loses: views by their index among all views and their cycle, notices
    // by uniform number and cycle. True drops it.
    using ViewLoss = std::function<bool(long index, long cycle)>;
    using NoticeLoss = std::function<bool(int unum, long cycle)>;

    IdentificationReplay(std::string label, Truth truth, ViewLoss lose_view = ViewLoss(),
                         NoticeLoss lose_notice = NoticeLoss())
        : M_truth(std::move(truth)),
          M_lose_view(std::move(lose_view)),
          M_lose_notice(std::move(lose_notice)) {
        M_result.label = std::move(label);
        M_open_change.fill(-1);
        M_last_notice.fill(-1);
    }

    // One message as the coach received it.
    void take(const std::string& msg) {
        std::string what;
        int unum = 0;
        if (msg.rfind("(init ", 0) == 0) {
            M_our_side = msg.rfind("(init r ", 0) == 0 ? rcsc::RIGHT : rcsc::LEFT;
            M_result.opponent_side = M_our_side == rcsc::LEFT ? 'r' : 'l';
            M_analyzer.reset();
        } else if (takeParameterMessage(msg)) {
        } else if (refereeMessage(msg, what)) {
            M_mode.update(what);
        } else if (opponentChangeNotice(msg, unum)) {
            if (!M_lose_notice || !M_lose_notice(unum, M_time.cycle())) {
                takeNotice(unum);
            }
        } else if (msg.rfind("(see_global ", 0) == 0) {
            takeView(msg);
        }
    }

    const IdentificationResult& result() const { return M_result; }

  private:
    void takeNotice(int unum) {
        M_analyzer.handleTypeChanged(unum, M_time);
        const int idx = unum - 1;
        if (M_open_change[idx] >= 0) {
            ChangeReport& old = M_result.changes[static_cast<std::size_t>(M_open_change[idx])];
            old.superseded = old.identified < 0 && old.identifiable < 0;
        }
        ChangeReport report;
        report.unum = unum;
        report.notice_cycle = M_time.cycle();
        M_result.changes.push_back(report);
        M_open_change[idx] = static_cast<int>(M_result.changes.size()) - 1;
        M_last_notice[idx] = M_time.cycle();
    }

    bool isOpponent(const rcsc::SeenPlayer& p) const {
        return (p.team == M_left_team) != (M_our_side == rcsc::LEFT);
    }

    void takeView(const std::string& msg) {
        rcsc::SeeGlobalMessage& view = M_views[M_cur];
        if (!rcsc::parseSeeGlobal(msg, view)) {
            ADD_FAILURE() << "unreadable view: " << msg.substr(0, 60);
            return;
        }
        if (M_lose_view && M_lose_view(M_view_index++, view.time)) {
            M_have_prev = false;  // the identifiable steps need both views
            return;
        }
        M_time.assign(view.time,
                      M_seen_view && view.time == M_time.cycle() ? M_time.stopped() + 1 : 0);
        M_seen_view = true;
        if (M_left_team.empty() && view.player_count > 0) {
            M_left_team = std::string(view.players[0].team);
        }
        rcsc::OpponentTypeAnalyzer::Snapshot snapshot;
        snapshot.time = M_time;
        snapshot.opponent_side = M_result.opponent_side == 'r' ? rcsc::RIGHT : rcsc::LEFT;
        snapshot.mode = M_mode;
        snapshot.ball_pos = view.ball_pos;
        snapshot.ball_vel = view.ball_vel;
        std::array<const rcsc::SeenPlayer*, rcsc::MAX_PLAYER> prev_opp{};
        const rcsc::SeeGlobalMessage& prev = M_views[1 - M_cur];
        if (M_have_prev) {
            for (std::size_t i = 0; i < prev.player_count; ++i) {
                if (isOpponent(prev.players[i])) {
                    prev_opp[static_cast<std::size_t>(prev.players[i].unum - 1)] = &prev.players[i];
                }
            }
        }
        for (std::size_t i = 0; i < view.player_count; ++i) {
            const rcsc::SeenPlayer& p = view.players[i];
            auto& slot = isOpponent(p) ? snapshot.opponents : snapshot.teammates;
            slot[static_cast<std::size_t>(p.unum - 1)] = &p;
        }
        M_modes[M_cur] = M_mode;
        M_analyzer.update(snapshot);
        ++M_result.views;

        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            const std::size_t idx = static_cast<std::size_t>(u - 1);
            const int truth = M_truth(M_result.opponent_side, u, view.time, M_last_notice[idx]);
            const int reported = M_analyzer.typeOf(u);
            if (reported != rcsc::Hetero_Unknown && reported != truth) {
                std::ostringstream os;
                os << M_result.opponent_side << u << " at " << M_time << ": reported " << reported
                   << ", truth " << truth;
                M_result.wrong_ids.push_back(os.str());
            }
            // The candidates the stamina model takes for an unidentified opponent hold the
            // truth too (once named, they are the type named).
            if (reported == rcsc::Hetero_Unknown && truth >= 0 &&
                truth < rcsc::OpponentTypeAnalyzer::kMaxTypes &&
                !M_analyzer.candidatesOf(u).test(static_cast<std::size_t>(truth))) {
                std::ostringstream os;
                os << M_result.opponent_side << u << " at " << M_time
                   << ": candidates without the truth " << truth;
                M_result.wrong_ids.push_back(os.str());
            }
            if (M_open_change[idx] < 0) {
                continue;
            }
            ChangeReport& c = M_result.changes[static_cast<std::size_t>(M_open_change[idx])];
            c.truth = truth;
            if (reported != rcsc::Hetero_Unknown && c.identified < 0) {
                c.identified = view.time;
                c.reported = reported;
            } else if (reported == rcsc::Hetero_Unknown && c.identified >= 0) {
                c.lost = true;
            }
            const rcsc::SeenPlayer* p0 = prev_opp[idx];
            const rcsc::SeenPlayer* p1 = snapshot.opponents[idx];
            if (c.identifiable < 0 && p0 && p1 &&
                isCleanMovement(prev, M_modes[1 - M_cur], view, M_mode, *p0, *p1,
                                snapshot.opponent_side)) {
                c.identifiable = view.time;
            }
        }
        M_have_prev = true;
        M_cur = 1 - M_cur;
    }

    Truth M_truth;
    ViewLoss M_lose_view;
    NoticeLoss M_lose_notice;
    IdentificationResult M_result;
    rcsc::OpponentTypeAnalyzer M_analyzer;
    rcsc::GameMode M_mode;
    rcsc::SideID M_our_side = rcsc::NEUTRAL;
    std::string M_left_team;
    rcsc::GameTime M_time;
    bool M_seen_view = false;
    rcsc::SeeGlobalMessage M_views[2];
    rcsc::GameMode M_modes[2];
    int M_cur = 0;
    bool M_have_prev = false;
    long M_view_index = 0;
    std::array<int, rcsc::MAX_PLAYER> M_open_change{};  // index into changes, or -1
    std::array<long, rcsc::MAX_PLAYER> M_last_notice{};
};

// The table of changes, and every wrong id.
inline void printReport(const IdentificationResult& r) {
    std::cout << "\n" << r.label << " (" << r.views << " views)\n";
    std::cout << "  player  change  identifiable  identified  id  truth  right\n";
    for (const ChangeReport& c : r.changes) {
        std::cout << "  " << r.opponent_side << std::left << std::setw(6) << c.unum << std::right
                  << std::setw(6) << c.notice_cycle << "  ";
        if (c.superseded) {
            std::cout << "  (retyped before it moved)\n";
            continue;
        }
        std::cout << std::setw(12)
                  << (c.identifiable >= 0 ? std::to_string(c.identifiable) : std::string("never"))
                  << std::setw(12)
                  << (c.identified >= 0 ? std::to_string(c.identified) : std::string("-"))
                  << std::setw(4) << c.reported << std::setw(7) << c.truth << "  "
                  << (c.identified < 0 ? "-" : (c.reported == c.truth ? "yes" : "NO"))
                  << (c.lost ? " (lost later)" : "") << "\n";
    }
    for (const std::string& w : r.wrong_ids) {
        std::cout << "  WRONG " << w << "\n";
    }
}

// How soon the changes of some replays were identified after the first clean step that showed
// the new type.
struct Timeliness {
    int total = 0;       // changes not superseded
    int identified = 0;  // of those, identified at some view
    int counted = 0;     // of those, with a clean step to count from
    int within_three = 0;
    int within_twenty = 0;

    void add(const IdentificationResult& r) {
        for (const ChangeReport& c : r.changes) {
            if (c.superseded) {
                continue;
            }
            ++total;
            identified += c.identified >= 0;
            if (c.identifiable >= 0 && c.identified >= 0) {
                ++counted;
                within_three += c.identified - c.identifiable <= 3;
                within_twenty += c.identified - c.identifiable <= 20;
            }
        }
    }

    void print(const std::string& label) const {
        std::cout << "\n"
                  << label << ": " << identified << " of " << total
                  << " changes identified; of the " << counted << " that became identifiable, "
                  << within_three << " (" << std::fixed << std::setprecision(1)
                  << (counted > 0 ? 100.0 * within_three / counted : 100.0)
                  << " %) within 3 cycles, " << within_twenty << " within 20\n";
    }
};

}  // namespace testsupport

#endif
