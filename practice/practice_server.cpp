/*
 * Plays the server's side of the coach protocol around a simulated match without touching a
 * socket: receive() takes datagrams in and takeOutgoing() hands them out. Messages queue in
 * M_pending in the order they arise; faults on them and their record lines are applied when the
 * queue is taken. runCycle() advances the match, and drainEvents() turns its events into messages,
 * so it has to follow each step that may raise some, or notices would come out of order. The
 * coach's link goes from None to Connected to Gone and never back, and toCoach() queues nothing
 * unless it is Connected.
 */
#include "practice/practice_server.h"

#include "practice/freeform_say.h"
#include "practice/init_request.h"
#include "practice/number_format.h"
#include "practice/server_messages.h"
#include "practice/tile_check.h"

#include <rcsc/protocol/sexp_reader.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace practice {

using rcsc::GameMode;
using rcsc::LEFT;
using rcsc::RIGHT;
using rcsc::SideID;

namespace {

// receive() cuts a longer datagram to this many bytes before it looks for the terminating NUL, so
// a NUL beyond the limit does not count.
constexpr std::size_t kServerBuffer = 8192;

// The characters a command name can consist of. handleCommand() ends the name at the first other
// one, so "(eye on)" gives "eye".
bool isCommandChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.' || c == '+' || c == '*' || c == '/' || c == '?' || c == '<' || c == '>' ||
           c == '_';
}

ParamTable serverParamsFor(const PracticeConfig& c) {
    ParamTable t = makeServerParams();
    t.setInt("auto_mode", 1);
    t.setInt("synch_mode", c.synch ? 1 : 0);
    t.setReal("half_time", c.half_time);
    t.setReal("extra_half_time", c.extra_half_time);
    t.setInt("nr_normal_halfs", c.nr_normal_halfs);
    t.setInt("nr_extra_halfs", c.nr_extra_halfs);
    t.setInt("penalty_shoot_outs", 0);
    t.setInt("kick_off_wait", c.kick_off_wait);
    t.setInt("game_over_wait", c.game_over_wait);
    t.setInt("connect_wait", c.connect_wait);
    t.setInt("drop_ball_time", c.drop_ball_time);
    t.setInt("say_coach_cnt_max", c.say_coach_cnt_max);
    // With port 0 in the configuration this is just a placeholder until setInitPort() stores the
    // real port.
    t.setInt("olcoach_port", c.port);
    return t;
}

ParamTable playerParamsFor(const PracticeConfig& c) {
    ParamTable t = makePlayerParams();
    t.setInt("subs_max", c.subs_max);
    t.setInt("pt_max", c.pt_max);
    t.setInt("allow_mult_default_type", c.allow_mult_default_type ? 1 : 0);
    t.setInt("player_types", c.player_types);
    t.setInt("random_seed", static_cast<long>(c.seed));
    return t;
}

// Whether `pattern` matches `text` at `at`: '#' stands for an integer, every other
// character for itself.
bool matchesAt(std::string_view text, std::size_t at, std::string_view pattern) {
    // A match may end before the text does, so the pattern is a prefix test from `at`.
    // "(change_player_type # #)" matches "(change_player_type 7 12)": the first '#' takes "7", the
    // second "12".
    for (const char p : pattern) {
        if (p != '#') {
            if (at >= text.size() || text[at] != p) {
                return false;
            }
            ++at;
            continue;
        }
        // One minus sign may precede the digits. The digits are then taken greedily with no way
        // back, so "#5" does not match "15": '#' has already eaten the 5.
        at += at < text.size() && text[at] == '-' ? 1 : 0;
        const std::size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        // No digit was read, so a lone '-' does not pass for an integer.
        if (at == digits) {
            return false;
        }
    }
    return true;
}

// The loop includes the position just past the end, which lets an empty pattern match even an
// empty text.
bool containsPattern(std::string_view text, std::string_view pattern) {
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (matchesAt(text, at, pattern)) {
            return true;
        }
    }
    return false;
}

const char* sideLetter(SideID side) {
    return side == RIGHT ? "r" : "l";
}

}  // namespace

PracticeServer::PracticeServer(const PracticeConfig& config, std::ostream* record)
    : M_config(config),
      M_record(record),
      M_server_params(serverParamsFor(config)),
      M_player_params(playerParamsFor(config)),
      M_types(std::make_unique<PlayerTypeTable>(M_server_params, M_player_params, config.seed)),
      M_opponent_coach(config.seed),
      M_faults(config.drop, config.duplicate, config.reorder, config.garble, config.seed),
      M_faults_armed(config.fault_init),
      M_named_faults(config.named_faults),
      M_races_left(config.race) {
    // The settings carry just names, seed and the say switch. Durations and substitution limits
    // are passed to the match in the two parameter tables, which therefore have to be filled
    // first.
    MatchSettings settings;
    settings.team_l = config.team_l;
    settings.team_r = config.team_r;
    settings.seed = config.seed;
    settings.players_say = config.players_say;
    M_match = std::make_unique<Match>(settings, M_server_params, M_player_params, *M_types);
    M_record.line(-2, "\"event\":\"start\",\"seed\":" + std::to_string(config.seed) +
                          ",\"team_l\":" + MatchRecord::quote(config.team_l) +
                          ",\"team_r\":" + MatchRecord::quote(config.team_r) +
                          ",\"synch\":" + (config.synch ? "true" : "false") +
                          ",\"half_time\":" + MatchRecord::number(config.half_time));
}

