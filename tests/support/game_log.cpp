/*
 * Parses two kinds of match log text into the structures the tests compare against. Both readers
 * load a fixture whole, walk it line by line and pick lines by their leading or embedded markers,
 * ignoring the rest. For the game log, a forward-only cursor reads the show lines by position,
 * while parameter lines become maps from name to number. The play mode is carried from its own
 * line to the shows after it, so lines must be taken in file order.
 */
#include "tests/support/game_log.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testsupport {

namespace {

// A cursor over one line; every read skips the blanks before it.
class Cursor {
  public:
    // Keeps a pointer into the string, so the line must outlive the cursor and stay unmodified.
    explicit Cursor(const std::string& line) : M_p(line.c_str()) {}
    double number() {
        char* end = nullptr;
        const double v = std::strtod(M_p, &end);
        // A failed read returns 0, leaves the cursor in place and clears the flag for good, so
        // callers can read a run of numbers and test ok() once at the end.
        M_ok = M_ok && end != M_p;
        M_p = end;
        return v;
    }
    unsigned hex() {
        char* end = nullptr;
        // Base 16 accepts digits with or without a 0x prefix.
        const unsigned long v = std::strtoul(M_p, &end, 16);
        M_ok = M_ok && end != M_p;
        M_p = end;
        return static_cast<unsigned>(v);
    }
    // Moves past the next `text`; false (and stays) when there is none.
    bool skipPast(const char* text) {
        const char* at = std::strstr(M_p, text);
        if (!at) {
            return false;
        }
        M_p = at + std::strlen(text);
        return true;
    }
    bool ok() const { return M_ok; }

  private:
    const char* M_p;
    bool M_ok = true;
};

bool readPlayer(Cursor& c, LogPlayer& p) {
    p.type = static_cast<int>(c.number());
    p.state = c.hex();
    p.x = c.number();
    p.y = c.number();
    p.vx = c.number();
    p.vy = c.number();
    p.body = c.number();
    // The search jumps over whatever stands between the body angle and the stamina group.
    if (!c.skipPast("(s ")) {
        return false;
    }
    p.stamina = c.number();
    p.effort = c.number();
    p.recovery = c.number();
    p.capacity = c.number();
    if (!c.skipPast("(c ")) {
        return false;
    }
    c.number();  // kicks
    p.dashes = static_cast<int>(c.number());
    return c.ok();
}

bool readShow(const std::string& line, const std::string& mode, LogShow& show) {
    Cursor c(line);
    // The result can be ignored because readGameLog passes only lines that begin with this text.
    c.skipPast("(show ");
    show.time = static_cast<long>(c.number());
    show.mode = mode;
    if (!c.skipPast("((b) ")) {
        return false;
    }
    show.ball_x = c.number();
    show.ball_y = c.number();
    show.ball_vx = c.number();
    show.ball_vy = c.number();
    for (int i = 0; i < 22; ++i) {
        char head[16];
        // Index 0 gives "((l 1) " and index 12 gives "((r 2) ". The search only moves forward, so
        // players must be logged in this order.
        std::snprintf(head, sizeof(head), "((%c %d) ", i < 11 ? 'l' : 'r', i % 11 + 1);
        if (!c.skipPast(head) || !readPlayer(c, show.players[static_cast<std::size_t>(i)])) {
            return false;
        }
    }
    return c.ok();
}

// "(HEAD (name value)(name value)...)": every value that is a number.
std::map<std::string, double> numbersOf(const std::string& line) {
    std::map<std::string, double> out;
    // Starting at 1 steps over the parenthesis that opens the line itself.
    std::size_t at = line.find('(', 1);
    while (at != std::string::npos) {
        const std::size_t name_end = line.find(' ', at + 1);
        const std::size_t value_end = line.find(')', name_end);
        if (name_end == std::string::npos || value_end == std::string::npos) {
            break;
        }
        const std::string value = line.substr(name_end + 1, value_end - name_end - 1);
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        // The number must fill the whole value: "0.5" is kept, while "1 2" or a quoted string is
        // dropped.
        if (end != value.c_str() && *end == '\0') {
            out[line.substr(at + 1, name_end - at - 1)] = v;
        }
        at = line.find('(', value_end);
    }
    return out;
}

}  // namespace

GameLog readGameLog(const std::string& name) {
    GameLog log;
    std::istringstream in(readFile(fixturePath(name)));
    std::string line;
    std::string mode;
    while (std::getline(in, line)) {
        if (line.rfind("(show ", 0) == 0) {
            LogShow show;
            if (!readShow(line, mode, show)) {
                ADD_FAILURE() << name << ": cannot read " << line.substr(0, 80);
                // The shows read before the bad line are still returned.
                return log;
            }
            log.shows.push_back(std::move(show));
        } else if (line.rfind("(playmode ", 0) == 0) {
            std::istringstream words(line.substr(10));
            long t = 0;
            words >> t >> mode;
            // The closing parenthesis sticks to the mode word, as in "play_on)".
            if (!mode.empty() && mode.back() == ')') {
                mode.pop_back();
            }
        } else if (line.rfind("(player_type ", 0) == 0) {
            const auto values = numbersOf(line);
            const auto id = values.find("id");
            if (id != values.end()) {
                log.types[static_cast<int>(id->second)] = values;
            }
        } else if (line.rfind("(server_param ", 0) == 0) {
            log.server = numbersOf(line);
        }
    }
    return log;
}

PlayerCommands readPlayerCommands(const std::string& name, const std::string& left_team) {
    PlayerCommands out;
    std::istringstream in(readFile(fixturePath(name)));
    std::string line;
    while (std::getline(in, line)) {
        // "T,S<TAB>Recv TEAM_UNUM: COMMANDS"
        const std::size_t tab = line.find("\tRecv ");
        const std::size_t colon = line.find(": ", tab);
        // Searching back from the colon splits at the last underscore, so a team name may contain
        // underscores itself: "My_Team_7" gives "My_Team" and 7.
        const std::size_t underscore = line.rfind('_', colon);
        if (tab == std::string::npos || colon == std::string::npos ||
            underscore == std::string::npos || underscore < tab ||
            line.compare(underscore + 1, 5, "Coach") == 0) {
            continue;
        }
        const long t = std::atol(line.c_str());
        const long s = std::atol(line.c_str() + line.find(',') + 1);
        // Any name other than left_team counts as the right side.
        const bool left = line.compare(tab + 6, underscore - tab - 6, left_team) == 0;
        const int unum = std::atoi(line.c_str() + underscore + 1);
        if (unum >= 1 && unum <= 11) {
            // Right player 3 gets index 13. A later line for the same player and time replaces the
            // earlier one.
            out[{t, s}][(left ? 0 : 11) + unum - 1] = line.substr(colon + 2);
        }
    }
    return out;
}

}  // namespace testsupport
