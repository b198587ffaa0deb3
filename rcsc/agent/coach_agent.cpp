#include <rcsc/agent/coach_agent.h>

#include <rcsc/audio/say_message_parser.h>
#include <rcsc/common/logger.h>
#include <rcsc/net/basic_client.h>
#include <rcsc/param/cmd_line_parser.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/player_type_set.h>
#include <rcsc/param/server_param.h>
#include <rcsc/protocol/see_global.h>
#include <rcsc/protocol/sexp_reader.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <sstream>

namespace rcsc {

namespace {

// The refusals of an init that another try would not change, and what they mean.
struct InitRefusal {
    std::string_view reply;
    const char* advice;
    const char* after_version;  // non-null: the version follows the advice, then this
};
constexpr InitRefusal kInitRefusals[] = {
    {"(error illegal_client_version)", "the server does not speak protocol version ",
     "; try a lower --version"},
    {"(error already_have_coach)", "another online coach is connected for this team", nullptr},
    {"(error connection_failed)", "this team had a coach that left; the server takes no new one",
     nullptr},
    {"(error illegal_command_form)",
     "the server could not read the init command, sent again and again; check --team_name",
     nullptr},
};

// An init the server could not read this many times is not sent again: the name is bad.
constexpr int kMaxDamagedInits = 3;

// How long "(eye on)" may go without a view before it is sent again.
constexpr std::chrono::milliseconds kEyeRetry(500);

// The replies that show the coach asked for something the server will not do.
constexpr std::string_view kChangeRefusals[] = {
    "cannot_sub_while_playon",
    "cannot_sub_while_penalty_shootouts",
    "no_subs_left",
    "out_of_range_player_type",
    "no_left_of_that_type",
    "no_such_player",
    "max_of_that_type_on_field",
};

// The refusals of a freeform message.
constexpr std::string_view kFreeformRefusals[] = {
    "could_not_parse_say",
    "cannot_say_freeform_while_playon",
    "said_too_many_freeform_messages",
};

template <std::size_t N>
bool isOneOf(std::string_view what, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), what) != std::end(list);
}

bool isFreeformChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c != '\0' && std::strchr("().+-*/?<>_ ", c) != nullptr);
}

std::string_view trimNul(std::string_view s) {
    std::size_t nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// --server_wait_seconds as a duration. The option takes any positive number, but beyond
// 1e12 ms (some 30 years, whose nanoseconds still fit the steady clock's 64 bits) a wait is
// as good as endless, and converting more would overflow.
std::chrono::milliseconds serverWait(double seconds) {
    constexpr double kMaxMilliseconds = 1e12;
    return std::chrono::milliseconds(
        static_cast<long>(std::min(seconds * 1000.0, kMaxMilliseconds)));
}

// For log lines: printable, and not endless.
std::string printable(std::string_view s) {
    std::string out;
    const std::size_t n = std::min<std::size_t>(s.size(), 200);
    out.reserve(n + 3);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = s[i];
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    if (s.size() > n) {
        out += "...";
    }
    return out;
}

// A log line of `what` and the message, printable; nothing is built while the log is off.
void logMessage(std::uint32_t level, const char* what, std::string_view msg) {
    if (dlog.isEnabled(level)) {
        dlog.addText(level, "%s%s", what, printable(msg).c_str());
    }
}

}  // namespace

CoachAgent::CoachAgent() {
    M_start_time = M_last_message_time = std::chrono::steady_clock::now();
}

CoachAgent::~CoachAgent() = default;

std::string CoachAgent::consolePrefix() const {
    return M_config.teamName() + " coach: ";
}

void CoachAgent::addSayMessageParser(const boost::shared_ptr<SayMessageParser>& parser) {
    if (parser) {
        M_say_dispatcher.add(parser);
    }
}

// ---------------------------------------------------------------------------------------
// Start and end

bool CoachAgent::initImpl(CmdLineParser& cmd_parser) {
    if (!M_config.parse(cmd_parser)) {
        return false;
    }
    if (M_config.help()) {
        CoachConfig::printUsage(std::cout);
        std::cout << std::flush;
        return false;
    }
    M_world.setTeamName(M_config.teamName());
    M_offline_client = M_config.offlineClientMode();
    return openLogs();
}

