/*
 * Turns the command line into a checked CoachConfig. parse() works on a copy of the current config
 * and fills it through an OptionReader, which takes one option at a time from the CmdLineParser,
 * checks its value and remembers the first problem. Every known option is taken even after a
 * problem, so what stays in the parser is only what parse() does not know. The copy replaces the
 * config at the end, when help is on or no problem was found; otherwise the problem goes to
 * standard error and the config stays as it was.
 */
#include <rcsc/param/coach_config.h>

#include <rcsc/param/cmd_line_parser.h>
#include <rcsc/param/param_list_reader.h>
#include <rcsc/protocol/sexp_reader.h>

#include <cmath>
#include <iostream>

namespace rcsc {

namespace {

// Counted in bytes, as std::string::size() does. The team_name hint in parse() and the usage text
// repeat the number.
constexpr std::size_t kMaxTeamNameLength = 15;

// Reads the options one by one into a config, keeping the first problem for the one line
// parse() writes.
class OptionReader {
  public:
    explicit OptionReader(CmdLineParser& parser) : M_parser(parser) {}

    const std::string& error() const { return M_error; }

    // A value option; `hint` says what a good value is. False when the option was not given
    // or its value is missing or fails `check`.
    template <typename Check>
    bool readValue(const char* long_name, const char* short_name, const char* hint,
                   std::string& out, Check check) {
        // Taking comes before the checks, so an option with a bad value still counts as known to
        // CmdLineParser::failed().
        const CmdLineParser::Option opt = M_parser.take(long_name, short_name);
        if (!opt.given) {
            return false;
        }
        if (!opt.has_value) {
            fail(std::string("missing value for --") + long_name + " (" + hint + ")");
            return false;
        }
        // The check may also store a parsed number through its capture, even for a value it then
        // refuses; out is written only after it passes.
        if (!check(opt.value)) {
            fail(std::string("bad value for --") + long_name + ": " + quoteForLog(opt.value) +
                 " (" + hint + ")");
            return false;
        }
        out = opt.value;
        return true;
    }

    // For options whose text is the value itself: readValue() writes straight into the config
    // member, so its result is not needed.
    void readText(const char* long_name, const char* short_name, const char* hint, std::string& out,
                  bool (*check)(const std::string&)) {
        readValue(long_name, short_name, hint, out, check);
    }

    // Changes out only for a word it accepts. The comparison is exact, so "ON" is a problem and
    // not a spelling of on.
    void readSwitch(const char* long_name, bool& out) {
        const CmdLineParser::Option opt = M_parser.take(long_name);
        if (!opt.given) {
            return;
        }
        // Only a switch with no value at all means on: "--debug=" has a value, the empty text, and
        // ends in fail() below.
        if (!opt.has_value) {
            out = true;
            return;
        }
        const std::string& v = opt.value;
        if (v == "on" || v == "true" || v == "1") {
            out = true;
        } else if (v == "off" || v == "false" || v == "0") {
            out = false;
        } else {
            fail(std::string("bad value for --") + long_name + ": " + quoteForLog(v) +
                 " (on, off, true, false, 1 or 0)");
        }
    }

  private:
    // The first problem is the first in the order parse() reads the options, not in that of the
    // command line: "--version 2 -p x" reports the port.
    void fail(const std::string& line) {
        if (M_error.empty()) {
            M_error = line;
        }
    }

