// Running a passive coach over a real-server capture and scoring its stamina model against
// the game log's truth: for the measuring tool and the tests of the model.
#ifndef TESTS_SUPPORT_STAMINA_REPLAY_H
#define TESTS_SUPPORT_STAMINA_REPLAY_H

#include <rcsc/agent/coach_agent.h>
#include <rcsc/common/game_mode.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/world/movement_step.h>
#include <rcsc/world/stamina_model.h>

#include "tests/support/fixtures.h"
#include "tests/support/serverless_coach.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// "(change_player_type U)", an opponent's change notice.
inline bool opponentNotice(const std::string& msg, int& unum) {
    char tail = 0;
    return std::sscanf(msg.c_str(), "(change_player_type %d%c", &unum, &tail) == 2 && tail == ')';
}

// Runs a function when the scope ends.
class ScopeExit {
  public:
    explicit ScopeExit(std::function<void()> f) : M_f(std::move(f)) {}
    ~ScopeExit() { M_f(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

  private:
    std::function<void()> M_f;
};

// A coach that only watches.
class WatchingCoach : public rcsc::CoachAgent {
  public:
    rcsc::GlobalWorldModel& mutableWorldModel() { return mutableWorld(); }

  protected:
    void actionImpl() override {}
};

// The opponents' stamina followed with their true types: a stamina model of the replay's own,
// fed what the coach's world model feeds its own (every view it takes, the opponents' change
// notices, the kick-offs of the normal halves, the start of extra time), with the truth's types
// where the world model has those its analyzer identified. The model follows each team on its
// own, so only the opponents are read from it (the world model's figures of our players do not
// depend on the opponents' types).
class TrueTypeStamina {
  public:
    TrueTypeStamina() {
        for (auto& team : M_types) {
            team.fill(rcsc::Hetero_Unknown);
        }
    }

    // Opponent `unum` is of type `type` from now on.
    void setType(int unum, int type) { M_types[1][unum - 1] = type; }
    int type(int unum) const { return M_types[1][unum - 1]; }
    const rcsc::StaminaModel& model() const { return M_model; }

    // What the coach's world model made of `msg`, given its count of views before it took it.
    void follow(const rcsc::GlobalWorldModel& world, const std::string& msg, long views_before) {
        int unum = 0;
        long cycle = 0;
        char what[64];
        if (opponentNotice(msg, unum)) {
            M_model.refreshPlayer(1, unum, rcsc::Hetero_Unknown);
        } else if (world.seeGlobalCount() > views_before) {
            takeView(world, msg);
        } else if (std::sscanf(msg.c_str(), "(hear %ld referee %63[^ )])", &cycle, what) == 2) {
            takeReferee(cycle, what);
        }
    }

  private:
    // The view as the world model gives it: the first copy of each player of the two teams.
    void takeView(const rcsc::GlobalWorldModel& world, const std::string& msg) {
        rcsc::SeeGlobalMessage seen;
        if (!rcsc::parseSeeGlobal(msg, seen)) {
            return;
        }
        rcsc::MovementView view;
        view.cycle = world.time().cycle();
        view.mode = world.gameMode();
        view.mode_known = world.gameModeKnown();
        view.ball_pos = seen.ball_pos;
        view.ball_vel = seen.ball_vel;
        view.our_side = world.ourSide();
        for (std::size_t i = 0; i < seen.player_count; ++i) {
            const rcsc::SeenPlayer& p = seen.players[i];
            const int team = p.team == world.ourTeamName()     ? 0
                             : p.team == world.theirTeamName() ? 1
                                                               : -1;
            if (team >= 0 && view.players[team][p.unum - 1] == nullptr) {
                view.players[team][p.unum - 1] = &p;
            }
        }
        for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
            M_types[0][u - 1] = world.ourPlayerTypeId(u);
        }
        M_model.setOurSide(world.ourSide());
        M_model.update(view, M_types);
    }

    void takeReferee(long cycle, const char* what) {
        rcsc::GameMode mode;
        if (mode.update(what) != rcsc::GameMode::Event::ModeChange) {
            return;
        }
        const rcsc::ServerParam& sp = rcsc::ServerParam::i();
        const long half = sp.actualHalfTime();
        if (mode.type() == rcsc::GameMode::BeforeKickOff && half > 0 && cycle > 0 &&
            cycle == half * static_cast<long>(sp.nrNormalHalfs())) {
            M_model.refreshCapacities();
        }
        if (mode.type() == rcsc::GameMode::KickOff_ &&
            (cycle == 0 || (half > 0 && cycle % half == 0 && cycle / half < sp.nrNormalHalfs()))) {
            M_model.refreshAll();
        }
    }

    rcsc::StaminaModel M_model;
    rcsc::StaminaModel::TypeIds M_types;
};

inline const char* causeName(int i) {
    static const char* names[] = {
        "none",   "measured", "faint",    "capped",      "hidden",         "flips",  "unseen",
        "frozen", "nodash",   "still",    "exhausted",   "noise",          "placed", "placed-po",
        "moved",  "moved-po", "collided", "collided-po", "measured-effort"};
    return names[i];
}
// Causes beyond the model's own, in causeName()'s order.
constexpr int kWhyNoise = 11;
constexpr int kWhyPlaced = 12;
constexpr int kWhyMoved = 14;
constexpr int kWhyCollided = 16;
constexpr int kWhyMeasuredEffort = 18;
constexpr int kWhyCount = 19;

// One player-half (from a refresh to the next) in which the truth's recovery fell below
// recover_init - recover_dec, and when the model knew it.
struct TiredSpell {
    char side = 'l';
    int unum = 0;
    long start = 0;   // the cycle of the refresh that began the spell
    long truth = -1;  // the first cycle the truth's recovery is below the line
    long model = -1;  // the first cycle the model is sure of it (-1: never)
    // At the truth's cycle: how far the stamina's upper bound was above the truth, and what
    // put it there since it last met the truth (by the cause of each step; the last entry is
    // the growth of the noise margin).
    double excess = 0.0;
    std::array<double, kWhyCount> why{};
    long anchor = -1;  // the cycle the bound last met the truth
    // A coach that joined late: the recovery had already fallen when it joined, in steps it
    // never saw (no spell of a coach that was there from the start is).
    bool joined_tired = false;
    bool late = false;  // begun when a late coach joined, not at a refresh
};

// The figures of one team over one capture.
struct TeamScore {
    std::string label;
    std::vector<double> stamina_errors;  // |estimate - truth| / stamina_max, known types
    // The same while the coach did not know the play mode (a late coach, until the first
    // referee message).
    std::vector<double> unknown_mode_errors;
    // The same from a late coach's joining to the player's first refresh (a half's kick-off, a
    // substitution), while the model has only followed what it saw.
    std::vector<double> late_errors;
    std::array<double, rcsc::MAX_PLAYER> player_error_sum{};
    std::array<long, rcsc::MAX_PLAYER> player_error_count{};
    long recovery_cycles = 0;
    long recovery_close = 0;  // within 0.01
    std::array<long, rcsc::MAX_PLAYER> player_recovery_far{};
    long false_tired = 0;
    std::string first_false_tired;
    long stamina_outside = 0;  // truth outside the bounds
    long recovery_outside = 0;
    long effort_outside = 0;
    std::string first_outside;
    std::vector<TiredSpell> spells;
    // The largest excursion of the truth beyond each side's central value, in deviations of
    // the noise summed into it (the bounds lie StaminaModel::kNoiseSigmas away).
    double max_z_hi = 0.0;
    // The same where every step since the bound last met the truth was a measured dash (or
    // surely none) of a known effort: the noise alone, as the model takes it.
    std::vector<double> clean_z;
    double max_z_lo = 0.0;
    std::string max_z_hi_where;
    std::string max_z_lo_where;
    // The tired-player rule's bound of stamina against the truth where a recovery loss it counts
    // wrongly would bring a false tired nearer (the truth above recover_dec_thr x stamina_max,
    // its recovery not fallen below the line): the most the truth went above the bound
    // (negative: it stayed below by that much), and above the bound's central value in
    // deviations of the noise the bound leaves room for.
    double tired_over = -1e300;
    std::string tired_over_where;
    double tired_z = -1e300;
    std::string tired_z_where;
    // The same within 800 of the line (a dozen steps of running flat out from a wrong loss).
    double tired_z_near = -1e300;
    std::string tired_z_near_where;
    // The most recovery steps the best guess counted while the truth had fewer than two.
    double max_guess_drops_untired = 0.0;
    std::string max_guess_where;