bool CoachAgent::openLogs() {
    const std::string base = M_config.logDir() + "/" + M_config.teamName() + "-coach";
    // A log that cannot be opened is reported by its open() and the coach goes on without it.
    if (M_config.debug()) {
        dlog.open(base + ".log");
    }
    if (M_config.debugServerLogging()) {
        M_debug_client.open(base + ".dbg");
    }
    if (M_config.offlineLogging() && !M_config.offlineClientMode()) {
        M_offline_writer.open(base + ".ocl");
    }
    if (M_config.staminaLog()) {
        M_stamina_log.open(base + ".stamina");  // the replay writes it too
    }
    return true;
}

bool CoachAgent::handleStart() {
    if (!M_client) {
        return false;
    }
    std::ostringstream init;
    init << "(init " << M_config.teamName() << " (version " << M_config.version() << "))";

    if (M_client->mode() == BasicClient::Mode::InProcess) {
        // The test feeds the reply.
        return sendCommand(init.str());
    }
    if (!M_client->openSocket(M_config.host(), M_config.port())) {
        std::cerr << consolePrefix() << M_client->lastError() << std::endl;
        return false;
    }
    InitWait wait;
    if (!waitForInitReply(init.str(), wait)) {
        return false;
    }
    connect(wait);
    return true;
}

// What an answer to the init means.
CoachAgent::InitAnswer CoachAgent::classifyInitAnswer(std::string_view msg) {
    if (msg == "(init l ok)" || msg == "(init r ok)") {
        return InitAnswer::Connected;
    }
    if (msg == "(error only_init_allowed_on_init_port)") {
        // Our init was taken but its reply lost: the server already talks to us from our own
        // port. Only the side is unknown, and nothing depends on it.
        return InitAnswer::ConnectedReplyLost;
    }
    if (msg == "(error no_such_team)") {
        return InitAnswer::NoTeamYet;  // the players are not on yet
    }
    if (msg == "(error illegal_command_form)") {
        return InitAnswer::Damaged;  // ours is well-formed: it was damaged on the way
    }
    return msg.rfind("(error ", 0) == 0 ? InitAnswer::Refused : InitAnswer::Other;
}

// Sends the init once a second, and again at once when the server could not read it (the
// datagram was damaged on the way), until the server answers from the port it will talk
// from, it refuses, or --server_wait_seconds have passed (the reason written). What else
// comes meanwhile is kept: the parameters may arrive before the init reply, or without it.
bool CoachAgent::waitForInitReply(const std::string& init, InitWait& wait) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + serverWait(M_config.serverWaitSeconds());
    while (clock::now() < deadline) {
        if (!sendCommand(init)) {
            std::cerr << consolePrefix() << M_client->lastError() << std::endl;
            return false;
        }
        switch (readInitAnswers(std::min(deadline, clock::now() + std::chrono::seconds(1)), wait)) {
            case InitStep::Connected:
                return true;
            case InitStep::Failed:
                return false;
            case InitStep::SendAgain:
                break;
        }
    }
    std::cerr << consolePrefix() << "could not connect to " << M_config.host() << ":"
              << M_config.port() << " within " << M_config.serverWaitSeconds() << " seconds"
              << (wait.no_team ? ": the server knows no team \"" + M_config.teamName() +
                                     "\" (start the players first)"
                               : ": no answer from the server")
              << std::endl;
    return false;
}

// The answers to one init, until `until`, or until one tells to send it again.
CoachAgent::InitStep CoachAgent::readInitAnswers(std::chrono::steady_clock::time_point until,
                                                 InitWait& wait) {
    using clock = std::chrono::steady_clock;
    while (clock::now() < until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now());
        const int rc = M_client->waitMessage(static_cast<int>(left.count()) + 1);
        if (rc < 0) {
            if (!BasicClient::isInterrupted()) {
                std::cerr << consolePrefix() << M_client->lastError() << std::endl;
            }
            return InitStep::Failed;
        }
        while (rc > 0 && M_client->receiveMessage() > 0) {
            const std::string_view msg = trimNul(M_client->message());
            switch (classifyInitAnswer(msg)) {
                case InitAnswer::Connected:
                case InitAnswer::ConnectedReplyLost:
                    wait.reply = std::string(M_client->message());
                    wait.port = M_client->messageSourcePort();
                    return InitStep::Connected;
                case InitAnswer::NoTeamYet:
                    wait.no_team = true;
                    break;
                case InitAnswer::Damaged:
                    if (++wait.damaged < kMaxDamagedInits) {
                        return InitStep::SendAgain;
                    }
                    reportInitRefusal(msg);
                    return InitStep::Failed;
                case InitAnswer::Refused:
                    reportInitRefusal(msg);
                    return InitStep::Failed;
                case InitAnswer::Other:
                    keepEarlyMessage(wait);
                    break;
            }
        }
    }
    return InitStep::SendAgain;
}

