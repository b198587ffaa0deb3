/*
 * Turns command-line arguments into a PracticeConfig and supplies the help text. One table lists
 * the options, each with a setter that parses its text, checks the range and writes the field. The
 * parser splits an argument into name and value, finds the table entry and calls its setter,
 * stopping with an error message at the first argument that does not fit. Small factories build
 * the setters for plain int, real and on/off fields, while options with rules of their own carry a
 * lambda in the table.
 */
#include "practice/practice_config.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace practice {

namespace {

// Accepts a whole decimal number within lo and hi, and leaves `out` untouched on failure, so a
// default stays in place. The empty text needs its own test because strtoll would return 0 for it
// with `end` at the terminator, which looks like success.
bool readLong(const std::string& text, long lo, long hi, long& out) {
    if (text.empty()) {
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // `end` must have reached the terminator: "12x" stops at the x and is refused instead of being
    // read as 12.
    if (errno != 0 || *end != '\0' || value < lo || value > hi) {
        return false;
    }
    out = static_cast<long>(value);
    return true;
}

bool readReal(const std::string& text, double lo, double hi, double& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also reads "nan" and "inf". A NaN makes both range comparisons false and would slip
    // through them, so it takes isfinite to refuse it.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || value < lo || value > hi) {
        return false;
    }
    out = value;
    return true;
}

// The words are matched exactly and in lower case, so "On" is refused. `out` changes only on
// success.
bool readBool(const std::string& text, bool& out) {
    if (text == "on" || text == "1" || text == "true" || text == "yes") {
        out = true;
        return true;
    }
    if (text == "off" || text == "0" || text == "false" || text == "no") {
        out = false;
        return true;
    }
    return false;
}

// Team names the way a team's players would send them: safe for every server.
bool validTeamName(const std::string& name) {
    // The limit of 15 counts characters of the plain ASCII set below. Spaces, quotes and
    // parentheses are refused, so a name can stand in a parenthesised message without being
    // escaped.
    if (name.empty() || name.size() > 15) {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '+';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// One row of the option table. `set` returns false for a bad value, and may have written to the
// config by then. `range` completes the parser's messages for a missing or bad value, so its
// wording must be kept in step with the limits the setter checks.
struct Option {
    const char* name;
    bool takes_value;
    const char* range;  // for the error message
    std::function<bool(PracticeConfig&, const std::string&)> set;
};

// Builds a setter bound to one int field through a member pointer. The text is read as a long and
// narrowed afterwards, so `lo` and `hi` must themselves fit in an int.
auto intOption(int PracticeConfig::*member, long lo, long hi) {
    return [member, lo, hi](PracticeConfig& c, const std::string& v) {
        long value = 0;
        if (!readLong(v, lo, hi, value)) {
            return false;
        }
        c.*member = static_cast<int>(value);
        return true;
    };
}

auto realOption(double PracticeConfig::*member, double lo, double hi) {
    return [member, lo, hi](PracticeConfig& c, const std::string& v) {
        // Writes straight into the field, which is fine on bad input because readReal() stores
        // nothing until all its checks pass.
        return readReal(v, lo, hi, c.*member);
    };
}

// "TEXT" or "TEXT@CYCLE": the datagram a named fault picks.
auto namedFault(NamedFault::Kind kind, bool command) {
    return [kind, command](PracticeConfig& c, const std::string& v) {
        NamedFault f;
        f.kind = kind;
        f.command = command;
        f.text = v;
        // The last '@' is the separator, so the text may contain others: "a@b@50" gives the text
        // "a@b" from cycle 50. If no valid cycle follows it, as in "a@b", the whole value is the
        // text and from_cycle keeps its default.
        const std::size_t at = v.rfind('@');
        if (at != std::string::npos && readLong(v.substr(at + 1), 0, 100000000L, f.from_cycle)) {
            f.text = v.substr(0, at);
        }
        // Faults are appended, so giving the option twice asks for two faults, where a repeated
        // plain option replaces the earlier value. An empty text, as from "@50", is reported as a
        // bad value.
        c.named_faults.push_back(f);
        return !f.text.empty();
    };
}

auto boolOption(bool PracticeConfig::*member) {
    return [member](PracticeConfig& c, const std::string& v) { return readBool(v, c.*member); };
}

// The table is built on the first call and lives until the program ends, so the parser can hold a
// pointer to a row. A new option needs a row here and a line in practiceUsage().
const std::vector<Option>& options() {
    static const std::vector<Option> table = {
        {"port", true, "an integer from 0 to 65535", intOption(&PracticeConfig::port, 0, 65535)},
        {"team_l", true, "1 to 15 characters of A-Z a-z 0-9 _ + -",
         [](PracticeConfig& c, const std::string& v) {
             c.team_l = v;
             return validTeamName(v);
         }},
        {"team_r", true, "1 to 15 characters of A-Z a-z 0-9 _ + -",
         [](PracticeConfig& c, const std::string& v) {
             c.team_r = v;
             return validTeamName(v);
         }},
        {"players_delay", true, "milliseconds from 0 to 3600000",
         intOption(&PracticeConfig::players_delay_ms, 0, 3600000)},
        {"seed", true, "an integer from 0 to 4294967295",
         [](PracticeConfig& c, const std::string& v) {
             // The upper limit is the largest 32-bit unsigned value, which is beyond an int, so
             // intOption() cannot serve here.
             long value = 0;
             if (!readLong(v, 0, 4294967295L, value)) {
                 return false;
             }
             c.seed = static_cast<std::uint32_t>(value);
             return true;
         }},
        {"synch", true, "on or off", boolOption(&PracticeConfig::synch)},
        {"cycle_ms", true, "milliseconds from 1 to 10000",
         intOption(&PracticeConfig::cycle_ms, 1, 10000)},
        {"synch_bko_sleep_ms", true, "milliseconds from 0 to 10000",
         intOption(&PracticeConfig::synch_bko_sleep_ms, 0, 10000)},
        {"synch_timeout_ms", true, "milliseconds from 1 to 60000",
         intOption(&PracticeConfig::synch_timeout_ms, 1, 60000)},
        {"half_time", true, "seconds, a positive number up to 100000 or -1 for no limit",
         [](PracticeConfig& c, const std::string& v) {
             double value = 0.0;
             // readReal() sets the outer limits, and the second test cuts out 0 up to 0.1. At ten
             // cycles a second 0.1 is one whole cycle, while 0.05 would be less than one and is
             // refused.
             if (!readReal(v, -1.0, 100000.0, value) || (value >= 0.0 && value < 0.1)) {
                 return false;
             }
             c.half_time = value;
             return true;
         }},
        {"extra_half_time", true, "seconds from 0.1 to 100000",
         realOption(&PracticeConfig::extra_half_time, 0.1, 100000.0)},
        {"nr_normal_halfs", true, "an integer from 1 to 20",
         intOption(&PracticeConfig::nr_normal_halfs, 1, 20)},
        {"nr_extra_halfs", true, "an integer from 0 to 20",
         intOption(&PracticeConfig::nr_extra_halfs, 0, 20)},
        {"kick_off_wait", true, "cycles from 0 to 1000000",
         intOption(&PracticeConfig::kick_off_wait, 0, 1000000)},
        {"game_over_wait", true, "cycles from 0 to 1000000",
         intOption(&PracticeConfig::game_over_wait, 0, 1000000)},
        {"connect_wait", true, "cycles from 0 to 1000000",
         intOption(&PracticeConfig::connect_wait, 0, 1000000)},
        {"wait_for_coach", true, "on or off", boolOption(&PracticeConfig::wait_for_coach)},
        {"drop_ball_time", true, "cycles from 1 to 1000000",
         intOption(&PracticeConfig::drop_ball_time, 1, 1000000)},
        {"subs_max", true, "an integer from 0 to 100",
         intOption(&PracticeConfig::subs_max, 0, 100)},
        {"pt_max", true, "an integer from 0 to 100", intOption(&PracticeConfig::pt_max, 0, 100)},
        {"allow_mult_default_type", true, "on or off",
         boolOption(&PracticeConfig::allow_mult_default_type)},
        {"player_types", true, "an integer from 1 to 100",
         intOption(&PracticeConfig::player_types, 1, 100)},
        {"say_coach_cnt_max", true, "an integer from -1 to 1000000",
         intOption(&PracticeConfig::say_coach_cnt_max, -1, 1000000)},
        {"players_say", true, "on or off", boolOption(&PracticeConfig::players_say)},
        {"version", true, "0 (follow the coach) or a protocol version from 5 to 19",
         [](PracticeConfig& c, const std::string& v) {
             long value = 0;
             // 0 is a legal choice with its own meaning, so the range starts there and the gap
             // from 1 to 4 is refused separately.
             if (!readLong(v, 0, 19, value) || (value > 0 && value < 5)) {
                 return false;
             }
             c.force_version = static_cast<int>(value);
             return true;
         }},
        {"drop", true, "a fraction from 0 to 1", realOption(&PracticeConfig::drop, 0.0, 1.0)},
        {"duplicate", true, "a fraction from 0 to 1",
         realOption(&PracticeConfig::duplicate, 0.0, 1.0)},
        {"reorder", true, "a fraction from 0 to 1", realOption(&PracticeConfig::reorder, 0.0, 1.0)},
        {"garble", true, "a fraction from 0 to 1", realOption(&PracticeConfig::garble, 0.0, 1.0)},
        {"foreign", true, "cycles from 0 to 1000000",
         intOption(&PracticeConfig::foreign, 0, 1000000)},
        {"fault_init", true, "on or off", boolOption(&PracticeConfig::fault_init)},
        {"lose", true, "a text, or TEXT@CYCLE", namedFault(NamedFault::Kind::Lose, false)},
        {"damage", true, "a text, or TEXT@CYCLE", namedFault(NamedFault::Kind::Damage, false)},
        {"lose_command", true, "a text, or TEXT@CYCLE", namedFault(NamedFault::Kind::Lose, true)},
        {"damage_command", true, "a text, or TEXT@CYCLE",
         namedFault(NamedFault::Kind::Damage, true)},
        {"coach_late", true, "a cycle from 0 to 100000000",
         [](PracticeConfig& c, const std::string& v) {
             return readLong(v, 0, 100000000L, c.coach_late);
         }},
        {"race", true, "a count from 0 to 1000, or COUNT@CYCLE",
         [](PracticeConfig& c, const std::string& v) {
             // Unlike the named faults, an '@' here must be followed by a valid cycle: "3@2000"
             // sets race to 3 and race_from to 2000, but "3@" is an error.
             const std::size_t at = v.find('@');
             long count = 0;
             if (at != std::string::npos &&
                 !readLong(v.substr(at + 1), 0, 100000000L, c.race_from)) {
                 return false;
             }
             // Without an '@', `at` is npos and substr() returns the whole value, so "3" is read
             // as the count and race_from keeps its value.
             if (!readLong(v.substr(0, at), 0, 1000, count)) {
                 return false;
             }
             c.race = static_cast<int>(count);
             return true;
         }},
        {"record", true, "a file name",
         [](PracticeConfig& c, const std::string& v) {
             c.record = v;
             return !v.empty();
         }},
        {"summary", false, "",
         [](PracticeConfig& c, const std::string&) { return c.summary = true; }},
        {"quiet", false, "", [](PracticeConfig& c, const std::string&) { return c.quiet = true; }},
        {"help", false, "", [](PracticeConfig& c, const std::string&) { return c.help = true; }},
    };
    return table;
}

}  // namespace

// Arguments are applied from left to right, so the last of two equal plain options wins. On false,
// `error` holds the message and `config` may already contain the options before the bad one, so it
// should not be used. --help only sets a flag: parsing goes on, and a later mistake still fails.
bool parsePracticeOptions(const std::vector<std::string>& args, PracticeConfig& config,
                          std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The length test refuses a bare "--", which has no name after it.
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            error = "unexpected argument '" + arg + "' (options begin with --; see --help)";
            return false;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool has_value = false;
        // The first '=' splits the argument, so a value may contain more of them: "--lose=a=b"
        // gives the value "a=b".
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            // Kept apart from the value because "--record=" does give a value, an empty one. It
            // goes to the setter and is refused there, and the next argument is not taken in its
            // place.
            has_value = true;
        }
        const Option* option = nullptr;
        for (const Option& o : options()) {
            // Names must match in full; abbreviations are not recognised.
            if (name == o.name) {
                option = &o;
                break;
            }
        }
        if (option == nullptr) {
            error = "unknown option --" + name + " (see --help)";
            return false;
        }
        if (!option->takes_value) {
            if (has_value) {
                error = "option --" + name + " takes no value";
                return false;
            }
            option->set(config, value);
            continue;
        }
        if (!has_value) {
            if (i + 1 >= args.size()) {
                error = "option --" + name + " needs a value: " + option->range;
                return false;
            }
            // The next argument is taken whatever it looks like. This lets "--half_time -1" work,
            // but "--record --quiet" records to a file named "--quiet". The increment makes the
            // loop skip the argument used.
            value = args[++i];
        }
        if (!option->set(config, value)) {
            error = "bad value '" + value + "' for --" + name + ": expected " + option->range;
            return false;
        }
    }
    // Checked after the loop because the two names may come in either order, and because one given
    // name can equal the other side's default: "--team_l Sparring" alone is refused.
    if (config.team_l == config.team_r) {
        error = "--team_l and --team_r must differ";
        return false;
    }
    return true;
}

