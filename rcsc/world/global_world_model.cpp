#include <rcsc/world/global_world_model.h>

#include <rcsc/audio/audio_memory.h>
#include <rcsc/common/logger.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace rcsc {

namespace {

// An unanswered change request older than this is taken as accepted: its reply was lost.
constexpr long kPendingChangeLifetime = 50;
// The server answers a command at once, before its next view: a request without an answer
// after this many views has lost its answer, or was lost itself.
constexpr int kViewsToAnswer = 3;
// Times a request is sent in all, the first included.
constexpr int kMaxAttempts = 3;

bool validUnum(int unum) {
    return unum >= 1 && unum <= MAX_PLAYER;
}

// later - earlier for two cycles of the server, which may lie anywhere in a long: saturated
// at the ends of a long instead of overflowing.
long cyclesBetween(long earlier, long later) {
    long d = 0;
    if (__builtin_sub_overflow(later, earlier, &d)) {
        return later > earlier ? std::numeric_limits<long>::max()
                               : std::numeric_limits<long>::min();
    }
    return d;
}

// The freeform messages allowed so far: say_coach_cnt_max, once more for each extension.
// Computed in long, as the server's count may be as large as an int, and saturated at the
// largest int, which the int count of sent messages can never pass anyway.
int freeformQuota(int max, int extensions) {
    return static_cast<int>(std::min<long>(std::numeric_limits<int>::max(),
                                           static_cast<long>(max) * (1L + extensions)));
}

// Below the smallest normal double a decay may leave a speed as it was.
bool isMoving(const Vector2D& v) {
    return std::fabs(v.x) >= std::numeric_limits<double>::min() ||
           std::fabs(v.y) >= std::numeric_limits<double>::min();
}

}  // namespace

GlobalWorldModel::GlobalWorldModel() {
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_our_players[i] = GlobalPlayerObject(LEFT, i + 1);
        M_their_players[i] = GlobalPlayerObject(RIGHT, i + 1);
    }
    M_teammates.reserve(MAX_PLAYER);
    M_opponents.reserve(MAX_PLAYER);
}

void GlobalWorldModel::setAudioMemory(const boost::shared_ptr<AudioMemory>& memory) {
    M_audio_memory = memory;
}

const GlobalPlayerObject* GlobalWorldModel::teammate(int unum) const {
    if (!validUnum(unum) || !M_our_present[unum - 1]) {
        return nullptr;
    }
    return &M_our_players[unum - 1];
}

const GlobalPlayerObject* GlobalWorldModel::opponent(int unum) const {
    if (!validUnum(unum) || !M_their_present[unum - 1]) {
        return nullptr;
    }
    return &M_their_players[unum - 1];
}

int GlobalWorldModel::ourPlayerTypeId(int unum) const {
    return validUnum(unum) ? M_our_state[unum - 1].type : Hetero_Unknown;
}

int GlobalWorldModel::theirPlayerTypeId(int unum) const {
    if (!validUnum(unum)) {
        return Hetero_Unknown;
    }
    return M_analyzer.typeOf(unum);
}

void GlobalWorldModel::noteConnected() {
    M_analyzer.setParametersReceived(false, false);
}

void GlobalWorldModel::noteServerParam() {
    M_analyzer.setParametersReceived(true, M_analyzer.playerParamReceived());
}

void GlobalWorldModel::notePlayerParam() {
    M_analyzer.setParametersReceived(M_analyzer.serverParamReceived(), true);
}

bool GlobalWorldModel::updateSeeGlobal(const SeeGlobalMessage& view) {
    if (!isViewToTake(view)) {
        return false;
    }
    settleRefusals();
    advanceClock(view);
    followClock();
    OpponentTypeAnalyzer::Snapshot snapshot;
    takePlayers(view, snapshot);
    updatePlayerStates();
    M_analyzer.update(snapshot);
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_their_players[i].setType(theirPlayerTypeId(i + 1));
    }
    updateStaminaModel(snapshot);
    return true;
}