PracticeServer::~PracticeServer() = default;

// The table is turned into text in sendInitBurst(), so this has to be called before the coach
// connects if the coach is to be told the right port.
void PracticeServer::setInitPort(int port) {
    M_server_params.setInt("olcoach_port", port);
}

// Draining at once works without a coach too: toCoach() drops the messages, but the record lines
// are written and the order of the CLang declarations is kept for a later init burst.
void PracticeServer::connectPlayers() {
    M_match->connectPlayers();
    drainEvents();
}

void PracticeServer::connectTeam(SideID side) {
    M_match->connectTeam(side);
    drainEvents();
}

// The version used to format lines, which a forced version overrides. The protocol checks in
// receive() use M_version instead, the one the coach itself asked for.
int PracticeServer::lineVersion() const {
    return M_config.force_version > 0 ? M_config.force_version : M_version;
}

void PracticeServer::toCoach(std::string text) {
    if (M_link != CoachLink::Connected) {
        return;
    }
    Pending p;
    p.datagram.socket = ServerSocket::Coach;
    p.datagram.to = M_coach;
    p.datagram.text = std::move(text);
    // Whether random faults may touch a message is settled when it is queued, not when it is sent.
    // That keeps the init burst exempt although M_faults_armed is already true by the time the
    // burst is taken.
    p.faultable = M_faults_armed;
    p.note = nullptr;
    M_pending.push_back(std::move(p));
}

// Needs no connected coach, since it answers clients that are being refused, and so it takes the
// address from the caller. Random faults leave these replies alone, but a named fault can still
// pick one.
void PracticeServer::toInitPort(const Endpoint& to, std::string text) {
    Pending p;
    p.datagram.socket = ServerSocket::Init;
    p.datagram.to = to;
    p.datagram.text = std::move(text);
    p.faultable = false;
    p.note = nullptr;
    M_pending.push_back(std::move(p));
}

// Walks the queue in order and collects neighbouring faultable messages into a batch, so that
// M_faults sees a run of them together and has something to reorder. A message outside the random
// faults closes the batch first and thereby keeps its place behind it.
std::vector<OutDatagram> PracticeServer::takeOutgoing() {
    std::vector<std::string> batch;
    auto flushBatch = [&]() {
        if (batch.empty()) {
            return;
        }
        for (FaultedDatagram& d : M_faults.apply(batch)) {
            // Each result is recorded, including those that are not sent, so the record also shows
            // what was lost.
            M_record.datagram(M_match->time(), true, d.text, d.fault, d.original);
            if (d.sent) {
                M_outgoing.push_back(OutDatagram{ServerSocket::Coach, M_coach, std::move(d.text)});
            }
        }
        batch.clear();
    };
    for (Pending& p : M_pending) {
        // Named faults are tried before the random ones, so a datagram one of them takes never
        // enters a batch. Foreign datagrams are exempt, as they are not the server's own words.
        if (p.datagram.socket != ServerSocket::Foreign && applyNamedFault(p)) {
            flushBatch();
            continue;
        }
        if (p.faultable && M_faults.active()) {
            batch.push_back(std::move(p.datagram.text));
            continue;
        }
        flushBatch();
        M_record.datagram(M_match->time(), true, p.datagram.text, p.note);
        M_outgoing.push_back(std::move(p.datagram));
    }
    flushBatch();
    M_pending.clear();
    // finish() leaves the end line to this point when datagrams were still queued, so that it
    // follows their record lines. Later calls do nothing more, because writeEnd() writes once.
    if (M_finished) {
        writeEnd();
    }
    std::vector<OutDatagram> out;
    out.swap(M_outgoing);
    return out;
}

// Each named fault strikes once and is then removed; among several that fit, the first in the list
// goes first. Two faults that both lose "(think)" therefore lose the first two of them from their
// cycles on. The cycle is compared with the match time at the moment of this call, not when the
// message was queued.
std::optional<NamedFault::Kind> PracticeServer::takeNamedFault(bool command,
                                                               std::string_view text) {
    for (auto it = M_named_faults.begin(); it != M_named_faults.end(); ++it) {
        if (it->command == command && M_match->time() >= it->from_cycle &&
            containsPattern(text, it->text)) {
            // The kind is copied out first because erase() invalidates the iterator.
            const NamedFault::Kind kind = it->kind;
            M_named_faults.erase(it);
            return kind;
        }
    }
    return std::nullopt;
}

