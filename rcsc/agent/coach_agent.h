// The base class of an online coach.
#ifndef RCSC_AGENT_COACH_AGENT_H
#define RCSC_AGENT_COACH_AGENT_H

#include <rcsc/agent/coach_debug_client.h>
#include <rcsc/agent/soccer_agent.h>
#include <rcsc/agent/stamina_log_writer.h>
#include <rcsc/audio/say_message_dispatcher.h>
#include <rcsc/common/team_graphic.h>
#include <rcsc/net/datagram_log.h>
#include <rcsc/param/coach_config.h>
#include <rcsc/world/global_world_model.h>

#include <boost/shared_ptr.hpp>

#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rcsc {

class SayMessageParser;
class SExpReader;

// An online coach: it connects to the server as its team's coach, keeps the world model up
// to date from what the server sends, and calls actionImpl() once for every see_global, after
// the world model has taken it in. A subclass decides; this class speaks the protocol.
//
// The life of a coach: init() (options, logs, connection), then the client loop, then either
// the loop's end (the server fell silent for --server_wait_seconds) or finalize() (sends
// "(bye)" once and closes the logs). In synchronous mode the server sends "(think)" after each
// view; the coach answers "(done)" after the commands of the cycle, once for all the thinks it
// read together, so the same binary runs in both modes without an option.
//
// The commands (doChangePlayerType(), doSayFreeform(), doTeamGraphic()) send one datagram
// each, refuse what the server would refuse where the coach can know it, and tell the world
// model what was asked. The server's warnings and errors go to the debug log, and those that
// show the coach asked for something wrong also to standard error.
//
// Tests drive a coach in-process: a client in BasicClient::Mode::InProcess, then
// processMessage() with server text; the commands are in the client's sentMessages().
class CoachAgent : public SoccerAgent {
  public:
    CoachAgent();
    ~CoachAgent() override;

    // Sends "(bye)" once (when connected), flushes and closes the logs. Safe to call more
    // than once; nothing else sends "(bye)", since a coach cannot connect again.
    void finalize();

    const GlobalWorldModel& world() const { return M_world; }
    const CoachConfig& config() const { return M_config; }
    CoachDebugClient& debugClient() { return M_debug_client; }
    // The keys of the tiles the server has accepted.
    const std::set<TeamGraphic::Index>& teamGraphicOKSet() const { return M_team_graphic_ok_set; }

    void addSayMessageParser(const boost::shared_ptr<SayMessageParser>& parser);
    const SayMessageDispatcher& sayMessageDispatcher() const { return M_say_dispatcher; }

    // One message of the server, as received (a trailing NUL is fine), acted on at once if
    // it is a new view. Malformed messages are logged and dropped.
    void processMessage(std::string_view message);

    // Tiles doTeamGraphic() sends in one cycle at most.
    static constexpr int kTilesPerCycle = 32;

  protected:
    bool initImpl(CmdLineParser& cmd_parser) override;
    bool handleStart() override;
    bool handleStartOffline() override;

  public:
    void handleMessage() override;
    bool handleMessageOffline() override;
    void handleTimeout(int timeout_count, int waited_msec) override;
    void handleExit() override;

  protected:
    // Once for every new see_global; when the coach was held up and several views are
    // waiting, once for the newest of them, after everything that has arrived is read.
    virtual void actionImpl() = 0;
    // After each parameter message has been taken in.
    virtual void handleServerParam() {}
    virtual void handlePlayerParam() {}
    virtual void handlePlayerType() {}

    // "(change_player_type U T)" for our player `unum`. The world model takes it as done at
    // once; the server's answer confirms or undoes it, and a request left without an answer
    // is sent again while that is harmless. A refusal is written on standard output.
    bool doChangePlayerType(int unum, int type);
    // "(say (freeform "TEXT"))". False, nothing sent, for a text the server would refuse: an
    // empty one, a character it does not take, or more than say_coach_msg_size characters.
    // A refusal, or no answer within a few views, is written on standard output and makes
    // isFreeformLost() true until the next message is sent.
    bool doSayFreeform(const std::string& text);
    bool isFreeformLost() const { return M_freeform.lost; }
    // One tile of `graphic`. False, nothing sent, when the play mode is not known to be
    // before_kick_off (while it is unknown, one tile a cycle may tell), the team graphic is
    // switched off, (x, y) lies outside the 32 x 8 tiles of a logo, the graphic has no such
    // tile, or this cycle's kTilesPerCycle are spent.
    bool doTeamGraphic(int x, int y, const TeamGraphic& graphic);
    // Whether doTeamGraphic() would take some tile of `graphic` that is not in
    // teamGraphicOKSet() now: false once the server has accepted every tile, and while the
    // play mode, the switch or this cycle's budget allow none. When false, a walk that sends
    // the tiles missing from teamGraphicOKSet() would send nothing.
    bool hasTilesToSend(const TeamGraphic& graphic) const;