bool GlobalWorldModel::isViewToTake(const SeeGlobalMessage& view) const {
    if (M_seen_view && view.time < M_time.cycle()) {
        dlog.addText(Logger::WORLD, "world: dropped a see_global of cycle %ld, older than %ld",
                     view.time, M_time.cycle());
        return false;
    }
    if (M_seen_view && view.time == M_time.cycle() && isCopyOfLastView(view)) {
        dlog.addText(Logger::WORLD, "world: dropped a copy of the see_global of cycle %ld",
                     view.time);
        return false;
    }
    return true;
}

void GlobalWorldModel::advanceClock(const SeeGlobalMessage& view) {
    const bool same_cycle = M_seen_view && view.time == M_time.cycle();
    if (same_cycle) {
        M_time.assign(view.time, M_time.stopped() + 1);
    } else {
        M_time.assign(view.time, 0);
    }
    updateModeFromClock(view, same_cycle);
    M_view_mode = M_game_mode.type();
    M_view_mode_known = M_mode_known;
    M_seen_view = true;
    ++M_see_global_count;
}

void GlobalWorldModel::followClock() {
    const ServerParam& sp = ServerParam::i();
    if (!M_kicked_off && M_time.cycle() > 0) {
        // We joined after the first kick-off, or missed its announcement.
        handleFirstKickOff();
    }
    // The freeform quota grows each time the clock reaches the end of normal time.
    const long normal_time = static_cast<long>(sp.actualHalfTime()) * sp.nrNormalHalfs();
    if (normal_time > 0 && M_time.cycle() > 0 && M_time.cycle() % normal_time == 0 &&
        M_time.stopped() == 0 && M_time.cycle() != M_last_extension_cycle) {
        M_last_extension_cycle = M_time.cycle();
        ++M_freeform_extensions;
    }
    while (!M_pending.empty() &&
           cyclesBetween(M_pending.front().cycle, M_time.cycle()) > kPendingChangeLifetime) {
        M_pending.pop_front();
    }
    for (PendingChange& c : M_pending) {
        ++c.views;
    }
}

void GlobalWorldModel::takePlayers(const SeeGlobalMessage& view,
                                   OpponentTypeAnalyzer::Snapshot& snapshot) {
    M_ball_pos = view.ball_pos;
    M_ball_vel = view.ball_vel;
    M_our_present.fill(false);
    M_their_present.fill(false);

    snapshot.time = M_time;
    snapshot.opponent_side = theirSide();
    snapshot.mode = M_game_mode;
    snapshot.mode_known = M_mode_known;
    snapshot.ball_pos = view.ball_pos;
    snapshot.ball_vel = view.ball_vel;

    for (std::size_t i = 0; i < view.player_count; ++i) {
        const SeenPlayer& seen = view.players[i];
        const int idx = seen.unum - 1;
        if (seen.team == M_our_team_name) {
            if (M_our_present[idx]) {
                continue;  // a second copy of one player: keep the first
            }
            M_our_present[idx] = true;
            M_our_players[idx].updateFrom(seen);
            snapshot.teammates[idx] = &seen;
        } else {
            if (M_their_team_name.empty()) {
                M_their_team_name = std::string(seen.team);
            } else if (seen.team != M_their_team_name) {
                continue;  // a third team: not a player of this match
            }
            if (M_their_present[idx]) {
                continue;
            }
            M_their_present[idx] = true;
            M_their_players[idx].updateFrom(seen);
            snapshot.opponents[idx] = &seen;
        }
    }
    M_teammates.clear();
    M_opponents.clear();
    for (int i = 0; i < MAX_PLAYER; ++i) {
        if (M_our_present[i]) {
            M_teammates.push_back(&M_our_players[i]);
        }
        if (M_their_present[i]) {
            M_opponents.push_back(&M_their_players[i]);
        }
    }
}

