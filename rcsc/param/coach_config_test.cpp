/*
 * Tests CoachConfig::parse() and CmdLineParser together on whole command lines. parserOf() builds
 * a parser from a list of words, and run() parses with a fresh config and gathers the result, the
 * text on standard error and the leftovers in one Outcome. The test of bad values drives the
 * parser itself, since it needs a config that already holds other values. The last test uses
 * CmdLineParser alone, with argv arrays of its own.
 */
#include <rcsc/param/coach_config.h>

#include <rcsc/param/cmd_line_parser.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rcsc {
namespace {

struct Outcome {
    bool result = false;
    std::string error;      // standard error
    bool failed = false;    // CmdLineParser::failed()
    std::string leftovers;  // CmdLineParser::print()
    CoachConfig config;
};

// The command line "tavoraskel_coach ARGS...".
CmdLineParser parserOf(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"tavoraskel_coach"};
    for (const std::string& a : args) {
        // The pointers borrow from args; that is enough, because the parser copies the words in
        // its constructor.
        argv.push_back(a.c_str());
    }
    // This argv has no null entry at its end, so argc alone bounds it.
    return CmdLineParser(static_cast<int>(argv.size()), argv.data());
}

Outcome run(const std::vector<std::string>& args) {
    CmdLineParser parser = parserOf(args);
    Outcome out;
    // The capture must be ended by GetCapturedStderr() before another one starts, as GoogleTest
    // allows one at a time.
    testing::internal::CaptureStderr();
    out.result = out.config.parse(parser);
    out.error = testing::internal::GetCapturedStderr();
    // Read after parse(): before it no option is marked as taken, and every argument would count
    // as left over.
    out.failed = parser.failed();
    std::ostringstream os;
    parser.print(os);
    out.leftovers = os.str();
    return out;
}

// An empty command line succeeds, prints nothing and leaves the defaults. The expected values
// repeat the member initializers of the class, so a changed default must be changed here too.
TEST(CoachConfig, Defaults) {
    const Outcome o = run({});
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.error, "");
    EXPECT_FALSE(o.failed);
    EXPECT_EQ(o.leftovers, "");
    const CoachConfig& c = o.config;
    EXPECT_EQ(c.teamName(), "Tavoraskel");
    EXPECT_EQ(c.host(), "localhost");
    EXPECT_EQ(c.port(), 6002);
    EXPECT_EQ(c.version(), 19.0);
    EXPECT_TRUE(c.useFreeform());
    EXPECT_TRUE(c.useTeamGraphic());
    EXPECT_EQ(c.teamGraphicFile(), "");
    EXPECT_EQ(c.serverWaitSeconds(), 10.0);
    EXPECT_EQ(c.logDir(), ".");
    EXPECT_FALSE(c.debug());
    EXPECT_FALSE(c.debugServerLogging());
    EXPECT_FALSE(c.offlineLogging());
    EXPECT_FALSE(c.staminaLog());
    EXPECT_FALSE(c.offlineClientMode());
    EXPECT_FALSE(c.help());
}

TEST(CoachConfig, ValuesInEveryForm) {
    const Outcome o = run({"-t", "Alpha_2", "--host=10.0.0.7", "-p", "16002", "--version", "14.5",
                           "-g", "logo.xpm", "--server_wait_seconds=0.5", "--log_dir", "/tmp/l"});
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.error, "");
    EXPECT_FALSE(o.failed);
    EXPECT_EQ(o.config.teamName(), "Alpha_2");
    EXPECT_EQ(o.config.host(), "10.0.0.7");
    EXPECT_EQ(o.config.port(), 16002);
    EXPECT_EQ(o.config.version(), 14.5);
    EXPECT_EQ(o.config.teamGraphicFile(), "logo.xpm");
    EXPECT_EQ(o.config.serverWaitSeconds(), 0.5);
    EXPECT_EQ(o.config.logDir(), "/tmp/l");

    // Long and short names of one option: the last one counts.
    const Outcome last = run({"--team_name", "First", "-t", "Second", "--port=1", "-p=65535"});
    // Second replaces First although one name is long and the other short, because take() matches
    // both in a single pass over the items. Port 65535 replaces 1 in the same way.
    EXPECT_TRUE(last.result);
    EXPECT_FALSE(last.failed);
    EXPECT_EQ(last.config.teamName(), "Second");
    EXPECT_EQ(last.config.port(), 65535);
}