    double quantile(double q) const { return quantileOf(stamina_errors, q); }
    static double quantileOf(std::vector<double> e, double q) {
        if (e.empty()) {
            return 0.0;
        }
        const std::size_t k = std::min(e.size() - 1, static_cast<std::size_t>(q * e.size()));
        std::nth_element(e.begin(), e.begin() + static_cast<long>(k), e.end());
        return e[k];
    }
    double mean() const { return meanOf(stamina_errors); }
    static double meanOf(const std::vector<double>& e) {
        double sum = 0.0;
        for (double v : e) {
            sum += v;
        }
        return e.empty() ? 0.0 : sum / e.size();
    }
    double maximum() const {
        return stamina_errors.empty()
                   ? 0.0
                   : *std::max_element(stamina_errors.begin(), stamina_errors.end());
    }
    double recoveryShare() const {
        return recovery_cycles == 0 ? 1.0 : static_cast<double>(recovery_close) / recovery_cycles;
    }
    // The share of spells known within `cycles` of the truth; every spell counts, known or not,
    // but those whose recovery fell before a late coach joined.
    // `late_only`: only the spells begun when a late coach joined.
    double foundWithin(long cycles, bool late_only = false) const {
        long n = 0;
        long all = 0;
        for (const TiredSpell& s : spells) {
            if (s.joined_tired || (late_only && !s.late)) {
                continue;
            }
            ++all;
            n += (s.model >= 0 && s.model - s.truth <= cycles) ? 1 : 0;
        }
        return all == 0 ? 1.0 : static_cast<double>(n) / all;
    }
    long lateSpells() const {
        return std::count_if(spells.begin(), spells.end(),
                             [](const TiredSpell& s) { return s.late && !s.joined_tired; });
    }
    long joinedTired() const {
        return std::count_if(spells.begin(), spells.end(),
                             [](const TiredSpell& s) { return s.joined_tired; });
    }
};

struct CaptureScore {
    std::string stem;
    bool truth_types = true;
    long from = 0;                   // the cycle a late coach joined at (0: from the start)
    std::array<TeamScore, 2> teams;  // ours, theirs
};

// A player to follow view by view, for the measuring tool's --trace.
struct StaminaTrace {
    char side = 'l';
    int unum = 0;
    long from = 0;
    long to = 0;
    std::ostream* os = nullptr;
};

inline const char* stepKindName(rcsc::MovementStep::Kind kind) {
    switch (kind) {
        case rcsc::MovementStep::Kind::Unseen:
            return "unseen";
        case rcsc::MovementStep::Kind::Frozen:
            return "frozen";
        case rcsc::MovementStep::Kind::Still:
            return "still";
        case rcsc::MovementStep::Kind::Free:
            return "free";
        case rcsc::MovementStep::Kind::Collided:
            return "collided";
        case rcsc::MovementStep::Kind::Placed:
            return "placed";
        case rcsc::MovementStep::Kind::Moved:
            return "moved";
    }
    return "?";
}

// How far above recover_dec_thr x stamina_max the truth counts as near it.
constexpr double kNearTheLine = 800.0;

// One player's truth in one view.
struct PlayerTruth {
    long type = 0;
    double stamina = 0.0;
    double recovery = 1.0;
    double recovery_before = 1.0;  // the larger of the values the view may show
    double effort = 1.0;
    double effort_before = 1.0;
    double stamina_tolerance = 0.0;  // how far the truth's stamina may be off
};

// The tired-player rule's bound of stamina as the model keeps it: the upper bound's central
// value less the credit, with kTiredSigmas deviations of the noise left in it, within the
// sure bounds.
inline double tiredBound(const rcsc::StaminaModel::Estimate& e,
                         const rcsc::StaminaModel::Detail& d) {
    const double sd = std::sqrt(std::max(0.0, d.sd_hi * d.sd_hi - d.credit_variance));
    return std::clamp(d.central_hi - d.credit + rcsc::StaminaModel::kTiredSigmas * sd, e.stamina.lo,
                      e.stamina.hi);
}

// Scores a coach's stamina model view by view against the truth of each player.
class StaminaScorer {
  public:
    // `every_estimate`: also the players the model has followed only from what it saw, not from a
    // moment their state was known (a coach that joined late knows nobody's until a refresh).
    StaminaScorer(CaptureScore& score, const StaminaTrace* trace, bool every_estimate = false)
        : M_score(score), M_trace(trace), M_every_estimate(every_estimate) {
        for (auto& team : M_open) {
            team.fill(-1);
        }
        for (auto& team : M_last_type) {
            team.fill(-2);
        }
        M_score.teams[0].label = "ours";
        M_score.teams[1].label = "theirs";
    }