void GlobalWorldModel::updateStaminaModel(const OpponentTypeAnalyzer::Snapshot& snapshot) {
    MovementView view;
    view.cycle = snapshot.time.cycle();
    view.mode = snapshot.mode;
    view.mode_known = snapshot.mode_known;
    view.ball_pos = snapshot.ball_pos;
    view.ball_vel = snapshot.ball_vel;
    view.our_side = M_our_side;
    view.players[0] = snapshot.teammates;
    view.players[1] = snapshot.opponents;
    StaminaModel::TypeIds types;
    // An opponent not identified yet: the types its movement leaves, not every type.
    StaminaModel::Candidates candidates;
    static_assert(StaminaModel::kMaxTypes == OpponentTypeAnalyzer::kMaxTypes);
    for (int i = 0; i < MAX_PLAYER; ++i) {
        types[0][i] = M_our_state[i].type;
        types[1][i] = M_analyzer.likelyTypeOf(i + 1);
        if (types[1][i] == Hetero_Unknown) {
            candidates[i] = M_analyzer.candidatesOf(i + 1);
        }
    }
    M_stamina.update(view, types, &candidates);
    for (int i = 0; i < MAX_PLAYER; ++i) {
        M_our_players[i].setStaminaEstimate(M_stamina.estimate(0, i + 1));
        M_their_players[i].setStaminaEstimate(M_stamina.estimate(1, i + 1));
    }
}

// The clock against the mode believed: it never stands in play_on (a view of the same
// cycle with nothing moved is taken for a copy of the last one); it never passes the cycle
// the referee stamped on before_kick_off or time_over, and in the frozen modes after a goal
// or a foul it passes it by one at most (a fault found in a step's movement carries the
// cycle before it). Otherwise a referee message was lost. A clock standing at 0 is
// before_kick_off.
void GlobalWorldModel::updateModeFromClock(const SeeGlobalMessage& view, bool same_cycle) {
    M_stoppage_seen = same_cycle && !isSameScene(view);
    if (!M_mode_known) {
        if (same_cycle && view.time == 0 && M_game_mode.type() == GameMode::BeforeKickOff) {
            setModeKnown(0);
        }
        return;
    }
    const GameMode::Type type = M_game_mode.type();
    const bool never_moves = type == GameMode::BeforeKickOff || type == GameMode::TimeOver;
    const bool moved_too_far = M_seen_view && !same_cycle && M_game_mode.isFrozenMode() &&
                               cyclesBetween(M_mode_cycle, view.time) > (never_moves ? 0 : 1);
    if ((same_cycle && M_stoppage_seen && type == GameMode::PlayOn) || moved_too_far) {
        dlog.addText(Logger::WORLD, "world: the clock contradicts the play mode %s; unknown",
                     M_game_mode.toString().c_str());
        setModeUnknown();
        return;
    }
    // The referee places the ball still for a set play, and every set play but the goal kick
    // goes on the moment the ball is kicked: a ball in motion in one shows that the
    // referee's play_on was lost.
    const bool goes_on_when_kicked = type == GameMode::KickOff_ || type == GameMode::KickIn_ ||
                                     type == GameMode::FreeKick_ || type == GameMode::CornerKick_ ||
                                     type == GameMode::IndFreeKick_;
    if (goes_on_when_kicked && isMoving(view.ball_vel)) {
        dlog.addText(Logger::WORLD, "world: the ball moves in %s; play goes on",
                     M_game_mode.toString().c_str());
        notePlayOn();
    }
}

bool GlobalWorldModel::isSameScene(const SeeGlobalMessage& view) const {
    if (view.ball_pos != M_ball_pos || view.ball_vel != M_ball_vel) {
        return false;
    }
    for (std::size_t i = 0; i < view.player_count; ++i) {
        const SeenPlayer& seen = view.players[i];
        const GlobalPlayerObject& known =
            (seen.team == M_our_team_name ? M_our_players : M_their_players)[seen.unum - 1];
        if (seen.pos != known.pos() || seen.vel != known.vel()) {
            return false;
        }
    }
    return true;
}