// A datagram to the coach that a named fault picks: lost, or sent cut in half. True when the
// fault took it (sent or not, it is recorded).
bool PracticeServer::applyNamedFault(const Pending& p) {
    const auto kind = takeNamedFault(false, p.datagram.text);
    if (!kind) {
        return false;
    }
    if (*kind == NamedFault::Kind::Lose) {
        M_record.datagram(M_match->time(), true, p.datagram.text, "drop");
        return true;
    }
    OutDatagram cut = p.datagram;
    // The half is rounded down: "(think)" has 7 characters and goes out as "(th". The full text is
    // recorded next to it as the original.
    cut.text.resize(cut.text.size() / 2);
    M_record.datagram(M_match->time(), true, cut.text, "garble", p.datagram.text);
    M_outgoing.push_back(std::move(cut));
    return true;
}

void PracticeServer::receive(ServerSocket socket, const Endpoint& from, std::string_view bytes) {
    if (bytes.size() > kServerBuffer) {
        bytes = bytes.substr(0, kServerBuffer);
    }
    // This has to look at the raw bytes, before the text is cut at its first NUL.
    const bool nul_terminated = !bytes.empty() && bytes.back() == '\0';
    // Without a NUL, find() returns npos and substr() keeps the whole datagram.
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (socket == ServerSocket::Foreign) {
        return;  // nobody talks to that socket
    }
    const auto fault = takeNamedFault(true, text);
    // Declared out here because `text` becomes a view of it and is used until the end of the
    // function.
    std::string damaged;
    if (fault == NamedFault::Kind::Lose) {
        M_record.datagram(M_match->time(), false, text, "drop");
        return;
    }
    if (fault) {
        damaged = std::string(text.substr(0, text.size() / 2));
        M_record.datagram(M_match->time(), false, damaged, "garble", text);
        text = damaged;
    } else {
        M_record.datagram(M_match->time(), false, text);
    }

    if (socket == ServerSocket::Init) {
        // The connected coach is recognised on the init port by its address. Below version 8 its
        // commands are accepted there; from version 8 on it is sent an error and the command is
        // not run. Other senders are treated as asking for an init.
        if (M_link == CoachLink::Connected && from == M_coach) {
            if (M_version >= 8) {
                toCoach("(error only_init_allowed_on_init_port)");
            } else {
                handleCommand(text);
            }
            return;
        }
        handleInit(from, text);
        return;
    }
    // Commands before an init or after a bye are recorded above but have no effect and get no
    // answer.
    if (M_link != CoachLink::Connected) {
        return;
    }
    // This is just a warning: the command still runs. The flag describes the datagram as it
    // arrived, so cutting it with a named fault does not raise the warning.
    if (!nul_terminated && M_version >= 8) {
        toCoach("(warning message_not_null_terminated)");
    }
    handleCommand(text);
}

// The checks run in a fixed order and the first that fails decides the one reply. An init before
// coach_late gets silence instead of an error, as if no server were listening yet.
void PracticeServer::handleInit(const Endpoint& from, std::string_view text) {
    if (M_match->time() < M_config.coach_late) {
        return;  // the coach's process has not started yet
    }
    const InitRequest req = parseInitRequest(text);
    switch (req.result) {
        case InitRequest::Result::IllegalCommandForm:
            toInitPort(from, "(error illegal_command_form)");
            return;
        case InitRequest::Result::IllegalCoachName:
            toInitPort(from, "(error illegal_coachname_or_too_long_coachname)");
            return;
        case InitRequest::Result::IllegalClientVersion:
            toInitPort(from, "(error illegal_client_version)");
            return;
        case InitRequest::Result::Ok:
            break;
    }
    // A team name counts only once that team's players are connected, so an early init gets
    // no_such_team and the coach has to try again.
    const bool ours = M_match->teamConnected(LEFT) && req.team == M_config.team_l;
    const bool theirs = M_match->teamConnected(RIGHT) && req.team == M_config.team_r;
    if (!ours && !theirs) {
        toInitPort(from, "(error no_such_team)");
        return;
    }
    if (theirs || M_link == CoachLink::Connected) {
        // The sparring team's coach is always there.
        toInitPort(from, "(error already_have_coach)");
        return;
    }
    // A coach that said bye or became unreachable cannot come back: one connection is all a match
    // allows.
    if (M_link == CoachLink::Gone) {
        toInitPort(from, "(error connection_failed)");
        return;
    }
    // The limit is checked on the fractional version and the fraction is dropped afterwards, so
    // 19.5 passes and becomes 19.
    if (req.version >= 20.0) {
        toInitPort(from, "(error illegal_client_version)");
        return;
    }
    connectCoach(from, static_cast<int>(req.version));
}

