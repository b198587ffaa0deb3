// Reading the real server's own logs, the truth a match on rcssserver is checked against:
// the game log (.rcg, ULG6 text, uncompressed) and the text log (.rcl). Shared by the
// real-server tests and scripts/real-match's summary (match_summary).
//
// Readers never throw and never read out of bounds: a line they cannot read is skipped
// and counted, so that a truncated log (a server killed mid-match) still reads.
#ifndef TESTS_SUPPORT_SERVER_LOGS_H
#define TESTS_SUPPORT_SERVER_LOGS_H

#include <array>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// One player in one show line: type id and "(s stamina effort recovery capacity)".
struct ShownPlayer {
    bool present = false;
    int type = -1;
    double stamina = 0.0;
    double effort = 0.0;
    double recovery = 0.0;
    double capacity = 0.0;
};

// One "(show T ...)" line; players[0..10] are l1..l11, players[11..21] r1..r11.
struct ShowFrame {
    long time = 0;
    std::array<ShownPlayer, 22> players;
    const ShownPlayer& player(char side, int unum) const {
        return players[static_cast<std::size_t>((side == 'l' ? 0 : 11) + unum - 1)];
    }
};

// A team_graphic tile the server logged: the XPM strings as the coach sent them.
struct LoggedTile {
    long time = 0;
    char side = 'l';
    int x = 0;
    int y = 0;
    std::string text;  // '"8 8 N 1" "a c #RRGGBB" ... "pixels"'
};

struct GameLog {
    std::map<std::string, std::string> server_param;  // name -> value as printed
    std::map<std::string, std::string> player_param;
    std::map<int, std::string> player_types;  // id -> the line as logged, as sent to clients
    std::string team_l;
    std::string team_r;
    int score_l = 0;
    int score_r = 0;
    std::vector<std::pair<long, std::string>> playmodes;  // (time, mode) as logged
    std::vector<ShowFrame> frames;
    std::vector<LoggedTile> tiles;
    int unreadable_lines = 0;

    // The frame at `time` (the last one logged with it), or null when there is none.
    const ShowFrame* frameAt(long time) const;
    // The first frame after `time`, or null.
    const ShowFrame* frameAfter(long time) const;
    // A parameter's value as an integer, or `fallback` if absent or not a number.
    long serverInt(const std::string& name, long fallback) const;
    long playerInt(const std::string& name, long fallback) const;
    // Cycles of normal time: half_time x 1000 / simulator_step x nr_normal_halfs.
    long normalTime() const;
};

// False, with the reason, when the file cannot be opened or is not a ULG6 text log.
bool readGameLog(const std::string& path, GameLog& log, std::string& why);

// One "T,S<TAB>Recv NAME: MSG" line of the text log.
struct TextLogEntry {
    long time = 0;
    long stopped = 0;
    std::string sender;  // "Tavoraskel_Coach", "Tavoraskel_3", ...
    std::string message;
    // The referee's last play mode before the server read it was play_on: a substitution
    // read then is refused, whatever mode the sender saw when it sent it.
    bool in_play_on = false;
};
// Every Recv line, in order; the referee's lines are left out but give `in_play_on`.
bool readTextLog(const std::string& path, std::vector<TextLogEntry>& entries, std::string& why);

// The datagrams the coach's --offline_logging file holds (DIR/TEAM-coach.ocl), each up
// to its NUL.
bool readCoachDatagrams(const std::string& path, std::vector<std::string>& datagrams,
                        std::string& why);

}  // namespace testsupport

#endif