// Each case checks two switches with opposite defaults, debug off and use_freeform on, so that
// both setting and clearing are seen to take effect.
TEST(CoachConfig, Switches) {
    struct Case {
        std::vector<std::string> args;
        bool debug;
        bool use_freeform;
    };
    // In the first case use_freeform is true because it is not given. In the fifth it is the last
    // word and so has no value, which also means on.
    const Case cases[] = {
        {{"--debug"}, true, true},
        {{"--debug", "--use_freeform", "off"}, true, false},
        {{"--debug", "on", "--use_freeform=false"}, true, false},
        {{"--debug=true", "--use_freeform", "0"}, true, false},
        {{"--debug", "1", "--use_freeform"}, true, true},
        {{"--debug", "off", "--use_freeform", "true"}, false, true},
        {{"--debug=0", "--use_freeform=1"}, false, true},
        {{"--debug", "false", "--debug"}, true, true},  // the last one counts
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_TRUE(o.result) << o.error;
        EXPECT_FALSE(o.failed) << o.leftovers;
        EXPECT_EQ(o.config.debug(), c.debug) << c.args[0];
        EXPECT_EQ(o.config.useFreeform(), c.use_freeform) << c.args[0];
    }
    const Outcome all =
        run({"--use_team_graphic", "off", "--debug_server_logging", "--offline_logging", "on",
             "--offline_client_mode", "true", "--stamina_log"});
    // A switch alone occurs here both before another option and as the last word; in neither place
    // is there a word to use as its value.
    EXPECT_TRUE(all.result);
    EXPECT_TRUE(all.config.staminaLog());
    EXPECT_FALSE(all.config.useTeamGraphic());
    EXPECT_TRUE(all.config.debugServerLogging());
    EXPECT_TRUE(all.config.offlineLogging());
    EXPECT_TRUE(all.config.offlineClientMode());
}