// The network may deliver a view twice. In a play mode that moves objects a step of the
// server changes every velocity that is not zero (each decays), so a view of the same cycle
// and mode whose players and ball are the last view's, numbers and all, with something in
// motion, is a copy: taken as a step of a frozen clock, it would be a step of stamina that
// never was. The server itself repeats a view exactly where it moves nothing (before kick-off,
// time over) and in the step that leaves such a mode; so does a repeat in which nothing moves.
// Those stay views.
bool GlobalWorldModel::isCopyOfLastView(const SeeGlobalMessage& view) const {
    const auto present = [](const std::array<bool, MAX_PLAYER>& team) {
        return static_cast<std::size_t>(std::count(team.begin(), team.end(), true));
    };
    if (!M_mode_known || !M_view_mode_known || M_game_mode.type() != M_view_mode ||
        !GameMode::movesObjects(M_view_mode) ||
        view.player_count != present(M_our_present) + present(M_their_present) ||
        !isSameScene(view)) {
        return false;
    }
    if (isMoving(view.ball_vel)) {
        return true;
    }
    for (std::size_t i = 0; i < view.player_count; ++i) {
        if (isMoving(view.players[i].vel)) {
            return true;
        }
    }
    return false;
}

void GlobalWorldModel::setModeKnown(long since) {
    M_mode_known = true;
    M_mode_cycle = since;
    M_tile_probe_refused = false;
}

void GlobalWorldModel::setModeUnknown() {
    M_mode_known = false;
    M_tile_probe_refused = false;
}

void GlobalWorldModel::updateRefereeMessage(std::string_view message, long cycle) {
    const GameMode::Event event = M_game_mode.update(message);
    switch (event) {
        case GameMode::Event::ModeChange:
            break;
        case GameMode::Event::Other:
            return;
        case GameMode::Event::Unknown:
            dlog.addText(Logger::WORLD, "world: unknown referee message \"%.*s\"",
                         static_cast<int>(message.size()), message.data());
            return;
    }
    ++M_mode_changes;
    setModeKnown(cycle);
    if (M_game_mode.type() == GameMode::PlayOn) {
        M_last_play_on_start = cycle;
        M_play_on_start_known = true;
        return;
    }
    const ServerParam& sp = ServerParam::i();
    const long half = sp.actualHalfTime();
    if (M_game_mode.type() == GameMode::BeforeKickOff && half > 0 && cycle > 0 &&
        cycle == half * static_cast<long>(sp.nrNormalHalfs())) {
        M_stamina.refreshCapacities();  // extra time: the server refills only the capacity
    }
    if (M_game_mode.type() != GameMode::KickOff_) {
        return;
    }
    if (!M_kicked_off && cycle == 0) {
        handleFirstKickOff();
    }
    // The kick-off that starts a normal half refreshes every player (not the one after a
    // goal, nor those of extra time).
    const bool starts_normal_half =
        cycle == 0 || (half > 0 && cycle % half == 0 && cycle / half < sp.nrNormalHalfs());
    if (starts_normal_half) {
        for (int unum = 1; unum <= MAX_PLAYER; ++unum) {
            resetPlayerState(unum);
            if (M_audio_memory) {
                M_audio_memory->clearPlayer(unum);
            }
        }
        M_stamina.refreshAll();
    }
}

void GlobalWorldModel::handleFirstKickOff() {
    M_kicked_off = true;
    // Requests from before kick-off are settled by the server's typing at kick-off: a player
    // keeps the type it was changed to, and its notice tells the type of one that was not.
    M_pending.erase(std::remove_if(M_pending.begin(), M_pending.end(),
                                   [](const PendingChange& c) { return !c.counted; }),
                    M_pending.end());
    const ServerParam& sp = ServerParam::i();
    const PlayerParam& pp = PlayerParam::i();
    M_used.assign(std::max(pp.playerTypes(), 0), 0);
    // The sum in long: the server's counts of halves may be as large as an int.
    if (pp.allowMultDefaultType() ||
        static_cast<long>(sp.nrNormalHalfs()) + sp.nrExtraHalfs() <= 0) {
        return;  // the server types nobody then, and keeps its tallies
    }
    // The server has typed every player and counts each type as used.
    for (OurPlayerState& s : M_our_state) {
        s.typed = true;
        if (s.type >= 0 && s.type < static_cast<int>(M_used.size())) {
            ++M_used[s.type];
        }
    }
}

