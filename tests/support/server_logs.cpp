/*
 * Turns a match's logs into plain structs: a game log into GameLog, a text log into TextLogEntry
 * records and a coach's datagram log into strings. readGameLog checks the header, then passes each
 * line to readGameLogLine, which picks a reader by the line's prefix; those readers parse with
 * rcsc::SExpReader and fill the shared GameLog. A line that a reader rejects raises a counter and
 * reading goes on, while a file that cannot be opened ends the call with a reason in `why`. The
 * GameLog queries work on the finished log and rely on frames being stored in file order.
 */
#include "tests/support/server_logs.h"

#include <rcsc/protocol/sexp_reader.h>

#include <cstdio>
#include <fstream>
#include <string_view>

namespace testsupport {

namespace {

// "(NAME VALUE)(NAME VALUE)..." after the message's own name, into `out`.
void readParamList(std::string_view line, std::map<std::string, std::string>& out) {
    rcsc::SExpReader reader(line);
    std::string_view word;
    if (!reader.open() || !reader.atom(word)) {
        return;
    }
    while (reader.open()) {
        std::string_view name;
        std::string_view value;
        if (!reader.atom(name)) {
            return;
        }
        // A value that is neither an atom nor a quoted string is stored as empty, so the name is
        // still recorded; a repeated name keeps its last value.
        if (!reader.atom(value) && !reader.string(value)) {
            value = {};
        }
        out[std::string(name)] = std::string(value);
        if (!reader.skipToClose()) {
            return;
        }
    }
}

// "((l 3) TYPE STATE x y vx vy body neck ... (s st ef rec cap) ...)", the reader after
// the player's "(l 3)".
bool readShownPlayer(rcsc::SExpReader& reader, ShownPlayer& player) {
    if (!reader.integer(player.type)) {
        return false;
    }
    // Walks the items of the player's list: bare atoms are skipped, a nested "s" list is read and
    // other nested lists are passed over. `present` is set only at the closing parenthesis, so a
    // player cut off midway makes the whole show line fail.
    while (!reader.failed()) {
        const rcsc::SExpReader::Token token = reader.peek();
        if (token.kind == rcsc::SExpReader::Kind::Close) {
            reader.close();
            player.present = true;
            return true;
        }
        if (token.kind != rcsc::SExpReader::Kind::Open) {
            if (!reader.skip()) {
                return false;
            }
            continue;
        }
        reader.open();
        if (reader.symbol("s")) {
            if (!reader.number(player.stamina) || !reader.number(player.effort) ||
                !reader.number(player.recovery) || !reader.number(player.capacity)) {
                return false;
            }
        }
        if (!reader.skipToClose()) {
            return false;
        }
    }
    return false;
}

bool readShow(std::string_view line, ShowFrame& frame) {
    rcsc::SExpReader reader(line);
    if (!reader.open() || !reader.symbol("show") || !reader.integer(frame.time)) {
        return false;
    }
    while (reader.open()) {
        std::string_view side;
        int unum = 0;
        if (!reader.open() || !reader.atom(side)) {
            return false;
        }
        if (side == "b") {
            // The ball's entry is two lists deep here, so the first call leaves the inner list
            // that names it and the second leaves the entry itself.
            if (!reader.skipToClose() || !reader.skipToClose()) {
                return false;
            }
            continue;
        }
        // The number must be checked before it is used as an index: sides l and r with 1 to 11 map
        // onto slots 0 to 21, for example r3 to 11 + 3 - 1 = 13.
        if ((side != "l" && side != "r") || !reader.integer(unum) || unum < 1 || unum > 11 ||
            !reader.close()) {
            return false;
        }
        ShownPlayer& player =
            frame.players[static_cast<std::size_t>((side == "l" ? 0 : 11) + unum - 1)];
        if (!readShownPlayer(reader, player)) {
            return false;
        }
    }
    return reader.close();
}

// '(msg T 1 "(team_graphic_l (X Y "8 8 N 1" ... "pixels")")': the server writes the tile
// one closing parenthesis short, so the tile's text runs to the last '")'.
bool readTile(std::string_view line, LoggedTile& tile) {
    const std::string_view key = "\"(team_graphic_";
    const std::size_t at = line.find(key);
    // Guarantees that a side letter follows the key, so that both the index and the substr below
    // stay within the line.
    if (at == std::string_view::npos || line.size() < at + key.size() + 1) {
        return false;
    }
    // A separate reader takes the time from the outer message, because the tile sits inside a
    // quoted string and is parsed by a second reader starting just after the side letter.
    rcsc::SExpReader head(line);
    if (!head.open() || !head.symbol("msg") || !head.integer(tile.time)) {
        return false;
    }
    tile.side = line[at + key.size()];
    std::string_view rest = line.substr(at + key.size() + 1);
    rcsc::SExpReader reader(rest);
    if ((tile.side != 'l' && tile.side != 'r') || !reader.open() || !reader.integer(tile.x) ||
        !reader.integer(tile.y)) {
        return false;
    }
    rest = rest.substr(reader.offset());
    // Searching from the back finds the end of the outer message, not a quote and parenthesis
    // inside the tile. For a tail of "pixels")") the body ends as "pixels") and the loop below
    // strips the parenthesis; it stops at the closing quote, so parentheses within the pixels
    // stay.
    const std::size_t end = rest.rfind("\")");
    const std::size_t first = rest.find('"');
    if (end == std::string_view::npos || first == std::string_view::npos || end < first) {
        return false;
    }
    std::string_view body = rest.substr(first, end - first);
    while (!body.empty() && body.back() == ')') {
        body.remove_suffix(1);
    }
    tile.text = std::string(body);
    return true;
}

bool readTeam(std::string_view line, GameLog& log) {
    rcsc::SExpReader reader(line);
    long time = 0;
    std::string_view left;
    std::string_view right;
    if (!reader.open() || !reader.symbol("team") || !reader.integer(time) || !reader.atom(left) ||
        !reader.atom(right) || !reader.integer(log.score_l) || !reader.integer(log.score_r)) {
        return false;
    }
    // Each team line overwrites the one before, so after the whole log these fields and the scores
    // come from the last one.
    log.team_l = std::string(left);
    log.team_r = std::string(right);
    return true;
}

bool readPlaymode(std::string_view line, GameLog& log) {
    rcsc::SExpReader reader(line);
    long time = 0;
    std::string_view mode;
    if (!reader.open() || !reader.symbol("playmode") || !reader.integer(time) ||
        !reader.atom(mode)) {
        return false;
    }
    log.playmodes.emplace_back(time, std::string(mode));
    return true;
}

// False means a line of a known kind that could not be read, which the caller counts. Kinds not
// handled here, and messages without a tile, return true and are passed over.
bool readGameLogLine(std::string_view line, GameLog& log) {
    auto starts = [&](std::string_view prefix) { return line.rfind(prefix, 0) == 0; };
    if (starts("(show ")) {
        // Filled as a local and appended only on success, so a half-read frame does not reach the
        // log.
        ShowFrame frame;
        if (!readShow(line, frame)) {
            return false;
        }
        log.frames.push_back(frame);
        return true;
    }
    if (starts("(msg ")) {
        LoggedTile tile;
        if (line.find("\"(team_graphic_") == std::string_view::npos) {
            return true;
        }
        if (!readTile(line, tile)) {
            return false;
        }
        log.tiles.push_back(tile);
        return true;
    }
    if (starts("(server_param ")) {
        readParamList(line, log.server_param);
    } else if (starts("(player_param ")) {
        readParamList(line, log.player_param);
    } else if (starts("(player_type ")) {
        rcsc::SExpReader reader(line);
        int id = -1;
        if (!reader.open() || !reader.symbol("player_type") || !reader.open() ||
            !reader.symbol("id") || !reader.integer(id) || id < 0) {
            return false;
        }
        log.player_types[id] = std::string(line);
    } else if (starts("(team ")) {
        return readTeam(line, log);
    } else if (starts("(playmode ")) {
        return readPlaymode(line, log);
    }
    return true;
}

long paramInt(const std::map<std::string, std::string>& params, const std::string& name,
              long fallback) {
    const auto it = params.find(name);
    double value = 0.0;
    // The range check comes before the cast because converting a double too large for long is
    // undefined; the limit fits even a 32-bit long. The cast drops the fraction, so 3.9 gives 3.
    if (it == params.end() || !rcsc::parseDouble(it->second, value) || value < -1e9 ||
        value > 1e9) {
        return fallback;
    }
    return static_cast<long>(value);
}

}  // namespace

// The pointer leads into `frames`, so it is valid only until that vector grows or the log is
// reassigned.
const ShowFrame* GameLog::frameAt(long time) const {
    const ShowFrame* found = nullptr;
    for (const ShowFrame& frame : frames) {
        if (frame.time == time) {
            // No return here: several frames may share a time while the clock stands, and the last
            // one wins. The break below relies on times that do not decrease.
            found = &frame;
        } else if (frame.time > time) {
            break;
        }
    }
    return found;
}

const ShowFrame* GameLog::frameAfter(long time) const {
    for (const ShowFrame& frame : frames) {
        if (frame.time > time) {
            return &frame;
        }
    }
    return nullptr;
}

long GameLog::serverInt(const std::string& name, long fallback) const {
    return paramInt(server_param, name, fallback);
}

long GameLog::playerInt(const std::string& name, long fallback) const {
    return paramInt(player_param, name, fallback);
}

long GameLog::normalTime() const {
    // At least 1, so a zero or negative step cannot cause a division by zero. With the fallbacks
    // the result is 300 * 1000 / 100 * 2 = 6000 cycles.
    const long step = std::max(1L, serverInt("simulator_step", 100));
    return serverInt("half_time", 300) * 1000 / step * serverInt("nr_normal_halfs", 2);
}

bool readGameLog(const std::string& path, GameLog& log, std::string& why) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) {
        why = "cannot read the game log " + path;
        return false;
    }
    if (line.rfind("ULG6", 0) != 0) {
        why = path + " is not a ULG6 text game log";
        return false;
    }
    // Cleared only once the header is accepted, so a failed call leaves the caller's log as it
    // was.
    log = GameLog{};
    while (std::getline(in, line)) {
        if (!readGameLogLine(line, log)) {
            ++log.unreadable_lines;
        }
    }
    return true;
}