TEST(CoachConfig, BadValuesFailWithOneLineAndChangeNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    // The limits are probed from outside: 0 and 65536 for the port, 12.9 and 19.5 for the version,
    // 16 characters for the name. "-1" is a bad value and not a missing one, because a dash before
    // a digit does not start an option. In "-p --debug" the next word is an option, so the port
    // has no value. The accented name is short enough in bytes and fails on its characters.
    const Case cases[] = {
        {{"-p", "abc"}, "coach: bad value for --port: \"abc\" (a port number 1..65535)"},
        {{"--port=0"}, "coach: bad value for --port: \"0\" (a port number 1..65535)"},
        {{"--port", "65536"}, "coach: bad value for --port: \"65536\" (a port number 1..65535)"},
        {{"--port", "-1"}, "coach: bad value for --port: \"-1\" (a port number 1..65535)"},
        {{"--port", "6002.5"}, "coach: bad value for --port: \"6002.5\" (a port number 1..65535)"},
        {{"--port"}, "coach: missing value for --port (a port number 1..65535)"},
        {{"-p", "--debug"}, "coach: missing value for --port (a port number 1..65535)"},
        {{"--version", "12.9"},
         "coach: bad value for --version: \"12.9\" (a protocol version 13..19)"},
        {{"--version", "19.5"},
         "coach: bad value for --version: \"19.5\" (a protocol version 13..19)"},
        {{"--version", "nineteen"},
         "coach: bad value for --version: \"nineteen\" (a protocol version 13..19)"},
        {{"--debug", "yes"},
         "coach: bad value for --debug: \"yes\" (on, off, true, false, 1 or 0)"},
        {{"--use_freeform=ON"},
         "coach: bad value for --use_freeform: \"ON\" (on, off, true, false, 1 or 0)"},
        {{"--offline_logging="},
         "coach: bad value for --offline_logging: \"\" (on, off, true, false, 1 or 0)"},
        {{"-t", "Team Name"},
         "coach: bad value for --team_name: \"Team Name\" (1 to 15 letters, digits, '_', '+' "
         "or '-')"},
        {{"-t", "Sixteen_chars_xx"},
         "coach: bad value for --team_name: \"Sixteen_chars_xx\" (1 to 15 letters, digits, "
         "'_', '+' or '-')"},
        {{"--team_name="},
         "coach: bad value for --team_name: \"\" (1 to 15 letters, digits, '_', '+' or '-')"},
        {{"-t", "a.b"},
         "coach: bad value for --team_name: \"a.b\" (1 to 15 letters, digits, '_', '+' or "
         "'-')"},
        {{"-t", "caf\xc3\xa9"},
         "coach: bad value for --team_name: \"caf\xc3\xa9\" (1 to 15 letters, digits, '_', '+' "
         "or '-')"},
        {{"--server_wait_seconds", "0"},
         "coach: bad value for --server_wait_seconds: \"0\" (a positive number of seconds)"},
        {{"--server_wait_seconds", "-2"},
         "coach: bad value for --server_wait_seconds: \"-2\" (a positive number of seconds)"},
        {{"--server_wait_seconds", "soon"},
         "coach: bad value for --server_wait_seconds: \"soon\" (a positive number of seconds)"},
        {{"--host="}, "coach: bad value for --host: \"\" (a host name or address)"},
        {{"-h"}, "coach: missing value for --host (a host name or address)"},
        {{"--log_dir="}, "coach: bad value for --log_dir: \"\" (a directory)"},
        // Only the first problem is told.
        {{"-p", "x", "--version", "2"},
         "coach: bad value for --port: \"x\" (a port number 1..65535)"},
        // A value that would break the line is shown on one.
        {{"-t", "a\nb"},
         "coach: bad value for --team_name: \"a?b\" (1 to 15 letters, digits, '_', '+' or "
         "'-')"},
    };
    for (const Case& c : cases) {
        CmdLineParser parser = parserOf(c.args);
        CoachConfig config;
        // These values differ from the defaults and from the cases, so a config reset or partly
        // overwritten by the failed parse would show.
        CmdLineParser before = parserOf({"-p", "7000", "-t", "Before"});
        ASSERT_TRUE(config.parse(before));
        // The capture begins after the preparing parse, so it holds the output of the failing one
        // alone.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(config.parse(parser)) << c.line;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.line) + "\n");
        EXPECT_EQ(config.port(), 7000) << c.line;
        EXPECT_EQ(config.teamName(), "Before") << c.line;
        // The bad option was still taken: it is not also an unsupported one.
        EXPECT_FALSE(parser.failed()) << c.line;
    }
}