void CoachAgent::keepEarlyMessage(InitWait& wait) {
    const std::string_view msg = M_client->message();
    if (wait.early_bytes + msg.size() > kMaxAssembledMessage) {
        logMessage(Logger::SYSTEM, "before init: ignored ", msg);
        return;
    }
    wait.early_bytes += msg.size();
    wait.early.push_back(EarlyMessage{M_client->messageSourcePort(), std::string(msg)});
}

void CoachAgent::reportInitRefusal(std::string_view msg) {
    std::ostringstream advice;
    for (const InitRefusal& r : kInitRefusals) {
        if (msg == r.reply) {
            advice << ": " << r.advice;
            if (r.after_version) {
                advice << M_config.version() << r.after_version;
            }
        }
    }
    std::cerr << consolePrefix() << "the server refused the connection with " << printable(msg)
              << advice.str() << std::endl;
}

// The server talks from `wait.port` from now on: the init reply (when it came) is taken in
// first, then whatever came from that port before it, in order; the rest was not the
// server's.
void CoachAgent::connect(const InitWait& wait) {
    M_client->setServerPort(wait.port);
    M_last_message_time = std::chrono::steady_clock::now();
    recordMessage(wait.reply);
    if (classifyInitAnswer(trimNul(wait.reply)) == InitAnswer::Connected) {
        processMessage(wait.reply);
    } else {
        dlog.addText(Logger::SYSTEM, "the init reply was lost; connected");
        markConnected();
    }
    for (const EarlyMessage& m : wait.early) {
        if (m.port != wait.port) {
            logMessage(Logger::SYSTEM, "before init: ignored ", m.text);
            continue;
        }
        recordMessage(m.text);
        takeDatagram(m.text);
    }
    sendEyeOn();
}

void CoachAgent::markConnected() {
    if (!M_connected) {
        M_connected = true;
        M_world.noteConnected();
    }
}

void CoachAgent::sendEyeOn() {
    M_eye_sent_time = std::chrono::steady_clock::now();
    sendCommand("(eye on)");
}

// The eye starts off, so no view comes until "(eye on)" has arrived: it is sent again while
// none does. A copy changes nothing on the server.
void CoachAgent::checkEye() {
    if (!M_connected || M_world.seeGlobalCount() > 0 || !M_client ||
        M_client->mode() != BasicClient::Mode::Online) {
        return;
    }
    if (std::chrono::steady_clock::now() - M_eye_sent_time >= kEyeRetry) {
        dlog.addText(Logger::SYSTEM, "no view yet: (eye on) again");
        sendEyeOn();
    }
}

bool CoachAgent::handleStartOffline() {
    if (!M_client) {
        return false;
    }
    M_client->setMode(BasicClient::Mode::Offline);
    return M_offline_reader.open(M_config.logDir() + "/" + M_config.teamName() + "-coach.ocl");
}

void CoachAgent::finalize() {
    if (M_finalized) {
        return;
    }
    M_finalized = true;
    if (M_connected && M_client) {
        sendCommand("(bye)");
    }
    M_offline_writer.close();
    M_stamina_log.close();
    M_debug_client.close();
    dlog.close();
}

void CoachAgent::handleExit() {
    if (M_client && M_client->failed()) {
        std::cerr << consolePrefix() << M_world.time() << " " << M_client->lastError() << ". exit."
                  << std::endl;
    }
    M_offline_writer.flush();
    dlog.flush();
}

// ---------------------------------------------------------------------------------------
// The loop

void CoachAgent::recordMessage(std::string_view message) {
    if (M_offline_writer.isOpen()) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - M_start_time);
        M_offline_writer.write(static_cast<std::uint64_t>(ms.count()), message.data(),
                               message.size());
    }
}