// The defaults and limits in this text are typed by hand, not taken from PracticeConfig or the
// option table, so a change there must be repeated here. It is a raw string: line breaks and
// spacing are printed as they stand, and a closing parenthesis directly followed by a double quote
// would end it early.
std::string practiceUsage() {
    return R"(Usage: practice_server [OPTIONS]

A stand-in for rcssserver's online-coach side: it simulates a match of 22 players and
talks to the left team's coach over UDP on 127.0.0.1.

Connection
  --port N                 online-coach port (default 6002; 0 = any free port). The
                           port is always printed first on stdout as "port N".
  --team_l NAME            our team, whose coach may connect (default Tavoraskel)
  --team_r NAME            the sparring team (default Sparring)
  --players_delay MS       the players connect after MS ms; until then an init gets
                           (error no_such_team) (default 0)
  --version V              send every line in protocol version V (default 0: the
                           version of the coach's init)
Match
  --seed N                 player types, the match and the faults (default 20240601)
  --synch on|off           synchronous mode (default off)
  --cycle_ms MS            cycle length in real-time mode, and the pace in synchronous
                           mode while no coach is waited for (default 100)
  --synch_bko_sleep_ms MS  extra sleep of each synchronous cycle before kick-off (50)
  --synch_timeout_ms MS    how long a synchronous cycle waits for (done) (1250)
  --half_time S            half length in seconds; cycles = S * 10 (default 300)
  --nr_normal_halfs N      (default 2)
  --nr_extra_halfs N       extra halves after a draw (default 0)
  --extra_half_time S      (default 100)
  --kick_off_wait N        cycles in before_kick_off before the kick-off (default 100)
  --connect_wait N         cycles the first kick-off waits for the coach at most (300)
  --wait_for_coach on|off  hold the first kick-off until the coach is connected (on)
  --game_over_wait N       cycles after time_over before the server exits (default 100)
  --drop_ball_time N       cycles before an untaken set play becomes a drop ball (100)
  --subs_max N --pt_max N --allow_mult_default_type on|off --player_types N
  --say_coach_cnt_max N    freeform messages allowed (default 128; -1 = no limit)
  --players_say on|off     the players say their stamina, recovery and chatter (on)
Faults on what goes to the coach (fractions 0..1, from the seed)
  --drop P --duplicate P --reorder P --garble P
  --foreign N              every N cycles a false datagram from another port
  --fault_init on|off      the faults above touch the init burst too (default off)
Faults on one datagram each (TEXT: a part of its text, # for any integer; @CYCLE: not
before that cycle)
  --lose TEXT[@CYCLE]      the first such datagram to the coach is lost
  --damage TEXT[@CYCLE]    ... arrives cut short
  --lose_command TEXT[@CYCLE] / --damage_command TEXT[@CYCLE]   the same, from the coach
  --coach_late CYCLE       the coach's inits go unanswered until CYCLE (it joins late);
                           the kick-off does not wait for it
  --race N[@CYCLE]         the first N set plays after kick-off (from CYCLE on) in which
                           the coach sends a change or a say are taken just before its
                           commands arrive
Output
  --record FILE            JSON lines: every datagram and the truth of every cycle
  --summary                print a summary of the match at its end
  --quiet                  no progress lines on stderr
  --help                   this text
)";
}

}  // namespace practice