// A player refreshed by the server: what it said until now is stale (older than
// reset_time), and so are the stamina reports counted.
void GlobalWorldModel::resetPlayerState(int unum) {
    OurPlayerState& s = M_our_state[unum - 1];
    s.last_stamina_report = GameTime(-1, 0);
    s.low_stamina_reports = 0;
    s.reset_time = M_time;
    M_our_players[unum - 1].setReportedState(false, ServerParam::i().staminaMax(),
                                             ServerParam::i().recoverInit());
}

void GlobalWorldModel::applyOurChange(int unum, int type, bool count) {
    OurPlayerState& s = M_our_state[unum - 1];
    s.type = type;
    s.typed = true;
    M_our_players[unum - 1].setType(type);
    if (count) {
        ++M_our_substitute_count;
        if (type >= 0 && type < static_cast<int>(M_used.size())) {
            ++M_used[type];
        }
    }
    resetPlayerState(unum);
    M_stamina.refreshPlayer(0, unum, type);
}

void GlobalWorldModel::updateOurPlayerType(int unum, int type) {
    if (!validUnum(unum) || type < 0) {
        return;
    }
    for (auto it = M_pending.begin(); it != M_pending.end(); ++it) {
        if (it->change.unum == unum && it->change.type == type) {
            // Applied when it was asked for, as far as the model goes; but the server applied
            // it only now, when the request (maybe sent again) reached it: what the player
            // said until now was said before.
            M_pending.erase(it);
            M_our_state[unum - 1].reset_time = M_time;
            return;
        }
    }
    OurPlayerState& s = M_our_state[unum - 1];
    if (s.typed && s.type == type) {
        return;  // the reply after the notice, or a copy
    }
    if (M_seen_view && M_kicked_off && M_time.cycle() > 0) {
        // After the first kick-off only our own requests change our types.
        dlog.addText(Logger::WORLD, "world: ignored an unrequested change of player %d to %d", unum,
                     type);
        return;
    }
    // Before kick-off (the server's typing at kick-off), or the state told at connection.
    applyOurChange(unum, type, false);
}

void GlobalWorldModel::updateTheirPlayerType(int unum) {
    if (!validUnum(unum)) {
        return;
    }
    M_analyzer.handleTypeChanged(unum, M_time);
    M_stamina.refreshPlayer(1, unum, Hetero_Unknown);
    M_their_players[unum - 1].setType(theirPlayerTypeId(unum));
    if (M_seen_view && M_time.cycle() > 0) {
        ++M_their_substitute_count;
    }
}

void GlobalWorldModel::updateGoalie(SideID side, int unum) {
    if (!validUnum(unum)) {
        return;
    }
    (side == M_our_side ? M_our_players : M_their_players)[unum - 1].setGoalie(true);
}

void GlobalWorldModel::notePlayerTypeRequest(int unum, int type) {
    PendingChange c;
    c.change = TypeChange{unum, type};
    c.cycle = M_time.cycle();
    if (!validUnum(unum) || type < 0) {
        // The server will refuse it; keep its place among the unanswered requests.
        c.change.unum = 0;
        M_pending.push_back(c);
        return;
    }
    c.old_state = M_our_state[unum - 1];
    c.counted = M_time.cycle() > 0;
    M_pending.push_back(c);
    applyOurChange(unum, type, c.counted);
}