// Link, address and version have to be set before the burst: toCoach() drops messages while the
// link is not Connected, and lineVersion() reads M_version. Views stay off until the coach sends
// "(eye on)".
void PracticeServer::connectCoach(const Endpoint& from, int version) {
    M_link = CoachLink::Connected;
    M_coach = from;
    M_version = version;
    M_eye_on = false;
    M_record.line(M_match->time(), "\"event\":\"coach\",\"what\":\"connected\",\"version\":" +
                                       std::to_string(version));
    M_news.push_back("coach connected from port " + std::to_string(from.port) + ", version " +
                     std::to_string(version));
    sendInitBurst(version < 6);
}

void PracticeServer::sendInitBurst(bool version5) {
    // Parameters and types are written for version 13 at least, even to an older coach: a line
    // version of 8 gives 13, while 16 stays 16.
    const int v = std::max(13, lineVersion());
    toCoach(version5 ? "(init ok)" : "(init l ok)");
    toCoach(M_server_params.message(v));
    toCoach(M_player_params.message(v));
    for (int id = 0; id < M_types->size(); ++id) {
        toCoach(PlayerTypeTable::message(M_types->get(id), v));
    }
    // Repeats the type assignments made before the coach came. Players still of type 0 are left
    // out, and for the right side just the number is told, which hides the opponent's type as the
    // later notices do.
    for (SideID side : {LEFT, RIGHT}) {
        for (int unum = 1; unum <= 11; ++unum) {
            const int type = M_match->player(side, unum).type;
            if (type == 0) {
                continue;
            }
            toCoach(side == LEFT ? "(change_player_type " + std::to_string(unum) + " " +
                                       std::to_string(type) + ")"
                                 : "(change_player_type " + std::to_string(unum) + ")");
        }
    }
    // Replays the CLang declarations in the order in which the match raised them, since those made
    // before the connection never reached this coach.
    for (const auto& [side, unum] : M_clang_order) {
        toCoach(clangMessage(*M_match, side, unum));
    }
    // Comes after the burst so that, unless fault_init armed the faults from the start, the burst
    // goes out without random faults and later messages do not.
    M_faults_armed = true;
}

void PracticeServer::handleCommand(std::string_view text) {
    // The length test has to come first, as it guards the reads of text[0] and text[1].
    if (text.size() < 2 || text[0] != '(' || !isCommandChar(text[1])) {
        toCoach("(error illegal_command_form)");
        return;
    }
    std::size_t end = 1;
    while (end < text.size() && isCommandChar(text[end])) {
        ++end;
    }
    const std::string_view name = text.substr(1, end - 1);
    // The name was measured by hand above; the reader is now moved past the parenthesis and the
    // name so that the branches below can read arguments from it. The longer handlers receive the
    // whole text and parse it again.
    rcsc::SExpReader reader(text);
    reader.open();
    std::string_view ignored;
    reader.atom(ignored);

    if (name == "eye") {
        std::string_view arg;
        if (reader.atom(arg) && (arg == "on" || arg == "off")) {
            M_eye_on = (arg == "on");
            if (!M_eye_on) {
                // No view or "(think)" follows while the eye is off, so a "(done)" still being
                // waited for is given up.
                M_waiting_done = false;
            }
            toCoach(M_eye_on ? "(ok eye on)" : "(ok eye off)");
            M_record.line(M_match->time(), std::string("\"event\":\"coach\",\"what\":\"") +
                                               (M_eye_on ? "eye_on" : "eye_off") + "\"");
        } else {
            toCoach("(error illegal_command_form)");
        }
    } else if (name == "look") {
        toCoach(lookMessage(*M_match, lineVersion()));
    } else if (name == "team_names") {
        toCoach(teamNamesMessage(*M_match));
    } else if (name == "check_ball") {
        toCoach(checkBallMessage(*M_match));
    } else if (name == "change_player_type") {
        // The race has to come before the handler, so that the command already meets the changed
        // play mode and can be refused because of it.
        raceSetPlay();
        handleChangePlayerType(text);
    } else if (name == "say") {
        raceSetPlay();
        handleSay(text);
    } else if (name == "team_graphic") {
        handleTeamGraphic(text);
    } else if (name == "compression") {
        long level = 0;
        // Even an acceptable level gets just a warning, and no state changes.
        if (reader.integer(level) && level <= 9) {
            toCoach("(warning compression_unsupported)");
        } else {
            toCoach("(error illegal_command_form)");
        }
    } else if (name == "done") {
        // Clearing the count means that only misses in an unbroken row can end the match in
        // noteMissedDone().
        M_waiting_done = false;
        M_missed_done = 0;
    } else if (name == "bye") {
        // There is no reply to a bye, as toCoach() drops messages from here on. Those already
        // queued still go out, because takeOutgoing() does not look at the link.
        M_link = CoachLink::Gone;
        M_eye_on = false;
        M_waiting_done = false;
        M_record.line(M_match->time(), "\"event\":\"coach\",\"what\":\"bye\"");
        M_news.push_back("the coach said bye");
    } else {
        toCoach("(error unknown_command)");
    }
}