    // Player (team, unum) of `side` in the view of `cycle`, as `model` follows it with `type`.
    void take(const rcsc::GlobalWorldModel& world, const rcsc::StaminaModel& model, int type,
              int team, char side, int u, long cycle, const PlayerTruth& t) {
        const rcsc::StaminaModel::Estimate& e = model.estimate(team, u);
        if (!e.known && !M_every_estimate) {
            return;
        }
        const rcsc::ServerParam& sp = rcsc::ServerParam::i();
        const double line = sp.recoverInit() - sp.recoverDec() - 1e-9;
        TeamScore& ts = M_score.teams[team];
        if (type >= 0) {
            const double err = std::fabs(e.stamina.value - t.stamina) / sp.staminaMax();
            ts.stamina_errors.push_back(err);
            if (!world.gameModeKnown()) {
                ts.unknown_mode_errors.push_back(err);
            }
            if (!e.known) {
                ts.late_errors.push_back(err);
            }
            ts.player_error_sum[u - 1] += err;
            ++ts.player_error_count[u - 1];
        }
        ++ts.recovery_cycles;
        const bool close = std::fabs(e.recovery.value - t.recovery) <= 0.01 ||
                           std::fabs(e.recovery.value - t.recovery_before) <= 0.01;
        ts.recovery_close += close ? 1 : 0;
        ts.player_recovery_far[u - 1] += close ? 0 : 1;
        char where[160];
        std::snprintf(where, sizeof(where),
                      "%c%d at %ld (stamina %.1f in [%.1f, %.1f], recovery %.3f in [%.3f, %.3f])",
                      side, u, cycle, t.stamina, e.stamina.lo, e.stamina.hi, t.recovery,
                      e.recovery.lo, e.recovery.hi);
        const bool outside_s = t.stamina < e.stamina.lo - t.stamina_tolerance ||
                               t.stamina > e.stamina.hi + t.stamina_tolerance;
        const bool outside_r =
            t.recovery_before < e.recovery.lo - 1e-6 || t.recovery > e.recovery.hi + 1e-6;
        ts.stamina_outside += outside_s ? 1 : 0;
        ts.recovery_outside += outside_r ? 1 : 0;
        const bool outside_e = std::max(t.effort, t.effort_before) < e.effort.lo - 1e-5 ||
                               std::min(t.effort, t.effort_before) > e.effort.hi + 1e-5;
        ts.effort_outside += outside_e ? 1 : 0;
        if ((outside_s || outside_r || outside_e) && ts.first_outside.empty()) {
            char effort[64];
            std::snprintf(effort, sizeof(effort), ", effort %.4f in [%.4f, %.4f]", t.effort,
                          e.effort.lo, e.effort.hi);
            ts.first_outside = std::string(where) + effort;
        }
        if (M_trace != nullptr && M_trace->side == side && M_trace->unum == u &&
            cycle >= M_trace->from && cycle <= M_trace->to) {
            printTrace(world, model, team, u, cycle, t);
        }
        if (t.recovery_before >= line) {
            const double guess_drops = (sp.recoverInit() - e.recovery.value) / sp.recoverDec();
            if (guess_drops > ts.max_guess_drops_untired) {
                ts.max_guess_drops_untired = guess_drops;
                ts.max_guess_where = where;
            }
        }
        const bool model_tired = e.recovery.hi < line;
        const bool truly_tired = t.recovery_before < line;
        // False only where the truth surely was not tired (while the clock stands a
        // substitution may come between two views of one cycle).
        if (model_tired && t.recovery >= line && ts.false_tired++ == 0) {
            ts.first_false_tired = where;
        }
        const bool first_take = M_open[team][u - 1] < 0;
        TiredSpell& s = spellOf(ts, team, side, u, cycle, t.type);
        noteWhy(world, model, ts, team, u, t.stamina, t.recovery_before, line, where);
        if (first_take && !e.known) {
            s.late = true;
            s.joined_tired = truly_tired;
        }
        if (truly_tired && s.truth < 0) {
            const Why& w = M_why[team][u - 1];
            s.truth = cycle;
            s.excess = w.excess;
            s.why = w.sum;
            s.anchor = w.anchor;
        }
        if (model_tired && truly_tired && s.model < 0) {
            s.model = cycle;
        }
    }