    // Held by reference: the parser must outlive the reader, and the caller sees the marks set
    // through it.
    CmdLineParser& M_parser;
    std::string M_error;
};

bool isNonEmpty(const std::string& text) {
    return !text.empty();
}

// Lets an empty value through, which for the team graphic file selects the built-in logo.
bool isAnyText(const std::string&) {
    return true;
}

}  // namespace

bool CoachConfig::isValidTeamName(const std::string& name) {
    if (name.empty() || name.size() > kMaxTeamNameLength) {
        return false;
    }
    for (char c : name) {
        // Explicit ranges keep the test independent of the locale; bytes outside ASCII are
        // refused.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool CoachConfig::parse(CmdLineParser& parser) {
    // Starting from the current values and not from the defaults means that options not given keep
    // what an earlier parse() set.
    CoachConfig next = *this;
    OptionReader reader(parser);

    reader.readText("team_name", "t", "1 to 15 letters, digits, '_', '+' or '-'", next.M_team_name,
                    &CoachConfig::isValidTeamName);
    reader.readText("host", "h", "a host name or address", next.M_host, &isNonEmpty);

    std::string text;
    int port = 0;
    // The lambda stores into the local port before the range is tested, so the config takes the
    // number only once the whole check has passed.
    if (reader.readValue("port", "p", "a port number 1..65535", text,
                         [&port](const std::string& v) {
                             return parseInt(v, port) && port >= 1 && port <= 65535;
                         })) {
        next.M_port = port;
    }
    double version = 0.0;
    // Both ends are included and fractions count: 14.5 passes, 12.9 and 19.5 do not. A NaN would
    // fail the comparisons.
    if (reader.readValue("version", "", "a protocol version 13..19", text,
                         [&version](const std::string& v) {
                             return parseDouble(v, version) && version >= 13.0 && version <= 19.0;
                         })) {
        next.M_version = version;
    }
    reader.readSwitch("use_freeform", next.M_use_freeform);
    reader.readSwitch("use_team_graphic", next.M_use_team_graphic);
    reader.readText("team_graphic_file", "g", "an XPM file", next.M_team_graphic_file, &isAnyText);
    double seconds = 0.0;
    if (reader.readValue("server_wait_seconds", "", "a positive number of seconds", text,
                         [&seconds](const std::string& v) {
                             return parseDouble(v, seconds) && seconds > 0.0;
                         })) {
        next.M_server_wait_seconds = seconds;
    }
    reader.readText("log_dir", "", "a directory", next.M_log_dir, &isNonEmpty);
    reader.readSwitch("debug", next.M_debug);
    reader.readSwitch("debug_server_logging", next.M_debug_server_logging);
    reader.readSwitch("offline_logging", next.M_offline_logging);
    reader.readSwitch("offline_client_mode", next.M_offline_client_mode);
    reader.readSwitch("stamina_log", next.M_stamina_log);
    reader.readSwitch("help", next.M_help);

    // Asking for the usage wins over everything else on the line.
    if (next.M_help) {
        *this = next;
        return true;
    }
    if (!reader.error().empty()) {
        std::cerr << "coach: " << reader.error() << std::endl;
        return false;
    }
    *this = next;
    return true;
}

// Written by hand: the names, ranges and defaults here must follow the calls in parse() and the
// member initializers of CoachConfig.
void CoachConfig::printUsage(std::ostream& os) {
    os << "Usage: tavoraskel_coach [OPTION]...\n"
          "The online coach of a RoboCup Soccer Simulation 2D team.\n"
          "\n"
          "  -t, --team_name NAME            the team to coach: 1 to 15 letters, digits,\n"
          "                                  '_', '+' or '-' (default: Tavoraskel)\n"
          "  -h, --host HOST                 the server's host (default: localhost)\n"
          "  -p, --port PORT                 the server's online-coach port (default: 6002)\n"
          "      --version VER               the protocol version, 13 to 19 (default: 19)\n"
          "      --use_freeform SW           tell the players the opponents' types in\n"
          "                                  freeform messages (default: on)\n"
          "      --use_team_graphic SW       upload the team graphic (default: on)\n"
          "  -g, --team_graphic_file FILE    the team graphic, an XPM file\n"
          "                                  (default: the built-in logo)\n"
          "      --server_wait_seconds N     give up after N seconds without a message\n"
          "                                  from the server (default: 10)\n"
          "      --log_dir DIR               where the logs are written (default: .)\n"
          "      --debug SW                  write the debug log (default: off)\n"
          "      --debug_server_logging SW   write the debug-monitor messages to a file\n"
          "                                  (default: off)\n"
          "      --offline_logging SW        record every message from the server, to\n"
          "                                  replay it later (default: off)\n"
          "      --offline_client_mode SW    replay a recorded session instead of\n"
          "                                  connecting to a server (default: off)\n"
          "      --stamina_log SW            write every player's estimated stamina,\n"
          "                                  effort and recovery each cycle (default: off)\n"
          "      --help                      print this text and exit\n"
          "\n"
          "A switch SW is on, off, true, false, 1 or 0; a switch given alone means on.\n"
          "Values follow their option as the next word or after '=' (--port=6002).\n";
}

}  // namespace rcsc