// The race of a real server: a player's kick is applied the moment it arrives, so a set
// play can turn into play_on between the (think) the coach answers and its commands.
void PracticeServer::raceSetPlay() {
    // takeSetPlayNow() changes the match, so it is tried last, after the other conditions hold.
    // The count falls only when a set play was really taken: "--race 3@700" allows three of them
    // from cycle 700 on.
    if (M_races_left > 0 && M_match->kickedOff() && M_match->time() >= M_config.race_from &&
        M_match->takeSetPlayNow()) {
        --M_races_left;
        // Queues the notices of the changed play before the reply to the command that follows.
        drainEvents();
    }
}

void PracticeServer::handleChangePlayerType(std::string_view text) {
    rcsc::SExpReader reader(text);
    std::string_view name;
    std::string_view first;
    std::string_view second;
    int unum = 0;
    // The reads depend on their order and stop at the first failure. What passes has exactly two
    // arguments, the first an integer; the second is kept as text because it may be "goalie" or a
    // type number.
    if (!reader.open() || !reader.atom(name) || !reader.atom(first) || !reader.atom(second) ||
        !reader.close() || !rcsc::parseInt(first, unum)) {
        toCoach("(error illegal_command_form)");
        return;
    }
    if (second == "goalie") {
        switch (M_match->designateGoalie(LEFT, unum)) {
            case GoalieOutcome::PlayOn:
                toCoach("(warning cannot_change_goalie_while_playon)");
                return;
            case GoalieOutcome::PenaltyTaken:
                toCoach("(warning cannot_change_goalie_while_penalty_taken)");
                return;
            case GoalieOutcome::AlreadyExists:
                toCoach("(error goalie_already_exists)");
                return;
            case GoalieOutcome::NoSuchPlayer:
                toCoach("(warning no_such_player)");
                return;
            case GoalieOutcome::Ok:
                // From line version 16 on the change is also announced as a notice, which goes out
                // before the reply.
                if (lineVersion() >= 16) {
                    toCoach("(change_player_type l " + std::to_string(unum) + " goalie)");
                }
                toCoach("(ok change_player_type " + std::to_string(unum) + " goalie)");
                return;
        }
        return;
    }
    int type = 0;
    if (!rcsc::parseInt(second, type)) {
        toCoach("(error illegal_command_form)");
        return;
    }
    // drainEvents() compares the event's `by` with this same "coach" to keep the coach's own
    // changes out of the list of types the server assigned.
    const ChangeOutcome outcome = M_match->changePlayerType(LEFT, unum, type, "coach");
    if (outcome != ChangeOutcome::Ok) {
        toCoach(refusalText(outcome));
        return;
    }
    // Accepted changes only, for the summary. A change at time 0 is marked as made before
    // kick-off, a later one as a substitution.
    M_coach_changes.push_back(TypeRecord{M_match->time(), unum, type, M_match->time() > 0});
    drainEvents();  // the notice goes out before the reply
    toCoach("(ok change_player_type " + std::to_string(unum) + " " + std::to_string(type) + ")");
}

void PracticeServer::handleSay(std::string_view text) {
    std::string message;
    // A negative parameter is raised to 0 first, since casting it to size_t would turn it into a
    // huge limit.
    const auto max_length =
        static_cast<std::size_t>(std::max(0L, M_server_params.integer("say_coach_msg_size")));
    if (!parseFreeformSay(text, max_length, message)) {
        toCoach("(error could_not_parse_say)");
        return;
    }
    switch (M_match->sayFreeform(message)) {
        case FreeformOutcome::NotNow:
            toCoach("(error cannot_say_freeform_while_playon)");
            return;
        case FreeformOutcome::TooMany:
            toCoach("(error said_too_many_freeform_messages)");
            return;
        case FreeformOutcome::Ok:
            break;
    }
    // Records when the message was accepted; its delivery gets a line of its own when the match
    // reports it to drainEvents(). Refused messages reach neither this line nor the report parser
    // below.
    M_record.line(M_match->time(),
                  "\"event\":\"freeform_said\",\"text\":" + MatchRecord::quote(message));
    noteReportedTypes(message);
    toCoach("(ok say)");
}