void CoachAgent::handleMessage() {
    if (!M_client) {
        return;
    }
    const std::uint64_t foreign = M_client->foreignCount();
    int budget = kDatagramsPerWake;
    readWaiting(budget);
    // What has arrived is read: act on the newest view. A view that a newer one overtook
    // while the coach was held up is in the world model, but deciding on it would only send
    // commands that the server's present state may refuse. The offline log marks the point
    // with an empty record, so that a replay acts where this run did. What came while the
    // coach acted is read, and acted on, before the "(done)" (see answerThink()).
    do {
        if (M_action_pending) {
            recordMessage(std::string_view());
            act();
        }
    } while (M_done_owed && readWaiting(budget) > 0);
    answerThink();
    if (M_client->foreignCount() != foreign) {
        dlog.addText(Logger::SYSTEM,
                     "dropped %llu datagrams from elsewhere than the server (%llu in all)",
                     static_cast<unsigned long long>(M_client->foreignCount() - foreign),
                     static_cast<unsigned long long>(M_client->foreignCount()));
    }
    // Datagrams from elsewhere keep the loop from ever timing out: the server's silence is
    // measured here too.
    checkSilence();
    checkEye();
}

void CoachAgent::takeDatagram(std::string_view datagram) {
    // The server splits a message longer than its 8192-byte buffer into full datagrams
    // without a NUL, the last one shorter: put the pieces back together.
    const bool piece = datagram.size() == static_cast<std::size_t>(MAX_MESSAGE_LENGTH) &&
                       datagram.find('\0') == std::string_view::npos;
    if (piece || !M_fragment.empty()) {
        if (M_fragment.size() + datagram.size() > kMaxAssembledMessage) {
            dlog.addText(Logger::SYSTEM, "dropped a split message of more than %zu bytes",
                         kMaxAssembledMessage);
            M_fragment.clear();
            return;
        }
        M_fragment.append(datagram);
        if (piece) {
            return;
        }
        const std::string whole = std::move(M_fragment);
        M_fragment.clear();
        interpretMessage(whole);
        return;
    }
    interpretMessage(datagram);
}

int CoachAgent::readWaiting(int& budget) {
    int taken = 0;
    for (; budget > 0; --budget) {
        if (M_client->receiveMessage() <= 0) {
            break;
        }
        M_last_message_time = std::chrono::steady_clock::now();
        recordMessage(M_client->message());
        takeDatagram(M_client->message());
        ++taken;
    }
    return taken;
}

bool CoachAgent::handleMessageOffline() {
    std::uint64_t msec = 0;
    std::string data;
    if (!M_offline_reader.read(msec, data)) {
        finishCycle();
        return false;
    }
    if (data.empty()) {
        finishCycle();
    } else {
        takeDatagram(data);
    }
    return true;
}

void CoachAgent::handleTimeout(int, int) {
    checkSilence();
    checkEye();
}

void CoachAgent::checkSilence() {
    if (!M_client || !M_client->isServerAlive()) {
        return;
    }
    const auto silent = std::chrono::steady_clock::now() - M_last_message_time;
    if (silent >= serverWait(M_config.serverWaitSeconds())) {
        std::cout << consolePrefix() << M_world.time() << " the server has been silent for "
                  << M_config.serverWaitSeconds() << " seconds. exit." << std::endl;
        M_client->setServerAlive(false);
    }
}

// ---------------------------------------------------------------------------------------
// Messages

void CoachAgent::processMessage(std::string_view message) {
    interpretMessage(message);
    finishCycle();
}

void CoachAgent::finishCycle() {
    act();
    answerThink();
}

// The server waits for one "(done)" at a time: it sends "(think)" again only once the wait for
// the last one has ended, by a "(done)" or by its timeout. So the thinks read together (a
// coach held up past the timeout, or a think the network repeated) take one answer, after the
// commands; a "(done)" for each would end the server's next wait before the coach has seen
// that cycle's view, and its commands would reach the server a cycle late from then on.
void CoachAgent::answerThink() {
    if (M_done_owed) {
        M_done_owed = false;
        sendCommand("(done)");
    }
}

void CoachAgent::act() {
    if (!M_action_pending) {
        return;
    }
    M_action_pending = false;
    M_tiles_this_cycle = 0;
    resendUnansweredRequests();
    actionImpl();
    M_debug_client.flush(M_world.time());
}