    // Only the spells in which recovery fell count.
    void finish() {
        for (TeamScore& ts : M_score.teams) {
            std::vector<TiredSpell> fell;
            for (const TiredSpell& s : ts.spells) {
                if (s.truth >= 0) {
                    fell.push_back(s);
                }
            }
            ts.spells = std::move(fell);
        }
    }

  private:
    // What raised the upper bound of stamina above the truth since it last met it.
    struct Why {
        double excess = 0.0;
        double margin = 0.0;
        long anchor = -1;
        bool clean = true;  // every step since the anchor measured, with the effort known
        std::array<double, kWhyCount> sum{};
    };

    // The open spell: a new one at every refresh (type change or a half's kick-off).
    TiredSpell& spellOf(TeamScore& ts, int team, char side, int u, long cycle, long type) {
        const rcsc::ServerParam& sp = rcsc::ServerParam::i();
        int& index = M_open[team][u - 1];
        const long half = sp.actualHalfTime();
        // Cycles 1 .. half are the first half, and so on; extra time goes with the last.
        const auto half_of = [&](long c) {
            return half > 0 ? std::min<long>((c - 1) / half, sp.nrNormalHalfs() - 1) : 0;
        };
        const bool new_half = index >= 0 && half_of(ts.spells[index].start) != half_of(cycle);
        if (index < 0 || type != M_last_type[team][u - 1] || new_half) {
            M_why[team][u - 1] = Why{};
            M_why[team][u - 1].anchor = cycle;
            TiredSpell s;
            s.side = side;
            s.unum = u;
            s.start = cycle;
            ts.spells.push_back(s);
            index = static_cast<int>(ts.spells.size()) - 1;
            M_last_type[team][u - 1] = type;
        }
        return ts.spells[index];
    }