void PracticeServer::noteReportedTypes(const std::string& text) {
    // Our coach's report of the opponents' types: "(player_types (1 T1)(2 T2)...(11 T11))".
    const std::string head = "(player_types";
    const std::size_t start = text.find(head);
    if (start == std::string::npos) {
        return;
    }
    // -1 marks a player the report does not mention. The true types are copied now, because the
    // opponent may change them later and the report should be judged by what held when it was
    // made.
    Report report{M_match->time(), std::vector<int>(11, -1), std::vector<int>(11, 0)};
    for (int u = 1; u <= 11; ++u) {
        report.truth[static_cast<std::size_t>(u - 1)] = M_match->player(RIGHT, u).type;
    }
    std::size_t pos = start + head.size();
    bool any = false;
    while (pos < text.size()) {
        // Takes one parenthesised pair per round. "(player_types (1 3)(2 0))" sets types[0] to 3
        // and types[1] to 0, and the other nine stay -1. A pair that is not two integers, or whose
        // number is outside 1 to 11, is skipped; if a player appears twice, the later pair wins.
        const std::size_t open = text.find('(', pos);
        if (open == std::string::npos) {
            break;
        }
        const std::size_t close = text.find(')', open);
        if (close == std::string::npos) {
            break;
        }
        std::istringstream pair(text.substr(open + 1, close - open - 1));
        int unum = 0;
        int type = 0;
        if (pair >> unum >> type && unum >= 1 && unum <= 11) {
            report.types[static_cast<std::size_t>(unum - 1)] = type;
            any = true;
        }
        pos = close + 1;
    }
    // A report without one readable pair is not kept, so it cannot replace an earlier one as the
    // last report in the summary.
    if (any) {
        M_reports.push_back(std::move(report));
    }
}

void PracticeServer::handleTeamGraphic(std::string_view text) {
    if (M_match->mode() != GameMode::BeforeKickOff) {
        toCoach("(warning only_before_kick_off)");
        return;
    }
    const TileCheck check = checkTeamGraphic(text);
    if (check.result == TileCheck::Result::IllegalForm) {
        toCoach("(error illegal_command_form)");
        return;
    }
    // A bad location is just a warning and the checks go on, so the same tile may also get an
    // error or still be accepted.
    if (check.bad_location) {
        toCoach("(warning invalid_tile_location)");
    }
    switch (check.result) {
        case TileCheck::Result::InvalidXpm:
            toCoach("(error invalid_xpm_data)");
            return;
        case TileCheck::Result::InvalidTileSize:
            toCoach("(warning invalid_tile_size)");
            return;
        default:
            break;
    }
    // M_tiles holds each position once, which makes its size the number of distinct tiles. A tile
    // sent again is still recorded and confirmed.
    const bool known = std::any_of(M_tiles.begin(), M_tiles.end(),
                                   [&](const Tile& t) { return t.x == check.x && t.y == check.y; });
    if (!known) {
        M_tiles.push_back(Tile{check.x, check.y});
    }
    std::string xpm = "[";
    // Builds a JSON array of strings, with a comma before each element but the first.
    for (std::size_t i = 0; i < check.xpm.size(); ++i) {
        xpm += (i == 0 ? "" : ",") + MatchRecord::quote(check.xpm[i]);
    }
    xpm += ']';
    M_record.line(M_match->time(), "\"event\":\"tile\",\"x\":" + std::to_string(check.x) +
                                       ",\"y\":" + std::to_string(check.y) + ",\"xpm\":" + xpm);
    toCoach("(ok team_graphic " + std::to_string(check.x) + " " + std::to_string(check.y) + ")");
}

void PracticeServer::drainEvents() {
    for (const MatchEvent& e : M_match->takeEvents()) {
        switch (e.kind) {
            case MatchEvent::Kind::Referee:
                toCoach(refereeHear(e.time, e.text));
                // Just these events become news for the console. The score is read while draining,
                // so a line looks like "half_time at 3000 (1 - 0)".
                if (e.text.rfind("goal_", 0) == 0 || e.text.rfind("kick_off_", 0) == 0 ||
                    e.text.rfind("time_", 0) == 0 || e.text == "half_time") {
                    M_news.push_back(e.text + " at " + std::to_string(e.time) + " (" +
                                     std::to_string(M_match->score(LEFT)) + " - " +
                                     std::to_string(M_match->score(RIGHT)) + ")");
                }
                break;
            case MatchEvent::Kind::Say:
                toCoach(playerHear(*M_match, e.time, e.side, e.unum, e.text));
                break;
            case MatchEvent::Kind::TypeChanged:
                // The coach learns the new type of its own player, but for an opponent just that
                // something changed.
                toCoach(e.side == LEFT ? "(change_player_type " + std::to_string(e.unum) + " " +
                                             std::to_string(e.type) + ")"
                                       : "(change_player_type " + std::to_string(e.unum) + ")");
                if (e.side == LEFT && e.by != "coach") {
                    M_left_auto_types.push_back(TypeRecord{e.time, e.unum, e.type, false});
                }
                M_record.line(e.time,
                              std::string("\"event\":\"type_change\",\"side\":\"") +
                                  sideLetter(e.side) + "\",\"unum\":" + std::to_string(e.unum) +
                                  ",\"type\":" + std::to_string(e.type) + ",\"by\":\"" + e.by +
                                  "\",\"substitution\":" + (e.substitution ? "true" : "false"));
                break;
            case MatchEvent::Kind::ClangDeclared:
                // Remembered even when no coach is connected, so that sendInitBurst() can repeat
                // it.
                M_clang_order.emplace_back(e.side, e.unum);
                toCoach(clangMessage(*M_match, e.side, e.unum));
                break;
            case MatchEvent::Kind::FreeformDelivered:
                M_record.line(e.time,
                              "\"event\":\"freeform\",\"text\":" + MatchRecord::quote(e.text) +
                                  ",\"said\":" + std::to_string(e.said) +
                                  ",\"delivered\":" + std::to_string(e.time));
                break;
            case MatchEvent::Kind::PlayModeChanged:
                M_record.line(e.time,
                              "\"event\":\"playmode\",\"mode\":" + MatchRecord::quote(e.text));
                break;
        }
    }
}