bool readTextLog(const std::string& path, std::vector<TextLogEntry>& entries, std::string& why) {
    std::ifstream in(path);
    if (!in) {
        why = "cannot read the text log " + path;
        return false;
    }
    entries.clear();
    std::string line;
    bool play_on = false;
    while (std::getline(in, line)) {
        TextLogEntry entry;
        const std::size_t tab = line.find('\t');
        const std::string_view referee = "\t(referee ";
        if (tab != std::string::npos && line.compare(tab, referee.size(), referee) == 0) {
            // The eight characters compared include the closing parenthesis, so a longer word that
            // begins with play_on does not match. The flag holds for the lines that follow, until
            // the next referee line.
            play_on = line.compare(tab + referee.size(), 8, "play_on)") == 0;
            continue;
        }
        entry.in_play_on = play_on;
        const std::size_t comma = line.find(',');
        const std::string_view recv = "\tRecv ";
        const std::size_t colon = line.find(": ", tab == std::string::npos ? 0 : tab);
        // The order matters: a missing tab must be ruled out before compare, which throws on a
        // position past the end. A missing comma is npos, greater than any tab position, so the
        // same test rejects it.
        if (tab == std::string::npos || comma > tab || line.compare(tab, recv.size(), recv) != 0 ||
            colon == std::string::npos ||
            !rcsc::parseInt(std::string_view(line).substr(0, comma), entry.time) ||
            !rcsc::parseInt(std::string_view(line).substr(comma + 1, tab - comma - 1),
                            entry.stopped)) {
            continue;
        }
        // In "120,0<TAB>Recv A_3: hi" the tab is at 5 and the colon at 14, so the sender is the 14
        // - 5 - 6 = 3 characters from 11. The first ": " ends the name, and later ones stay in the
        // message.
        entry.sender = line.substr(tab + recv.size(), colon - tab - recv.size());
        entry.message = line.substr(colon + 2);
        entries.push_back(std::move(entry));
    }
    return true;
}

// Records of "MILLISECONDS LENGTH\n", LENGTH bytes, "\n" (rcsc/net/datagram_log.h).
bool readCoachDatagrams(const std::string& path, std::vector<std::string>& datagrams,
                        std::string& why) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        why = "cannot read the coach's datagram log " + path;
        return false;
    }
    datagrams.clear();
    unsigned long long msec = 0;
    unsigned long length = 0;
    std::string data;
    // The length limit keeps a damaged header from causing a huge allocation. The newline is taken
    // with fgetc because a newline in the fscanf format would also swallow whitespace that starts
    // the data.
    while (std::fscanf(file, "%llu %lu", &msec, &length) == 2 && length <= 65536 &&
           std::fgetc(file) == '\n') {
        data.resize(length);
        // A record cut short ends the reading, but the complete ones before it are kept and the
        // call still succeeds.
        if (std::fread(data.data(), 1, length, file) != length || std::fgetc(file) != '\n') {
            break;
        }
        if (length > 0) {
            // Building from c_str() cuts the text at its first NUL: three bytes "ok" and NUL
            // become "ok".
            datagrams.emplace_back(data.c_str());
        }
    }
    std::fclose(file);
    return true;
}

}  // namespace testsupport
