// The coach's command-line options.
#ifndef RCSC_PARAM_COACH_CONFIG_H
#define RCSC_PARAM_COACH_CONFIG_H

#include <ostream>
#include <string>

namespace rcsc {

class CmdLineParser;

// The options of the coach, with their defaults until parse() reads a command line:
//
//   -t, --team_name NAME           Tavoraskel   1 to 15 of A-Z a-z 0-9 _ + -
//   -h, --host HOST                localhost
//   -p, --port PORT                6002         1 .. 65535
//       --version VER              19           13 .. 19, may be fractional
//       --use_freeform SW          on
//       --use_team_graphic SW      on
//   -g, --team_graphic_file FILE   (empty)      empty: the built-in logo
//       --server_wait_seconds N    10           positive, may be fractional
//       --log_dir DIR              .
//       --debug SW                 off
//       --debug_server_logging SW  off
//       --offline_logging SW       off
//       --offline_client_mode SW   off
//       --stamina_log SW           off
//       --help
//
// A switch (SW) takes on, off, true, false, 1 or 0; given without a value it means on.
class CoachConfig {
  public:
    CoachConfig() = default;

    // Takes the options above from `parser` (those it does not know stay there, for
    // CmdLineParser::failed()). False, with ONE line on standard error naming the first bad
    // option, e.g. coach: bad value for --port: "abc" (a port number 1..65535), when a known
    // option has a bad or missing value; this config is then unchanged. With --help, true
    // whatever the other values, and help() is true: the caller prints the usage and stops.
    bool parse(CmdLineParser& parser);

    // The usage text: every option, its meaning and its default.
    static void printUsage(std::ostream& os);

    const std::string& teamName() const { return M_team_name; }
    const std::string& host() const { return M_host; }
    // The server's online-coach port.
    int port() const { return M_port; }
    // The protocol version the coach asks the server for.
    double version() const { return M_version; }
    bool useFreeform() const { return M_use_freeform; }
    bool useTeamGraphic() const { return M_use_team_graphic; }
    // The XPM file of the team graphic; empty for the built-in logo.
    const std::string& teamGraphicFile() const { return M_team_graphic_file; }
    // Seconds without a message from the server after which the coach gives up.
    double serverWaitSeconds() const { return M_server_wait_seconds; }
    // Where the debug, debug-server and offline logs are written (and read, offline).
    const std::string& logDir() const { return M_log_dir; }
    bool debug() const { return M_debug; }
    bool debugServerLogging() const { return M_debug_server_logging; }
    bool offlineLogging() const { return M_offline_logging; }
    bool offlineClientMode() const { return M_offline_client_mode; }
    // Write LOG_DIR/TEAM-coach.stamina (docs/stamina-log.md), online and in the replay.
    bool staminaLog() const { return M_stamina_log; }
    bool help() const { return M_help; }

    // The checks parse() applies to a team name: 1 to 15 characters, each a letter, a digit,
    // '_', '+' or '-' (what the server's init accepts on every platform).
    static bool isValidTeamName(const std::string& name);

  private:
    std::string M_team_name = "Tavoraskel";
    std::string M_host = "localhost";
    int M_port = 6002;
    double M_version = 19.0;
    bool M_use_freeform = true;
    bool M_use_team_graphic = true;
    std::string M_team_graphic_file;
    double M_server_wait_seconds = 10.0;
    std::string M_log_dir = ".";
    bool M_debug = false;
    bool M_debug_server_logging = false;
    bool M_offline_logging = false;
    bool M_offline_client_mode = false;
    bool M_stamina_log = false;
    bool M_help = false;
};

}  // namespace rcsc

#endif