    void noteWhy(const rcsc::GlobalWorldModel& world, const rcsc::StaminaModel& model,
                 TeamScore& ts, int team, int u, double true_stamina, double true_recovery,
                 double line, const char* where) {
        const rcsc::StaminaModel::Estimate& e = model.estimate(team, u);
        const rcsc::StaminaModel::Detail d = model.detail(team, u);
        if (d.sd_hi > 1.0 && (true_stamina - d.central_hi) / d.sd_hi > ts.max_z_hi) {
            ts.max_z_hi = (true_stamina - d.central_hi) / d.sd_hi;
            ts.max_z_hi_where = where;
        }
        if (d.sd_lo > 1.0 && (d.central_lo - true_stamina) / d.sd_lo > ts.max_z_lo) {
            ts.max_z_lo = (d.central_lo - true_stamina) / d.sd_lo;
            ts.max_z_lo_where = where;
        }
        const rcsc::ServerParam& sp = rcsc::ServerParam::i();
        if (true_stamina > sp.recoverDecThrValue() && true_recovery >= line) {
            const double central = d.central_hi - d.credit;
            const double sd = std::sqrt(std::max(0.0, d.sd_hi * d.sd_hi - d.credit_variance));
            const double bound = tiredBound(e, d);
            if (true_stamina - bound > ts.tired_over) {
                ts.tired_over = true_stamina - bound;
                ts.tired_over_where = where;
            }
            if (sd > 1.0 && (true_stamina - central) / sd > ts.tired_z) {
                ts.tired_z = (true_stamina - central) / sd;
                ts.tired_z_where = where;
            }
            if (sd > 1.0 && true_stamina <= sp.recoverDecThrValue() + kNearTheLine &&
                (true_stamina - central) / sd > ts.tired_z_near) {
                ts.tired_z_near = (true_stamina - central) / sd;
                ts.tired_z_near_where = where;
            }
        }
        Why& w = M_why[team][u - 1];
        const double excess = e.stamina.hi - true_stamina;
        const double margin = rcsc::StaminaModel::kNoiseSigmas * d.sd_hi;
        if (excess <= 1.0) {
            w = Why{};
            w.anchor = world.time().cycle();
        } else {
            using Cause = rcsc::StaminaModel::Cause;
            w.sum[kWhyNoise] += margin - w.margin;
            int c = static_cast<int>(d.cause);
            if (d.cause == Cause::Hidden) {
                const rcsc::MovementStep& st = model.lastStep(team, u);
                c = st.kind == rcsc::MovementStep::Kind::Placed  ? kWhyPlaced
                    : st.kind == rcsc::MovementStep::Kind::Moved ? kWhyMoved
                                                                 : kWhyCollided;
                c += world.gameMode().type() == rcsc::GameMode::PlayOn ? 1 : 0;
            }
            if (d.cause == Cause::Measured && e.effort.hi > e.effort.lo + 1e-4) {
                c = kWhyMeasuredEffort;
            }
            w.sum[c] += (excess - w.excess) - (margin - w.margin);
            w.clean = w.clean &&
                      (c == static_cast<int>(Cause::Measured) ||
                       c == static_cast<int>(Cause::NoDash) || c == static_cast<int>(Cause::Still));
            if (w.clean && d.sd_hi > 20.0 &&
                e.stamina.hi < rcsc::ServerParam::i().staminaMax() - 1.0) {
                ts.clean_z.push_back((true_stamina - d.central_hi) / d.sd_hi);
            }
        }
        w.excess = excess;
        w.margin = margin;
    }

    void printTrace(const rcsc::GlobalWorldModel& world, const rcsc::StaminaModel& model, int team,
                    int u, long cycle, const PlayerTruth& t) const {
        const rcsc::StaminaModel::Estimate& e = model.estimate(team, u);
        const rcsc::MovementStep& st = model.lastStep(team, u);
        const rcsc::StaminaModel::Detail d = model.detail(team, u);
        char out[320];
        std::snprintf(out, sizeof(out),
                      "%5ld %-14s %-8s%s%s flips %d a %.4f body %+.0f | stamina %7.1f "
                      "est %7.1f [%7.1f %7.1f] | rec %.3f est %.3f [%.3f %.3f] | eff "
                      "%.3f est %.3f [%.3f %.3f]\n",
                      cycle, world.gameMode().toString().c_str(), stepKindName(st.kind),
                      st.kicked ? " k" : "", st.flagged ? " t" : "", st.flips, st.accel.r(),
                      st.body_after - st.body_before, t.stamina, e.stamina.value, e.stamina.lo,
                      e.stamina.hi, t.recovery, e.recovery.value, e.recovery.lo, e.recovery.hi,
                      t.effort, e.effort.value, e.effort.lo, e.effort.hi);
        *M_trace->os << out;
        std::snprintf(out, sizeof(out),
                      "      dir %.1f v %.3f cause %s power %.1f [%.1f %.1f] central_hi %.1f sd_hi "
                      "%.1f central_lo %.1f sd_lo %.1f credit %.1f var %.1f tired %.1f\n",
                      std::atan2(st.accel.y, st.accel.x) * 57.29578 - st.body_before,
                      st.velocity.r(), causeName(static_cast<int>(d.cause)), d.power_point,
                      d.power_lo, d.power_hi, d.central_hi, d.sd_hi, d.central_lo, d.sd_lo,
                      d.credit, d.credit_variance, tiredBound(e, d));
        *M_trace->os << out;
    }