void CoachAgent::interpretMessage(std::string_view raw) {
    // One reader for the whole datagram: it finds the message's end (the NUL) once, and the
    // parsers below go on from where it stands after the head.
    SExpReader r(raw);
    const std::string_view message = r.text();
    std::string_view head;
    if (!r.open() || !r.atom(head)) {
        logMessage(Logger::SYSTEM, "dropped a malformed message: ", message);
        return;
    }
    if (head == "see_global") {
        handleSeeGlobal(r);
    } else if (head == "hear") {
        parseHear(r);
    } else if (head == "think" && r.close() && r.atEnd()) {
        if (!M_synch_mode) {
            M_synch_mode = true;
            dlog.addText(Logger::SYSTEM, "the server runs in synchronous mode");
        }
        M_done_owed = true;  // answered after this cycle's commands: answerThink()
    } else if (head == "change_player_type") {
        parseChangePlayerType(r, false);
    } else if (head == "ok" || head == "warning" || head == "error") {
        parseReply(r, head);
    } else if (head == "server_param") {
        // A list damaged on the way keeps defaults in place of what it lost: not trusted.
        bool whole = false;
        if (ServerParam::instance().parse(message, &whole) && whole) {
            M_world.noteServerParam();
        }
        PlayerTypeSet::instance().resetDefaultType();
        handleServerParam();
    } else if (head == "player_param") {
        bool whole = false;
        if (PlayerParam::instance().parse(message, &whole) && whole) {
            M_world.notePlayerParam();
        }
        handlePlayerParam();
    } else if (head == "player_type") {
        // A type damaged on the way would pass for what the server sent: a type missing is
        // better than a type wrong.
        PlayerType type;
        bool whole = false;
        if (type.parse(message, &whole) && whole) {
            PlayerTypeSet::instance().insert(type);
        } else {
            logMessage(Logger::SYSTEM, "dropped a damaged player type: ", message);
        }
        handlePlayerType();
    } else if (head == "init") {
        parseInitReply(message);
    } else if (head == "clang" || head == "include") {
        logMessage(Logger::SYSTEM, "", message);
    } else {
        logMessage(Logger::SYSTEM, "dropped an unknown message: ", message);
    }
}

void CoachAgent::parseInitReply(std::string_view message) {
    if (message == "(init l ok)") {
        M_world.setOurSide(LEFT);
    } else if (message == "(init r ok)") {
        M_world.setOurSide(RIGHT);
    } else {
        logMessage(Logger::SYSTEM, "dropped: ", message);
        return;
    }
    markConnected();
}

void CoachAgent::handleSeeGlobal(SExpReader& r) {
    SeeGlobalMessage view;
    if (!parseSeeGlobalBody(r, view)) {
        logMessage(Logger::WORLD, "dropped a malformed see_global: ", r.text());
        return;
    }
    if (!M_world.updateSeeGlobal(view)) {
        return;
    }
    dlog.setTime(M_world.time());
    M_stamina_log.writeView(M_world);
    M_action_pending = true;
    for (const GlobalWorldModel::Refusal& r : M_world.takeRefusedRequests()) {
        std::cout << consolePrefix() << M_world.time() << " refused: change player "
                  << r.change.unum << " to type " << r.change.type << " " << r.reply << std::endl;
    }
    if (M_freeform.awaiting && ++M_freeform.views > kViewsToAnswer) {
        M_freeform.awaiting = false;
        M_freeform.lost = true;
        std::cout << consolePrefix() << M_world.time() << " no answer: freeform " << M_freeform.text
                  << std::endl;
    }
}

void CoachAgent::parseHear(SExpReader& r) {
    const std::string_view message = r.text();
    long cycle = 0;
    if (!r.integer(cycle)) {
        logMessage(Logger::SYSTEM, "dropped a malformed hear: ", message);
        return;
    }
    if (r.symbol("referee")) {
        std::string_view what;
        if (!r.atom(what)) {
            logMessage(Logger::SYSTEM, "dropped a malformed referee message: ", message);
            return;
        }
        const GameMode before = M_world.gameMode();
        M_world.updateRefereeMessage(what, cycle);
        if (M_world.gameMode().type() != before.type() ||
            M_world.gameMode().side() != before.side()) {
            M_stamina_log.writeMode(M_world);
        }
        return;
    }
    // (hear T (p "TEAM" U[ goalie]) "MESSAGE")
    std::string_view team;
    std::string_view say;
    int unum = 0;
    if (!r.open()) {
        logMessage(Logger::SYSTEM, "ignored: ", message);
        return;
    }
    if (!r.symbol("p") || !r.string(team) || !r.integer(unum) || unum < 1 || unum > MAX_PLAYER) {
        logMessage(Logger::SYSTEM, "dropped a malformed hear: ", message);
        return;
    }
    r.symbol("goalie");
    if (!r.close() || !r.string(say) || !r.close()) {
        logMessage(Logger::SYSTEM, "dropped a malformed hear: ", message);
        return;
    }
    if (team != M_config.teamName()) {
        return;  // the opponents speak their own language
    }
    if (M_say_dispatcher.dispatch(unum, say, M_world.time())) {
        M_world.updatePlayerStates();
    } else if (dlog.isEnabled(Logger::COMMUNICATION)) {
        dlog.addText(Logger::COMMUNICATION, "unreadable say of teammate %d: \"%s\"", unum,
                     printable(say).c_str());
    }
}