void GlobalWorldModel::notePlayerTypeRefused(std::string_view reason, std::string_view reply) {
    for (PendingChange& c : M_pending) {
        if (c.refusal.empty()) {
            c.refusal = std::string(reason);
            c.reply = std::string(reply);
            c.mode_changes = M_mode_changes;
            return;
        }
    }
}

std::vector<GlobalWorldModel::Refusal> GlobalWorldModel::takeRefusedRequests() {
    std::vector<Refusal> out;
    out.swap(M_refused);
    return out;
}

// A copy sent after kick-off of a change that was applied is refused (the type is used, or
// that change took the last substitution), and nothing else refuses it so, since the type
// was free when asked for and only our own requests use our tallies.
bool GlobalWorldModel::refusalConfirms(const PendingChange& c) const {
    return c.attempts > 1 && c.counted &&
           (c.refusal == "no_left_of_that_type" ||
            (c.refusal == "no_subs_left" && M_our_substitute_count == PlayerParam::i().subsMax()));
}

// The refusals taken for requests whose notice or reply did not come after all.
void GlobalWorldModel::settleRefusals() {
    for (auto it = M_pending.begin(); it != M_pending.end();) {
        if (it->refusal.empty()) {
            ++it;
            continue;
        }
        const PendingChange c = *it;
        it = M_pending.erase(it);
        if (refusalConfirms(c)) {
            if (validUnum(c.change.unum)) {
                M_our_state[c.change.unum - 1].reset_time = M_time;
            }
            continue;
        }
        if (c.change.unum != 0) {
            undoChange(c);
        }
        learnFromRefusal(c);
        M_refused.push_back(Refusal{c.change, c.reply});
    }
}

void GlobalWorldModel::undoChange(const PendingChange& c) {
    const int unum = c.change.unum;
    M_our_state[unum - 1] = c.old_state;
    GlobalPlayerObject& p = M_our_players[unum - 1];
    p.setType(c.old_state.type);
    // The player was taken as refreshed when the change was asked for: it was not.
    M_stamina.forgetPlayer(0, unum);
    if (c.counted) {
        --M_our_substitute_count;
        if (c.change.type < static_cast<int>(M_used.size())) {
            --M_used[c.change.type];
        }
    }
    // What the player said since the request counts again.
    if (M_audio_memory) {
        refreshTeammate(p, M_our_state[unum - 1]);
    }
}

// The refusals whose reason shows a belief of ours wrong (the others follow from rules the
// coach already applies, or from requests it never makes).
void GlobalWorldModel::learnFromRefusal(const PendingChange& c) {
    const PlayerParam& pp = PlayerParam::i();
    const std::string_view reason = c.refusal;
    const int type = c.change.type;
    const bool known_type = type >= 0 && type < OpponentTypeAnalyzer::kMaxTypes;
    if (reason == "cannot_sub_while_playon") {
        // Play went on when the server read the request; a referee message that came
        // after the refusal (the next stoppage) is newer news.
        if (c.mode_changes == M_mode_changes) {
            notePlayOn();
        }
    } else if (reason == "no_subs_left") {
        M_our_substitute_count = std::max(M_our_substitute_count, pp.subsMax());
    } else if (reason == "cannot_sub_while_penalty_shootouts") {
        M_changes_over = true;
    } else if (reason == "no_left_of_that_type" && known_type) {
        // A notice of the server's typing at kick-off was lost: the type is used up.
        if (static_cast<int>(M_used.size()) <= type) {
            M_used.resize(static_cast<std::size_t>(type) + 1, 0);
        }
        M_used[type] = std::max({M_used[type], pp.ptMax(), 1});
    } else if ((reason == "max_of_that_type_on_field" || reason == "out_of_range_player_type") &&
               known_type) {
        // Another of our players has it (its notice was lost), or the server has no such type.
        if (static_cast<int>(M_blocked.size()) <= type) {
            M_blocked.resize(static_cast<std::size_t>(type) + 1, false);
        }
        M_blocked[type] = true;
    }
}