    CaptureScore& M_score;
    const StaminaTrace* M_trace;
    bool M_every_estimate;
    // Per player: the open spell's index in the team's list, the type of its last refresh.
    std::array<std::array<int, rcsc::MAX_PLAYER>, 2> M_open{};
    std::array<std::array<long, rcsc::MAX_PLAYER>, 2> M_last_type{};
    std::array<std::array<Why, rcsc::MAX_PLAYER>, 2> M_why{};
};

// Replays capture `stem` (tests/fixtures/STEM.coach.jsonl.gz, truth STEM.truth.json.gz) into a
// watching coach; with `truth_types` the opponents are followed with the truth's types
// (TrueTypeStamina), else with those the coach's analyzer identifies (players of unknown type
// are left out of the stamina errors then). The views after kick-off for which `twice` (given the
// view's index) is true come twice, as the network may deliver them. With `from` > 0 the coach
// joins late, at that cycle: nothing of the capture before it reaches the coach but the init
// burst, which gets the change notices of the players whose type is not the default then, as
// the server sends them to a coach that connects (every player is scored then, known or not).
inline CaptureScore replayStamina(const std::string& stem, bool truth_types,
                                  const StaminaTrace* trace = nullptr,
                                  const std::function<bool(long)>& twice = {}, long from = 0) {
    CaptureScore score;
    score.stem = stem;
    score.truth_types = truth_types;
    score.from = from;
    resetParams();
    const nlohmann::json truth = readJson(stem + ".truth.json.gz");
    const std::vector<CaptureRecord> records = readCapture(stem + ".coach.jsonl.gz");

    // Show lines by cycle: the views of a cycle beyond its shows are the before_kick_off ones
    // (the game log has none), which come first.
    std::map<long, std::vector<std::size_t>> shows;
    const auto& cycles = truth["cycles"];
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        shows[cycles[i].get<long>()].push_back(i);
    }
    std::map<long, long> views_of;
    for (const CaptureRecord& r : records) {
        if (r.in && r.msg.rfind("(see_global ", 0) == 0) {
            ++views_of[r.t];
        }
    }
    // The truth of every player: types, recovery and effort as step functions, stamina per show.
    // Keyed by cycle only: while the clock stands the value may change between two views of
    // one cycle, and is then known only to lie between the one before and the one at its end.
    struct Steps {
        std::vector<std::pair<long, double>> v;
        double at(long cycle) const { return upTo(cycle, true); }
        // The value of the first change at or after `cycle` (the last value if none).
        double after(long cycle) const {
            for (const auto& e : v) {
                if (e.first >= cycle) {
                    return e.second;
                }
            }
            return v.empty() ? 0.0 : v.back().second;
        }
        double before(long cycle) const { return upTo(cycle, false); }
        double upTo(long cycle, bool inclusive) const {
            double out = v.empty() ? 0.0 : v.front().second;
            for (const auto& e : v) {
                if (e.first > cycle || (!inclusive && e.first == cycle)) {
                    break;
                }
                out = e.second;
            }
            return out;
        }
    };
    struct Truth {
        Steps type, recovery, effort;
        std::vector<double> stamina;
    };
    std::map<std::string, Truth> players;
    for (const auto& [key, p] : truth["players"].items()) {
        Truth t;
        for (const auto& e : p["types"]) {
            t.type.v.emplace_back(e[0].get<long>(), e[1].get<double>());
        }
        for (const auto& e : p["recovery"]) {
            t.recovery.v.emplace_back(e[0].get<long>(), e[1].get<double>());
        }
        for (const auto& e : p["effort"]) {
            t.effort.v.emplace_back(e[0].get<long>(), e[1].get<double>());
        }
        for (const auto& s : p["stamina"]) {
            t.stamina.push_back(s.is_null() ? -1.0 : s.get<double>());
        }
        players[key] = std::move(t);
    }

    ServerlessCoach<WatchingCoach> coach;
    coach.start({"--team_name", truth["teams"]["l"].get<std::string>()});
    char our_side = 'l';
    std::map<long, long> seen_of;
    StaminaScorer scorer(score, trace, from > 0);
    TrueTypeStamina true_types;
    const auto feed = [&](const std::string& msg) {
        const long views = coach.coach().world().seeGlobalCount();
        coach.feed(msg);
        true_types.follow(coach.coach().world(), msg, views);
    };