void CoachAgent::parseChangePlayerType(SExpReader& r, bool ok_reply) {
    const std::string_view message = r.text();
    std::string_view first;
    if (!r.atom(first)) {
        logMessage(Logger::SYSTEM, "dropped: ", message);
        return;
    }
    // "l U goalie" / "r U goalie": a goalie designated (protocol 16 and later).
    if (first == "l" || first == "r") {
        int unum = 0;
        if (r.integer(unum) && r.symbol("goalie") && r.close() && r.atEnd()) {
            M_world.updateGoalie(first == "l" ? LEFT : RIGHT, unum);
        } else {
            logMessage(Logger::SYSTEM, "dropped: ", message);
        }
        return;
    }
    int unum = 0;
    int type = 0;
    if (!parseInt(first, unum) || unum < 1 || unum > MAX_PLAYER) {
        logMessage(Logger::SYSTEM, "dropped: ", message);
        return;
    }
    if (r.close() && r.atEnd()) {
        if (!ok_reply) {
            M_world.updateTheirPlayerType(unum);  // an opponent changed
            if (M_world.isKickedOff() && M_world.time().cycle() > 0) {
                M_stamina_log.writeSubstitution(M_world, M_world.theirSide(), unum, Hetero_Unknown);
            }
        }
        return;
    }
    if (r.symbol("goalie") && r.close() && r.atEnd()) {
        M_world.updateGoalie(M_world.ourSide(), unum);
        return;
    }
    if (!r.integer(type) || type < 0 || !r.close() || !r.atEnd()) {
        logMessage(Logger::SYSTEM, "dropped: ", message);
        return;
    }
    M_world.updateOurPlayerType(unum, type);
}

void CoachAgent::parseReply(SExpReader& r, std::string_view kind) {
    const std::string_view message = r.text();
    std::string_view what;
    if (!r.atom(what)) {
        logMessage(Logger::SYSTEM, "dropped a malformed reply: ", message);
        return;
    }
    if (kind != "ok") {
        handleWarningOrError(kind, what);
        return;
    }
    if (what == "change_player_type") {
        parseChangePlayerType(r, true);
    } else if (what == "team_graphic") {
        int x = 0;
        int y = 0;
        if (r.integer(x) && r.integer(y) && r.close() && r.atEnd()) {
            M_team_graphic_ok_set.insert(TeamGraphic::Index(x, y));
            if (TeamGraphic::isTileKey(x, y)) {
                M_team_graphic_ok_tiles.set(TeamGraphic::tileBit(x, y));
            }
            M_world.noteTileAccepted();
        } else {
            logMessage(Logger::SYSTEM, "dropped: ", message);
        }
    } else if (what == "say") {
        // A copy of the reply, or one to a message already taken for accepted, counts nothing.
        if (M_freeform.awaiting || M_freeform.lost) {
            M_freeform = FreeformState{M_freeform.text};
            M_world.noteFreeformAccepted();
        }
    } else {
        logMessage(Logger::SYSTEM, "", message);
    }
}

void CoachAgent::handleWarningOrError(std::string_view kind, std::string_view what) {
    const std::string text = "(" + std::string(kind) + " " + printable(what) + ")";
    dlog.addText(Logger::SYSTEM, "server: %s", text.c_str());
    if (isOneOf(what, kChangeRefusals)) {
        M_world.notePlayerTypeRefused(what, text);
    } else if (isOneOf(what, kFreeformRefusals)) {
        noteFreeformRefused(what, text);
    } else if (what == "only_before_kick_off") {
        M_world.noteTileRefused();
    }
    if (what == "compression_unsupported") {
        return;
    }
    std::cerr << consolePrefix() << M_world.time() << " the server replied " << text << std::endl;
}

