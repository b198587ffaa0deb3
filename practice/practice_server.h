// The practice server's logic: one match and the protocol with one online coach.
#ifndef PRACTICE_PRACTICE_SERVER_H
#define PRACTICE_PRACTICE_SERVER_H

#include "practice/endpoint.h"
#include "practice/fault_injector.h"
#include "practice/match.h"
#include "practice/match_record.h"
#include "practice/opponent_coach.h"
#include "practice/param_table.h"
#include "practice/player_type_table.h"
#include "practice/practice_config.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace practice {

// The server's sockets: the online-coach port everybody inits on, the coach's own socket
// (bound to another port and connected to the coach after a successful init), and a third
// one that false datagrams come from.
enum class ServerSocket { Init, Coach, Foreign };

// A datagram to send. The transport appends the one NUL every server datagram ends with.
struct OutDatagram {
    ServerSocket socket = ServerSocket::Coach;
    Endpoint to;  // the coach's address for Coach, the sender's for Init
    std::string text;
};

// The server's side of the online-coach protocol and the match behind it, without any
// socket or clock: the caller feeds it datagrams (receive), drives the cycles (runCycle),
// and sends what takeOutgoing() returns, in order. Tests drive it in-process this way; the
// UDP loop (ServerLoop) does the same over real sockets.
//
// What it implements, as rcssserver 19 does:
//  - init on the init port with every check and error of the server, the replies from
//    the coach's own socket once connected, only_init_allowed_on_init_port, bye and the
//    impossible reconnect (connection_failed);
//  - the init burst (init ok, server_param, player_param, player_type, the types already
//    changed, the players' CLang declarations) in the formats of protocol 13 to 19;
//  - eye, look, team_names, check_ball, change_player_type (types and goalie), freeform
//    say, team_graphic, compression (unsupported), done, and the error replies;
//  - per cycle: the players' says, the referee's messages, see_global while the eye is on
//    and, in synchronous mode, (think), after which the coach's (done) is awaited.
//
// Versions 5 to 12 are accepted at init and answered in version 13's formats, which this
// server reproduces; (init ok) for version 5 and the execution of commands sent to the
// init port below version 8 follow the server.
class PracticeServer {
  public:
    enum class CoachLink { None, Connected, Gone };

    // `record` may be null. It must outlive the server.
    explicit PracticeServer(const PracticeConfig& config, std::ostream* record = nullptr);
    ~PracticeServer();
    PracticeServer(const PracticeServer&) = delete;
    PracticeServer& operator=(const PracticeServer&) = delete;

    // The players of both teams connect: from now on an init for our team can succeed.
    void connectPlayers();
    // One team only (the real server sees the teams come one after the other).
    void connectTeam(rcsc::SideID side);
    // The port the init socket is bound to, announced as olcoach_port.
    void setInitPort(int port);

    // A datagram that arrived on `socket` from `from`, as received (NUL and all; longer
    // than the server's 8192-byte buffer is cut there).
    void receive(ServerSocket socket, const Endpoint& from, std::string_view bytes);

    // One cycle: the opponents' coach and the players act, the world steps, and the
    // coach is sent the cycle's messages, its see_global and, in synchronous mode, (think).
    void runCycle();

    // Synchronous mode: a (think) went out and its (done) has not come back.
    bool waitingForDone() const { return M_waiting_done; }
    // The coach did not answer (think) in time; after 20 misses in a row once the clock
    // has started, the server gives up, as the real one does.
    void noteMissedDone();
    // The last cycle has been run (game_over_wait after time_over, or given up).
    bool over() const;
    // A send to or receive from the coach's socket failed (the coach process is gone):
    // the coach is dropped, as the real server drops it.
    void noteCoachUnreachable();
    // Ends the record with the final score and `reason` ("time_over", "signal", ...).
    void finish(const std::string& reason);

    // Datagrams to send, in order, with the faults already applied.
    std::vector<OutDatagram> takeOutgoing();
    // One-line notes on the course of the match (the coach's arrival, kick-offs, goals,
    // half time, the end) since the last call, for a progress display.
    std::vector<std::string> takeNews();

    CoachLink coachLink() const { return M_link; }
    const Endpoint& coachEndpoint() const { return M_coach; }
    bool eyeOn() const { return M_eye_on; }
    int version() const { return M_version; }

    const Match& match() const { return *M_match; }
    Match& match() { return *M_match; }
    const PlayerTypeTable& types() const { return *M_types; }
    const OpponentCoach& opponentCoach() const { return M_opponent_coach; }
    const PracticeConfig& config() const { return M_config; }

    // What the coach did and what happened, for --summary.
    struct TypeRecord {
        long time;
        int unum;
        int type;
        bool substitution;
    };
    struct Report {
        long time;
        std::vector<int> types;  // opponent types 1..11 as the coach reported them
        std::vector<int> truth;  // and as they were then
    };
    std::string summary() const;

  private:
    struct Pending;

    void handleInit(const Endpoint& from, std::string_view text);
    void handleCommand(std::string_view text);
    void handleChangePlayerType(std::string_view text);
    void handleSay(std::string_view text);
    void handleTeamGraphic(std::string_view text);
    void connectCoach(const Endpoint& from, int version);
    void sendInitBurst(bool version5);
    void toCoach(std::string text);
    void toInitPort(const Endpoint& to, std::string text);
    void drainEvents();
    void recordTruth();
    void sendForeign();
    void noteReportedTypes(const std::string& text);
    // The kind of the first unused named fault for this datagram (used up by the call).
    std::optional<NamedFault::Kind> takeNamedFault(bool command, std::string_view text);
    bool applyNamedFault(const Pending& p);
    void raceSetPlay();
    void writeEnd();
    int lineVersion() const;

    PracticeConfig M_config;
    MatchRecord M_record;
    ParamTable M_server_params;
    ParamTable M_player_params;
    std::unique_ptr<PlayerTypeTable> M_types;
    std::unique_ptr<Match> M_match;
    OpponentCoach M_opponent_coach;
    FaultInjector M_faults;

    CoachLink M_link = CoachLink::None;
    Endpoint M_coach;
    int M_version = 0;
    bool M_eye_on = false;
    bool M_waiting_done = false;
    bool M_faults_armed = false;             // the init burst goes out untouched, unless fault_init
    std::vector<NamedFault> M_named_faults;  // those not used yet
    int M_races_left = 0;
    int M_missed_done = 0;
    bool M_given_up = false;
    long M_bko_cycles_waited = 0;
    long M_cycles = 0;
    std::vector<std::pair<rcsc::SideID, int>> M_clang_order;

    struct Pending {
        OutDatagram datagram;
        bool faultable;    // faults apply (not to the init burst, init-port replies, fakes)
        const char* note;  // recorded as the fault, for the false datagrams
    };
    std::vector<Pending> M_pending;
    std::vector<OutDatagram> M_outgoing;
    std::vector<std::string> M_news;

    std::vector<TypeRecord> M_coach_changes;
    std::vector<TypeRecord> M_left_auto_types;
    std::vector<Report> M_reports;
    struct Tile {
        unsigned long x, y;
    };
    std::vector<Tile> M_tiles;  // distinct accepted positions
    bool M_finished = false;
    bool M_end_written = false;
    std::string M_end_reason;
};

}  // namespace practice

#endif