bool GlobalWorldModel::isBlocked(int type) const {
    return type >= 0 && type < static_cast<int>(M_blocked.size()) && M_blocked[type];
}

// Whether the server takes a change now, as far as the play mode goes.
bool GlobalWorldModel::isChangeAcceptedNow() const {
    if (M_time.cycle() == 0) {
        return true;
    }
    if (!M_mode_known) {
        return M_stoppage_seen;
    }
    return M_game_mode.type() != GameMode::PlayOn && !M_game_mode.isPenaltyKickMode();
}

// A request whose answer was lost may have been applied; sent again, it must change nothing
// then. Before kick-off the server takes a change to the type the player already has (rule
// 7 spares the player itself) and counts nothing. After kick-off, with pt_max 1 and a type
// that is not exempt, it refuses it (no_left_of_that_type: the type has been used), and
// that refusal tells that the first one was applied. With a larger pt_max, or the default
// type when it may be given many times, a copy would cost another substitution: such a
// request is not sent again, and is taken as applied.
bool GlobalWorldModel::isHarmlessToResend(const PendingChange& c) const {
    if (!c.counted) {
        return !M_kicked_off && M_time.cycle() == 0;
    }
    return PlayerParam::i().ptMax() == 1 && !isExempt(c.change.type);
}

std::vector<GlobalWorldModel::TypeChange> GlobalWorldModel::takeRequestsToResend() {
    std::vector<TypeChange> out;
    if (!isChangeAcceptedNow() || M_changes_over) {
        return out;
    }
    for (PendingChange& c : M_pending) {
        if (c.change.unum != 0 && c.refusal.empty() && c.views >= kViewsToAnswer &&
            c.attempts < kMaxAttempts && isHarmlessToResend(c)) {
            c.views = 0;
            ++c.attempts;
            out.push_back(c.change);
        }
    }
    return out;
}

void GlobalWorldModel::notePlayOn() {
    if (M_mode_known && M_game_mode.type() == GameMode::PlayOn) {
        return;
    }
    // When play started is unknown, and with it the windows for freeform messages.
    M_game_mode.update("play_on");
    M_play_on_start_known = false;
    setModeKnown(M_time.cycle());
}

void GlobalWorldModel::noteTileAccepted() {
    if (!M_mode_known) {
        M_game_mode.update("before_kick_off");
        setModeKnown(M_time.cycle());
    }
}

void GlobalWorldModel::noteTileRefused() {
    if (M_mode_known && M_game_mode.type() == GameMode::BeforeKickOff) {
        setModeUnknown();
    }
    M_tile_probe_refused = true;
}

void GlobalWorldModel::noteFreeformAccepted() {
    ++M_freeform_send_count;
}

void GlobalWorldModel::noteFreeformQuotaSpent() {
    const int max = ServerParam::i().sayCoachCountMax();
    if (max >= 0) {
        M_freeform_send_count =
            std::max(M_freeform_send_count, freeformQuota(max, M_freeform_extensions));
    }
}

bool GlobalWorldModel::isExempt(int type) const {
    return type == Hetero_Default && PlayerParam::i().allowMultDefaultType();
}

int GlobalWorldModel::onFieldCount(int type) const {
    int n = 0;
    for (const OurPlayerState& s : M_our_state) {
        n += (s.typed && s.type == type) ? 1 : 0;
    }
    return n;
}