    // What the recording coach asked for, as the coach's own requests. It sometimes asked on
    // hearing the referee, before the view of that step: the server applied them after it.
    std::vector<std::pair<int, int>> requests;
    long last_view = -1;
    long view_index = 0;
    bool types_set = false;
    bool joined = from <= 0;
    for (const CaptureRecord& r : records) {
        int req_unum = 0;
        int req_type = 0;
        if (!joined && r.t >= 0) {
            if (r.t < from) {
                continue;
            }
            joined = true;
            // The server's notices to a coach that connects: a player of ours with its type,
            // an opponent without.
            for (const char side : {'l', 'r'}) {
                for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
                    const auto it = players.find(std::string(1, side) + std::to_string(u));
                    const long type =
                        it == players.end() ? 0 : static_cast<long>(it->second.type.at(from));
                    if (type != 0) {
                        feed("(change_player_type " + std::to_string(u) +
                             (side == our_side ? " " + std::to_string(type) : std::string()) + ")");
                    }
                }
            }
        }
        if (!r.in) {
            if (parseChangeCommand(r.msg, req_unum, req_type)) {
                if (r.t == last_view) {
                    coach.coach().mutableWorldModel().notePlayerTypeRequest(req_unum, req_type);
                } else {
                    requests.emplace_back(req_unum, req_type);
                }
            }
            continue;
        }
        if (r.msg.rfind("(init r ", 0) == 0) {
            our_side = 'r';
        }
        const bool view = r.msg.rfind("(see_global ", 0) == 0;
        const char their_side = our_side == 'l' ? 'r' : 'l';
        int notice_unum = 0;
        const bool notice = truth_types && opponentNotice(r.msg, notice_unum);
        if (truth_types && !types_set && view) {
            // The types the opponents start with; every change notice brings the next one.
            for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
                const auto it = players.find(std::string(1, their_side) + std::to_string(u));
                if (it != players.end()) {
                    true_types.setType(u, static_cast<int>(it->second.type.at(std::max(1L, from))));
                }
            }
            types_set = true;
        }
        feed(r.msg);
        if (view && twice && r.t > 0 && twice(view_index++)) {
            feed(r.msg);
        }
        if (notice) {
            const auto it = players.find(std::string(1, their_side) + std::to_string(notice_unum));
            if (it != players.end()) {
                true_types.setType(notice_unum,
                                   static_cast<int>(it->second.type.after(std::max(1L, r.t))));
            }
        }
        if (!view) {
            continue;
        }
        last_view = r.t;
        const ScopeExit apply_requests([&] {
            for (const auto& [u, type] : requests) {
                coach.coach().mutableWorldModel().notePlayerTypeRequest(u, type);
            }
            requests.clear();
        });
        const long k = seen_of[r.t]++;
        const auto sit = shows.find(r.t);
        const long n_shows = sit == shows.end() ? 0 : static_cast<long>(sit->second.size());
        const long skip = views_of[r.t] - n_shows;
        if (k < skip) {
            continue;  // before kick-off: no show line
        }
        const std::size_t show = sit->second[static_cast<std::size_t>(k - skip)];
        const rcsc::GlobalWorldModel& world = coach.coach().world();
        for (int team = 0; team < 2; ++team) {
            const char side = team == 0 ? our_side : their_side;
            for (int u = 1; u <= rcsc::MAX_PLAYER; ++u) {
                const auto it = players.find(std::string(1, side) + std::to_string(u));
                if (it == players.end() || show >= it->second.stamina.size() ||
                    it->second.stamina[show] < 0.0) {
                    continue;
                }
                const Truth& t = it->second;
                PlayerTruth pt;
                pt.type = static_cast<long>(t.type.at(r.t));
                pt.stamina = t.stamina[show];
                // Only while the clock stands (more than one show of the cycle) may the
                // value have changed between two views of it; else it is the cycle's own.
                const double end = t.recovery.at(r.t);
                const double start = n_shows > 1 ? t.recovery.before(r.t) : end;
                pt.recovery = std::min(end, start);
                pt.recovery_before = std::max(end, start);
                pt.effort = t.effort.at(r.t);
                pt.effort_before = t.effort.before(r.t);
                // The game log prints stamina to 6 significant digits, the truth file rounds
                // that to 0.1 (half to even): off by up to 0.055.
                pt.stamina_tolerance = 0.06;
                const bool truth = truth_types && team == 1;
                const int type = team == 0 ? world.ourPlayerTypeId(u)
                                 : truth   ? true_types.type(u)
                                           : world.theirPlayerTypeId(u);
                scorer.take(world, truth ? true_types.model() : world.staminaModel(), type, team,
                            side, u, r.t, pt);
            }
        }
    }
    scorer.finish();
    return score;
}

