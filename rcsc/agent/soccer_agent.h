// The base of every agent that a BasicClient runs.
#ifndef RCSC_AGENT_SOCCER_AGENT_H
#define RCSC_AGENT_SOCCER_AGENT_H

namespace rcsc {

class BasicClient;
class CmdLineParser;

// An agent is initialised once from the command line (init()), then driven by its client's
// loop: handleMessage() when the server has sent something, handleTimeout() when a wait
// passed in silence, handleMessageOffline() in place of both when a recorded run is
// replayed, and handleExit() when the loop ends. All calls come from the one thread of the
// process.
class SoccerAgent {
  public:
    SoccerAgent() = default;
    virtual ~SoccerAgent() = default;
    SoccerAgent(const SoccerAgent&) = delete;
    SoccerAgent& operator=(const SoccerAgent&) = delete;

    // Reads the command line (argv[0] is the program name), runs initImpl(), and connects:
    // handleStart() online, handleStartOffline() when a recorded run is to be replayed. The
    // client must outlive the agent's use of it. False when any step fails; the reason has
    // been written to standard error.
    bool init(BasicClient* client, int argc, const char* const* argv);

    BasicClient* client() { return M_client; }

  protected:
    // The order of these declarations is the order of the virtual table.
    virtual bool initImpl(CmdLineParser& cmd_parser) = 0;
    virtual bool handleStart() = 0;
    virtual bool handleStartOffline() = 0;

  public:
    // Called by the client loop.
    virtual void handleMessage() = 0;
    // One recorded datagram; false when the record is exhausted.
    virtual bool handleMessageOffline() = 0;
    virtual void handleTimeout(int timeout_count, int waited_msec) = 0;
    virtual void handleExit() = 0;

  protected:
    BasicClient* M_client = nullptr;
    // Set by initImpl(): replay a recorded run instead of connecting.
    bool M_offline_client = false;
};

}  // namespace rcsc

#endif