std::vector<int> GlobalWorldModel::availablePlayerTypeId() const {
    const PlayerParam& pp = PlayerParam::i();
    const ServerParam& sp = ServerParam::i();
    std::vector<int> ids;
    // From the end of normal and extra time on (the penalty shoot-out, or time over when no
    // shoot-out follows) the server refuses every change.
    const long all_time = static_cast<long>(sp.actualHalfTime()) * sp.nrNormalHalfs() +
                          static_cast<long>(sp.actualExtraHalfTime()) * sp.nrExtraHalfs();
    if ((sp.halfTime() >= 0 && M_time.cycle() >= all_time && M_kicked_off) || M_changes_over) {
        return ids;
    }
    if (M_time.cycle() > 0 && !M_mode_known && !M_stoppage_seen) {
        return ids;  // play may be going on
    }
    // The default type exists on every server, whatever player_types says.
    for (int type = 0; type < std::max(pp.playerTypes(), 1); ++type) {
        if (isBlocked(type)) {
            continue;
        }
        if (isExempt(type)) {
            ids.push_back(type);
            continue;
        }
        const int used = type < static_cast<int>(M_used.size()) ? M_used[type] : 0;
        if (M_kicked_off && used >= 1 && used >= pp.ptMax()) {
            continue;
        }
        if (onFieldCount(type) >= pp.ptMax()) {
            continue;
        }
        ids.push_back(type);
    }
    return ids;
}

bool GlobalWorldModel::canSendFreeform() const {
    const ServerParam& sp = ServerParam::i();
    const int max = sp.sayCoachCountMax();
    if (max >= 0 && M_freeform_send_count >= freeformQuota(max, M_freeform_extensions)) {
        return false;
    }
    if (!M_mode_known) {
        return M_time.cycle() == 0 || M_stoppage_seen;
    }
    if (M_game_mode.type() != GameMode::PlayOn) {
        return true;
    }
    if (!M_play_on_start_known) {
        return false;
    }
    const long d = cyclesBetween(M_last_play_on_start, M_time.cycle());
    const long wait = sp.freeformWaitPeriod();
    if (d <= wait) {
        return false;
    }
    return wait <= 0 || d % wait < sp.freeformSendPeriod();
}

bool GlobalWorldModel::canSendTeamGraphic() const {
    return M_mode_known && M_game_mode.type() == GameMode::BeforeKickOff;
}

bool GlobalWorldModel::canProbeTeamGraphic() const {
    return !M_mode_known && !M_tile_probe_refused && (M_time.cycle() == 0 || M_time.stopped() > 0);
}

void GlobalWorldModel::updatePlayerStates() {
    if (!M_audio_memory) {
        return;
    }
    for (int i = 0; i < MAX_PLAYER; ++i) {
        refreshTeammate(M_our_players[i], M_our_state[i]);
    }
}

// Whether a change of our player `unum` has been asked for and not answered yet.
bool GlobalWorldModel::isChangePending(int unum) const {
    return std::any_of(M_pending.begin(), M_pending.end(),
                       [unum](const PendingChange& c) { return c.change.unum == unum; });
}

void GlobalWorldModel::refreshTeammate(GlobalPlayerObject& p, OurPlayerState& s) {
    const ServerParam& sp = ServerParam::i();
    const int unum = p.unum();
    // Taken as refreshed from the request on; until the server answers, what the player says
    // may be from before the server applied it (the request or its answer lost on the way,
    // the request sent again), and would make a player being substituted look tired again.
    if (isChangePending(unum)) {
        return;
    }
    // What was said before the player was refreshed (or in the same view) is stale.
    const auto fresh = [&s](const GameTime& t) { return s.reset_time < t; };

    double stamina = sp.staminaMax();
    bool reported = false;
    if (const auto* report = M_audio_memory->latestStamina(unum); report && fresh(report->time)) {
        reported = true;
        stamina = report->value * sp.staminaMax();
        if (report->time != s.last_stamina_report) {
            s.last_stamina_report = report->time;
            // That cycle ended at or below the threshold: the server lowered the recovery.
            if (stamina <= sp.recoverDecThrValue()) {
                ++s.low_stamina_reports;
            }
        }
    }
    double recovery =
        std::max(sp.recoverMin(), sp.recoverInit() - s.low_stamina_reports * sp.recoverDec());
    bool recovery_said = false;
    if (const auto* report = M_audio_memory->latestRecovery(unum); report && fresh(report->time)) {
        reported = true;
        recovery_said = true;
        recovery = report->value;
    }
    p.setReportedState(reported, stamina, recovery, recovery_said);
}

}  // namespace rcsc