// Cycles at which a coach may join capture `stem` late, one of each kind, from its referee
// messages: in play (50 cycles into the first spell of play_on after cycle 300 of the first half
// that lasts 150), in a set play (5 cycles into the first kick-in, corner, goal kick or free kick
// after cycle 300 that lasts 15), in the second half (30 cycles into its first spell of play_on
// that lasts 100). A kind the capture has none of is left out.
struct LateStart {
    const char* kind;
    long cycle;
};
inline std::vector<LateStart> lateStarts(const std::string& stem) {
    std::vector<std::pair<long, std::string>> modes;
    long half_time = -1;
    for (const CaptureRecord& r : readCapture(stem + ".coach.jsonl.gz")) {
        long cycle = 0;
        char what[64];
        if (r.in && std::sscanf(r.msg.c_str(), "(hear %ld referee %63[^ )])", &cycle, what) == 2) {
            const std::string mode = what;
            if (mode == "half_time" && half_time < 0) {
                half_time = cycle;
            }
            modes.emplace_back(cycle, mode);
        }
    }
    const auto set_play = [](const std::string& m) {
        for (const char* p : {"kick_in_", "corner_kick_", "goal_kick_", "free_kick_"}) {
            if (m.rfind(p, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    std::vector<LateStart> out;
    const auto pick = [&](const char* kind, const std::function<bool(long, const std::string&)>& at,
                          long length, long into) {
        for (std::size_t i = 0; i + 1 < modes.size(); ++i) {
            if (at(modes[i].first, modes[i].second) &&
                modes[i + 1].first - modes[i].first >= length) {
                out.push_back({kind, modes[i].first + into});
                return;
            }
        }
    };
    const long half = half_time > 0 ? half_time : std::numeric_limits<long>::max();
    pick(
        "play",
        [&](long c, const std::string& m) { return m == "play_on" && c >= 300 && c < half; }, 150,
        50);
    pick(
        "set play",
        [&](long c, const std::string& m) { return set_play(m) && c >= 300 && c < half; }, 15, 5);
    pick(
        "second half", [&](long c, const std::string& m) { return m == "play_on" && c > half; },
        100, 30);
    return out;
}

inline void printStaminaScore(std::ostream& os, const CaptureScore& c) {
    char line[768];
    const std::string stem = c.from > 0 ? c.stem + " from " + std::to_string(c.from) : c.stem;
    for (const TeamScore& t : c.teams) {
        std::snprintf(line, sizeof(line),
                      "%-14s %-6s %-8s stamina/max mean %.4f median %.4f p95 %.4f max %.4f | "
                      "recovery within 0.01 %.3f | false tired %ld | found <=2 %.2f <=100 %.2f "
                      "(%zu spells%s) | outside bounds: stamina %ld recovery %ld effort %ld\n",
                      stem.c_str(), t.label.c_str(), c.truth_types ? "truth" : "analyzer", t.mean(),
                      t.quantile(0.5), t.quantile(0.95), t.maximum(), t.recoveryShare(),
                      t.false_tired, t.foundWithin(2), t.foundWithin(100), t.spells.size(),
                      t.joinedTired() > 0
                          ? (", " + std::to_string(t.joinedTired()) + " tired on joining").c_str()
                          : "",
                      t.stamina_outside, t.recovery_outside, t.effort_outside);
        os << line;
        if (!t.late_errors.empty()) {
            std::snprintf(line, sizeof(line),
                          "    from joining to the first refresh: %zu player-cycles, stamina/max "
                          "mean %.4f median %.4f p95 %.4f; found <=2 %.2f <=100 %.2f (%ld "
                          "spells)\n",
                          t.late_errors.size(), TeamScore::meanOf(t.late_errors),
                          TeamScore::quantileOf(t.late_errors, 0.5),
                          TeamScore::quantileOf(t.late_errors, 0.95), t.foundWithin(2, true),
                          t.foundWithin(100, true), t.lateSpells());
            os << line;
        }
        if (!t.unknown_mode_errors.empty()) {
            std::snprintf(line, sizeof(line),
                          "    play mode unknown: %zu player-cycles, stamina/max mean %.4f median "
                          "%.4f p95 %.4f\n",
                          t.unknown_mode_errors.size(), TeamScore::meanOf(t.unknown_mode_errors),
                          TeamScore::quantileOf(t.unknown_mode_errors, 0.5),
                          TeamScore::quantileOf(t.unknown_mode_errors, 0.95));
            os << line;
        }
        os << "    mean error by player:";
        for (int u = 0; u < rcsc::MAX_PLAYER; ++u) {
            std::snprintf(
                line, sizeof(line), " %d:%.3f", u + 1,
                t.player_error_count[u] ? t.player_error_sum[u] / t.player_error_count[u] : 0.0);
            os << line;
        }
        os << "\n    recovery off by more than 0.01, cycles by player:";
        for (int u = 0; u < rcsc::MAX_PLAYER; ++u) {
            std::snprintf(line, sizeof(line), " %d:%ld", u + 1, t.player_recovery_far[u]);
            os << line;
        }
        os << "\n";
        for (const TiredSpell& s : t.spells) {
            std::snprintf(
                line, sizeof(line), "    %c%-2d from %5ld: truth %5ld, model %s\n", s.side, s.unum,
                s.start, s.truth,
                s.model < 0 ? "never" : std::to_string(s.model - s.truth).insert(0, "+").c_str());
            os << line;
            std::snprintf(line, sizeof(line), "        excess %.0f since %ld:", s.excess, s.anchor);
            os << line;
            for (int i = 0; i < kWhyCount; ++i) {
                if (std::fabs(s.why[i]) >= 0.5) {
                    std::snprintf(line, sizeof(line), " %s %.0f", causeName(i), s.why[i]);
                    os << line;
                }
            }
            os << "\n";
        }
        std::snprintf(line, sizeof(line),
                      "    truth beyond the central values: hi %.2f sd (%s), lo %.2f sd (%s)\n",
                      t.max_z_hi, t.max_z_hi_where.c_str(), t.max_z_lo, t.max_z_lo_where.c_str());
        os << line;
        if (!t.tired_over_where.empty()) {
            char near[320] = "never";
            if (!t.tired_z_near_where.empty()) {
                std::snprintf(near, sizeof(near), "%.2f sd (%s)", t.tired_z_near,
                              t.tired_z_near_where.c_str());
            }
            std::snprintf(line, sizeof(line),
                          "    truth above the tired-player rule's bound, where it counts: %.1f "
                          "(%s); above its central value %.2f sd (%s), near the line %s\n",
                          t.tired_over, t.tired_over_where.c_str(), t.tired_z,
                          t.tired_z_where.c_str(), near);
            os << line;
        }
        if (!t.clean_z.empty()) {
            std::vector<double> z = t.clean_z;
            std::sort(z.begin(), z.end());
            double sum = 0.0, sum2 = 0.0;
            for (double v : z) {
                sum += v;
                sum2 += v * v;
            }
            const double mean = sum / z.size();
            std::snprintf(line, sizeof(line),
                          "    noise alone: %zu player-cycles, truth - central = %.2f +- %.2f sd, "
                          "p99 %.2f, max %.2f\n",
                          z.size(), mean, std::sqrt(std::max(0.0, sum2 / z.size() - mean * mean)),
                          z[static_cast<std::size_t>(0.99 * (z.size() - 1))], z.back());
            os << line;
        }
        std::snprintf(line, sizeof(line),
                      "    most recovery steps guessed while not tired: %.1f (%s)\n",
                      t.max_guess_drops_untired, t.max_guess_where.c_str());
        os << line;
        if (!t.first_false_tired.empty()) {
            os << "    first false tired: " << t.first_false_tired << "\n";
        }
        if (!t.first_outside.empty()) {
            os << "    first outside: " << t.first_outside << "\n";
        }
    }
}

}  // namespace testsupport

#endif