void CoachAgent::noteFreeformRefused(std::string_view what, const std::string& text) {
    if (what == "cannot_say_freeform_while_playon") {
        M_world.notePlayOn();
    } else if (what == "said_too_many_freeform_messages") {
        M_world.noteFreeformQuotaSpent();
    }
    if (!M_freeform.awaiting) {
        return;  // a copy of the refusal
    }
    M_freeform.awaiting = false;
    M_freeform.lost = true;
    std::cout << consolePrefix() << M_world.time() << " refused: freeform " << M_freeform.text
              << " " << text << std::endl;
}

// A request whose answer is lost is sent again while that is still right and harmless (the
// world model says which); the first line on standard output announced it already.
void CoachAgent::resendUnansweredRequests() {
    for (const GlobalWorldModel::TypeChange& c : M_world.takeRequestsToResend()) {
        const std::string command =
            "(change_player_type " + std::to_string(c.unum) + " " + std::to_string(c.type) + ")";
        if (sendCommand(command)) {
            std::cout << consolePrefix() << M_world.time() << " no answer: change player " << c.unum
                      << " to type " << c.type << "; sent again" << std::endl;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Commands

bool CoachAgent::sendCommand(const std::string& command) {
    if (!M_client) {
        return false;
    }
    if (M_client->mode() == BasicClient::Mode::Offline) {
        dlog.addText(Logger::SYSTEM, "offline, not sent: %s", command.c_str());
        return true;
    }
    if (!M_client->sendMessage(command)) {
        dlog.addText(Logger::SYSTEM, "could not send: %s", M_client->lastError().c_str());
        return false;
    }
    return true;
}

bool CoachAgent::doChangePlayerType(int unum, int type) {
    if (unum < 1 || unum > MAX_PLAYER || type < 0) {
        return false;
    }
    if (!sendCommand("(change_player_type " + std::to_string(unum) + " " + std::to_string(type) +
                     ")")) {
        return false;
    }
    M_world.notePlayerTypeRequest(unum, type);
    if (M_world.time().cycle() > 0) {
        M_stamina_log.writeSubstitution(M_world, M_world.ourSide(), unum, type);
    }
    return true;
}

bool CoachAgent::doSayFreeform(const std::string& text) {
    const int max = ServerParam::i().sayCoachMsgSize();
    bool ok = !text.empty() && static_cast<int>(text.size()) <= max;
    for (char c : text) {
        ok = ok && isFreeformChar(c);
    }
    if (!ok) {
        if (dlog.isEnabled(Logger::SYSTEM)) {
            dlog.addText(Logger::SYSTEM, "freeform refused (the server would not take it): \"%s\"",
                         printable(text).c_str());
        }
        return false;
    }
    if (!sendCommand("(say (freeform \"" + text + "\"))")) {
        return false;
    }
    M_freeform = FreeformState{text};
    M_freeform.awaiting = true;
    return true;
}

int CoachAgent::tileBudget() const {
    if (!M_config.useTeamGraphic()) {
        return 0;
    }
    // While the play mode is unknown, one tile a cycle tells whether it is before_kick_off.
    return M_world.canSendTeamGraphic() ? kTilesPerCycle : M_world.canProbeTeamGraphic() ? 1 : 0;
}

bool CoachAgent::doTeamGraphic(int x, int y, const TeamGraphic& graphic) {
    if (!TeamGraphic::isTileKey(x, y) || M_tiles_this_cycle >= tileBudget()) {
        return false;
    }
    const std::string tile = graphic.tileText(x, y);
    if (tile.empty()) {
        return false;
    }
    if (!sendCommand("(team_graphic (" + std::to_string(x) + " " + std::to_string(y) + " " + tile +
                     "))")) {
        return false;
    }
    ++M_tiles_this_cycle;
    return true;
}

bool CoachAgent::hasTilesToSend(const TeamGraphic& graphic) const {
    return M_tiles_this_cycle < tileBudget() &&
           (graphic.tileSet() & ~M_team_graphic_ok_tiles).any();
}

}  // namespace rcsc