    GlobalWorldModel& mutableWorld() { return M_world; }

  private:
    // Start: the answers to an init, and what arrives before the one that connects.
    enum class InitAnswer { Connected, ConnectedReplyLost, NoTeamYet, Damaged, Refused, Other };
    struct EarlyMessage {
        int port;
        std::string text;
    };
    struct InitWait {
        std::string reply;  // the answer that connected
        int port = 0;       // the server's port from now on
        std::vector<EarlyMessage> early;
        std::size_t early_bytes = 0;
        int damaged = 0;       // inits the server could not read
        bool no_team = false;  // the server knows no team of our name (yet)
    };
    enum class InitStep { Connected, Failed, SendAgain };
    static InitAnswer classifyInitAnswer(std::string_view msg);
    bool waitForInitReply(const std::string& init, InitWait& wait);
    InitStep readInitAnswers(std::chrono::steady_clock::time_point until, InitWait& wait);
    void keepEarlyMessage(InitWait& wait);
    void reportInitRefusal(std::string_view msg);
    void connect(const InitWait& wait);
    void markConnected();
    void sendEyeOn();
    void checkEye();

    // The datagrams waiting, in order, at most `budget` (counted down): how many were taken.
    // The budget keeps a flood from starving the timeout checks.
    int readWaiting(int& budget);
    static constexpr int kDatagramsPerWake = 256;
    // One received datagram: a whole message, or a piece of one the server split.
    void takeDatagram(std::string_view datagram);
    // One whole message into the world model; a new view leaves an action pending.
    void interpretMessage(std::string_view message);
    // actionImpl() for the pending view, if there is one.
    void act();
    // act(), then answerThink(): the "(done)" owed for the "(think)"s taken since the last
    // one, if any.
    void finishCycle();
    void answerThink();
    bool sendCommand(const std::string& command);
    // Tiles doTeamGraphic() may send in this cycle, those sent included.
    int tileBudget() const;
    // The parsers of the messages a reader stands in, just after the message's head.
    void parseHear(SExpReader& r);
    void parseChangePlayerType(SExpReader& r, bool ok_reply);
    void parseReply(SExpReader& r, std::string_view kind);
    void parseInitReply(std::string_view message);
    void handleSeeGlobal(SExpReader& r);
    void handleWarningOrError(std::string_view kind, std::string_view what);
    void noteFreeformRefused(std::string_view what, const std::string& text);
    void resendUnansweredRequests();
    void recordMessage(std::string_view message);
    // Ends the loop once the server has been silent for --server_wait_seconds, whatever
    // else has arrived meanwhile.
    void checkSilence();
    std::string consolePrefix() const;
    bool openLogs();

    CoachConfig M_config;
    GlobalWorldModel M_world;
    CoachDebugClient M_debug_client;
    SayMessageDispatcher M_say_dispatcher;
    std::set<TeamGraphic::Index> M_team_graphic_ok_set;
    TeamGraphic::TileSet M_team_graphic_ok_tiles;  // the same keys, those a logo can have
    int M_tiles_this_cycle = 0;
    // The last freeform message and what became of it.
    struct FreeformState {
        std::string text;
        bool awaiting = false;  // sent, no answer yet
        int views = 0;          // views since it was sent
        bool lost = false;      // refused, or no answer came
    };
    FreeformState M_freeform;
    // The server answers a command before its next view; after this many views without an
    // answer, the command or its answer was lost.
    static constexpr int kViewsToAnswer = 3;
    std::chrono::steady_clock::time_point M_eye_sent_time;
    bool M_action_pending = false;
    bool M_done_owed = false;
    bool M_connected = false;
    bool M_finalized = false;
    bool M_synch_mode = false;
    std::string M_fragment;  // the pieces of a split message so far
    static constexpr std::size_t kMaxAssembledMessage = 65536;
    DatagramLogWriter M_offline_writer;
    StaminaLogWriter M_stamina_log;
    DatagramLogReader M_offline_reader;
    std::chrono::steady_clock::time_point M_start_time;
    std::chrono::steady_clock::time_point M_last_message_time;
};

}  // namespace rcsc

#endif