// Leaves early without a record to save building the long line. Each side is an array of eleven
// entries in uniform-number order, each holding type, stamina, recovery and effort.
void PracticeServer::recordTruth() {
    if (!M_record.enabled()) {
        return;
    }
    std::string body = "\"truth\":{\"stopped\":" + std::to_string(M_match->stopped()) +
                       ",\"mode\":\"" + M_match->modeName() + "\",\"score\":[" +
                       std::to_string(M_match->score(LEFT)) + "," +
                       std::to_string(M_match->score(RIGHT)) + "]";
    for (SideID side : {LEFT, RIGHT}) {
        body += side == LEFT ? ",\"l\":[" : ",\"r\":[";
        for (int unum = 1; unum <= 11; ++unum) {
            const SimPlayer& p = M_match->player(side, unum);
            body += unum == 1 ? "[" : ",[";
            body += std::to_string(p.type) + "," + MatchRecord::number(p.stamina) + "," +
                    MatchRecord::number(p.recovery) + "," + MatchRecord::number(p.effort) + "]";
        }
        body += ']';
    }
    body += '}';
    M_record.line(M_match->time(), body);
}

void PracticeServer::sendForeign() {
    static const int kKinds = 4;
    // The count of foreign datagrams so far picks the kind in turn. With `foreign` at 50, cycles
    // 50, 100, 150 and 200 give n = 1, 2, 3 and 4: a type change, a tile confirmation, a time_up
    // and the mirrored view. The max() keeps the divisor from being zero.
    const long n = M_cycles / std::max(1, M_config.foreign);
    std::string text;
    switch (n % kKinds) {
        case 0:
            // A view of the same players, mirrored: plausible, and wrong everywhere.
            text = seeGlobalMessage(*M_match, lineVersion(), true);
            break;
        case 1:
            text = "(change_player_type 3 5)";
            break;
        case 2:
            text = "(ok team_graphic 0 0)";
            break;
        default:
            text = refereeHear(M_match->time(), "time_up");
            break;
    }
    // Queued directly, since toCoach() would mark it as coming from the coach's socket and might
    // let random faults touch it.
    Pending p;
    p.datagram.socket = ServerSocket::Foreign;
    p.datagram.to = M_coach;
    p.datagram.text = std::move(text);
    p.faultable = false;
    p.note = "foreign";
    M_pending.push_back(std::move(p));
}

void PracticeServer::runCycle() {
    // Counts calls of this function, not match time; the spacing of foreign datagrams depends on
    // it.
    ++M_cycles;
    if (!M_match->kickedOff() && !M_match->kickOffAllowed()) {
        // A coach that has connected and left again also releases the kick-off, since its link is
        // Gone and not None.
        bool allow =
            !M_config.wait_for_coach || M_config.coach_late > 0 || M_link != CoachLink::None;
        // Waiting cycles are counted only once the players are connected, which the order of the
        // conditions ensures. With connect_wait at 300, the 300th such cycle lets the match start.
        if (!allow && M_match->playersConnected() &&
            ++M_bko_cycles_waited >= M_config.connect_wait) {
            allow = true;  // the coach is late: the match starts without it, like auto_mode
        }
        M_match->allowKickOff(allow);
    }
    // The opponent's coach acts before play, so its changes hold for this cycle. Draining after
    // each stage queues the notices in the order they arose and ahead of the view sent below.
    M_opponent_coach.act(*M_match);
    drainEvents();
    M_match->playCycle();
    drainEvents();
    M_match->step();
    drainEvents();
    recordTruth();
    if (M_link == CoachLink::Connected && M_eye_on) {
        toCoach(seeGlobalMessage(*M_match, lineVersion()));
        // The real server leaves after its last view, before it would ask for a (done).
        if (M_config.synch && !M_match->over()) {
            toCoach("(think)");
            M_waiting_done = true;
        }
    }
    if (M_config.foreign > 0 && M_link == CoachLink::Connected &&
        M_cycles % M_config.foreign == 0) {
        sendForeign();
    }
    // Reached again in any cycle run after the end; finish() ignores the repeats.
    if (M_match->over()) {
        finish("time_over");
    }
    M_record.flush();  // a reader of a running match sees whole cycles
}