// Unsupported arguments do not make parse() fail: it returns true and prints nothing, and the
// caller learns of them from failed() and print().
TEST(CoachConfig, UnknownOptionsAndStrayArgumentsAreLeftOver) {
    struct Case {
        std::vector<std::string> args;
        const char* leftovers;
    };
    // The leftovers keep the order of the command line. In "--team_name Alpha Beta" the option
    // takes one word only, which leaves Beta. A lone "-" is a stray word, while "--" is an option
    // with an empty name. Names are compared with their case, so "--TEAM_NAME" is unknown.
    const Case cases[] = {
        {{"--unknown"}, "--unknown"},
        {{"--unknown", "value", "-p", "6000"}, "--unknown value"},
        {{"--unknown=value", "--debug"}, "--unknown=value"},
        {{"--unknown", "--debug"}, "--unknown"},
        {{"-x", "1", "-t", "Alpha"}, "-x 1"},
        {{"stray", "-t", "Alpha", "another"}, "stray another"},
        {{"--team_name", "Alpha", "Beta"}, "Beta"},
        {{"-team_name", "Alpha"}, "-team_name Alpha"},  // one dash: a short option
        {{"--TEAM_NAME", "Alpha"}, "--TEAM_NAME Alpha"},
        {{"-", "--"}, "- --"},
        {{"--a", "-5", "--b"}, "--a -5 --b"},  // a negative number is a value
    };
    for (const Case& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_TRUE(o.result) << c.leftovers << ": " << o.error;
        EXPECT_EQ(o.error, "");
        EXPECT_TRUE(o.failed) << c.leftovers;
        EXPECT_EQ(o.leftovers, c.leftovers);
    }
    // The known options among them are read.
    const Outcome o = run({"--unknown", "value", "-p", "6000", "stray"});
    // The word 6000 already belongs to "-p", so the "stray" after it is not absorbed as a value
    // and is left over on its own.
    EXPECT_EQ(o.config.port(), 6000);
    EXPECT_EQ(o.leftovers, "--unknown value stray");
}

// With help on, parse() returns true and prints nothing, even though a bad value was recorded
// while the options were read.
TEST(CoachConfig, HelpWinsOverBadValues) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"--port", "abc", "--help"}, {"--help", "on", "--debug=maybe"}}) {
        const Outcome o = run(args);
        EXPECT_TRUE(o.result);
        EXPECT_TRUE(o.config.help());
        EXPECT_EQ(o.error, "");
    }
    EXPECT_FALSE(run({"--help=off"}).config.help());
}

TEST(CoachConfig, UsageNamesEveryOptionAndItsDefault) {
    std::ostringstream os;
    CoachConfig::printUsage(os);
    const std::string usage = os.str();
    // The blank after "--debug" matters: without it "--debug_server_logging" would satisfy the
    // search even if the debug switch were gone from the text.
    for (const char* text : {"-t, --team_name",
                             "Tavoraskel",
                             "-h, --host",
                             "localhost",
                             "-p, --port",
                             "6002",
                             "--version",
                             "13 to 19",
                             "--use_freeform",
                             "--use_team_graphic",
                             "-g, --team_graphic_file",
                             "built-in logo",
                             "--server_wait_seconds",
                             "(default: 10)",
                             "--log_dir",
                             "(default: .)",
                             "--debug ",
                             "--debug_server_logging",
                             "--offline_logging",
                             "--offline_client_mode",
                             "--stamina_log",
                             "--help"}) {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(usage.back(), '\n');
}

TEST(CmdLineParser, TheProgramNameIsNeverAnOption) {
    // The first entry looks like an option but is kept as the program name; the port comes from
    // "-p 6000".
    const char* const argv[] = {"--port", "-p", "6000", nullptr};
    CmdLineParser parser(3, argv);
    EXPECT_EQ(parser.programName(), "--port");
    const CmdLineParser::Option port = parser.take("port", "p");
    EXPECT_TRUE(port.given);
    EXPECT_EQ(port.value, "6000");
    EXPECT_FALSE(parser.failed());

    // argc beyond the arguments: the null entry ends them.
    const char* const short_argv[] = {"coach", "--debug", nullptr};
    // argc says 5 but the array holds two words: the loop has to stop at the null entry, or it
    // would read past the array.
    CmdLineParser short_parser(5, short_argv);
    EXPECT_TRUE(short_parser.take("debug").given);
    EXPECT_FALSE(short_parser.failed());

    CmdLineParser none(0, nullptr);
    EXPECT_FALSE(none.failed());
    EXPECT_FALSE(none.take("debug").given);
}

}  // namespace
}  // namespace rcsc