std::vector<std::string> PracticeServer::takeNews() {
    std::vector<std::string> out;
    out.swap(M_news);
    return out;
}

// Called when the wait for a "(done)" has run out. Clearing the flag lets the match go on without
// it. Misses at time 0 do not count, and the 21st in a row ends the match.
void PracticeServer::noteMissedDone() {
    M_waiting_done = false;
    if (M_match->time() > 0 && ++M_missed_done > 20) {
        M_given_up = true;
        finish("waiting_too_long");
    }
}

// Giving up on the coach ends the run although the match itself is not over, so both have to be
// asked.
bool PracticeServer::over() const {
    return M_given_up || M_match->over();
}

void PracticeServer::noteCoachUnreachable() {
    // Keeps repeated reports, or one after a bye, from being recorded and announced again.
    if (M_link != CoachLink::Connected) {
        return;
    }
    M_link = CoachLink::Gone;
    M_eye_on = false;
    M_waiting_done = false;
    M_record.line(M_match->time(), "\"event\":\"coach\",\"what\":\"unreachable\"");
    M_news.push_back("the coach is unreachable");
}

// The first reason stands; later calls change nothing.
void PracticeServer::finish(const std::string& reason) {
    if (M_finished) {
        return;
    }
    M_finished = true;
    M_end_reason = reason;
    if (M_pending.empty()) {
        writeEnd();
    }
    // Otherwise the end line follows the last datagrams, when they are taken.
}

void PracticeServer::writeEnd() {
    // Both finish() and every later takeOutgoing() can get here, and the record must hold a single
    // end line.
    if (M_end_written) {
        return;
    }
    M_end_written = true;
    M_record.line(M_match->time(),
                  "\"event\":\"end\",\"reason\":" + MatchRecord::quote(M_end_reason) +
                      ",\"score_l\":" + std::to_string(M_match->score(LEFT)) +
                      ",\"score_r\":" + std::to_string(M_match->score(RIGHT)));
    M_record.flush();
}

std::string PracticeServer::summary() const {
    const Match& m = *M_match;
    std::ostringstream out;
    out << "Practice match summary\n";
    out << "  score: " << m.teamName(LEFT) << " " << m.score(LEFT) << " - " << m.score(RIGHT) << " "
        << m.teamName(RIGHT) << " (time " << m.time() << ", " << m.modeName() << ")\n";
    out << "  " << m.teamName(LEFT) << " types now:";
    for (int u = 1; u <= 11; ++u) {
        out << " " << u << ":" << m.player(LEFT, u).type;
    }
    out << "\n  type changes by our coach: " << M_coach_changes.size() << "\n";
    // Lists accepted changes in the order they were made; refused ones never enter the list.
    for (const TypeRecord& r : M_coach_changes) {
        out << "    cycle " << r.time << ": player " << r.unum << " -> type " << r.type
            << (r.substitution ? " (substitution)" : " (before kick-off)") << "\n";
    }
    if (!M_left_auto_types.empty()) {
        out << "  typed by the server at kick-off:";
        for (const TypeRecord& r : M_left_auto_types) {
            out << " " << r.unum << ":" << r.type;
        }
        out << "\n";
    }
    out << "  substitutions: " << m.teamName(LEFT) << " " << m.tally(LEFT).substitutions() << ", "
        << m.teamName(RIGHT) << " " << m.tally(RIGHT).substitutions() << "\n";
    out << "  " << m.teamName(RIGHT) << " types now:";
    for (int u = 1; u <= 11; ++u) {
        out << " " << u << ":" << m.player(RIGHT, u).type;
    }
    out << "\n";
    if (M_reports.empty()) {
        out << "  opponent types reported by our coach: none\n";
    } else {
        // Only the last report is judged, against the true types copied when it arrived and not
        // against the present ones.
        const Report& last = M_reports.back();
        int right = 0;
        int known = 0;
        out << "  opponent types reported by our coach: " << M_reports.size()
            << " reports, the last at cycle " << last.time << ":";
        for (int u = 1; u <= 11; ++u) {
            const int reported = last.types[static_cast<std::size_t>(u - 1)];
            const int truth = last.truth[static_cast<std::size_t>(u - 1)];
            out << " " << u << ":" << reported;
            // A negative type means unknown and is left out of the comparison. If the report says
            // 1:3 and 2:0 while the truth is 3 and 4, `known` is 2 and `right` is 1, and the line
            // below reads "1 of 2 reported types right, 9 unknown".
            if (reported >= 0) {
                ++known;
                if (reported == truth) {
                    ++right;
                } else {
                    out << "(is " << truth << ")";
                }
            }
        }
        out << "\n    " << right << " of " << known << " reported types right, " << (11 - known)
            << " unknown\n";
    }
    out << "  team graphic tiles accepted: " << M_tiles.size() << "\n";
    return out.str();
}

}  // namespace practice
