#include "tests/support/match_check.h"

#include <rcsc/protocol/sexp_reader.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>
#include <sstream>

#include "src/team_logo.xpm"

namespace testsupport {

namespace {

// "(change_player_type U T)".
bool readTypeCommand(const std::string& message, int& unum, int& type) {
    rcsc::SExpReader reader(message);
    return reader.open() && reader.symbol("change_player_type") && reader.integer(unum) &&
           reader.integer(type) && reader.close();
}

// '(say (freeform "(player_types (1 T1)...(11 T11))"))' into eleven ids.
bool readReport(const std::string& message, std::string& text, std::vector<int>& types) {
    rcsc::SExpReader reader(message);
    std::string_view said;
    if (!reader.open() || !reader.symbol("say") || !reader.open() || !reader.symbol("freeform") ||
        !reader.string(said)) {
        return false;
    }
    rcsc::SExpReader inner(said);
    if (!inner.open() || !inner.symbol("player_types")) {
        return false;
    }
    types.assign(11, -1);
    int unum = 0;
    int type = 0;
    while (inner.open()) {
        if (!inner.integer(unum) || !inner.integer(type) || !inner.close() || unum < 1 ||
            unum > 11) {
            return false;
        }
        types[static_cast<std::size_t>(unum - 1)] = type;
    }
    text = std::string(said);
    return inner.close();
}

// The frames that show the moment `time`: every frame logged at that time (several while
// the clock stands), else the last one before it, else the first frame (before kick-off
// nothing is shown, and the types there are those of the first shown cycle). Within a
// stoppage a change shows only in the later frames of the same time: the first frame is
// the state before anything asked at that time.
std::vector<const ShowFrame*> framesAt(const GameLog& log, long time) {
    std::vector<const ShowFrame*> at;
    const ShowFrame* before = log.frames.empty() ? nullptr : &log.frames.front();
    for (const ShowFrame& frame : log.frames) {
        if (frame.time == time) {
            at.push_back(&frame);
        } else if (frame.time > time) {
            break;
        } else {
            before = &frame;
        }
    }
    if (at.empty() && before != nullptr) {
        at.push_back(before);
    }
    return at;
}

// Whether a frame from `time` to two cycles later shows the player with `type`: a change
// asked for in cycle T shows at T + 1, or at T while the clock stands.
bool typeShown(const GameLog& log, char side, int unum, int type, long time) {
    for (const ShowFrame& frame : log.frames) {
        if (frame.time >= time && frame.time <= time + 2 && frame.player(side, unum).type == type) {
            return true;
        }
    }
    return false;
}

double tiredLine(const GameLog& log) {
    double recover_init = 1.0;
    const auto it = log.server_param.find("recover_init");
    if (it != log.server_param.end()) {
        rcsc::parseDouble(it->second, recover_init);
    }
    return recover_init - 0.002 - 1e-9;
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Whether a logged tile decodes to the logo's pixels at its place (transparent beyond the
// logo's edges, where the coach pads).
bool tileMatches(const LoggedTile& tile, const XpmImage& logo) {
    std::vector<std::string> strings;
    XpmImage image;
    std::string why;
    if (!splitTileText(tile.text, strings) || !decodeXpm(strings, image, why) || image.width != 8 ||
        image.height != 8) {
        return false;
    }
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int lx = tile.x * 8 + x;
            const int ly = tile.y * 8 + y;
            const bool inside = lx < logo.width && ly < logo.height;
            const std::string want = inside ? upper(logo.at(lx, ly)) : "NONE";
            if (upper(image.at(x, y)) != want) {
                return false;
            }
        }
    }
    return true;
}

void checkTypeChanges(const MatchLogs& logs, const std::string& team, MatchSummary& summary) {
    const double tired = tiredLine(logs.game);
    for (const TextLogEntry& entry : logs.text) {
        TypeChange change;
        if (entry.sender != team + "_Coach" ||
            !readTypeCommand(entry.message, change.unum, change.type) || change.unum < 1 ||
            change.unum > 11) {
            continue;
        }
        change.time = entry.time;
        change.raced = entry.in_play_on;
        change.shown = typeShown(logs.game, summary.side, change.unum, change.type, entry.time);
        const std::vector<const ShowFrame*> frames = framesAt(logs.game, entry.time);
        if (!frames.empty()) {
            change.recovery = frames.front()->player(summary.side, change.unum).recovery;
            change.tired = change.recovery < tired;
        }
        std::vector<TypeChange>& changes =
            entry.time == 0 ? summary.before_kick_off : summary.substitutions;
        change.copy = entry.time > 0 &&
                      std::any_of(changes.begin(), changes.end(), [&](const TypeChange& first) {
                          return first.unum == change.unum && first.type == change.type &&
                                 first.shown && !first.raced;
                      });
        changes.push_back(change);
    }
}

void checkTiles(const MatchLogs& logs, const XpmImage& logo, MatchSummary& summary) {
    summary.tiles_expected = ((logo.width + 7) / 8) * ((logo.height + 7) / 8);
    std::set<std::pair<int, int>> seen;
    for (const LoggedTile& tile : logs.game.tiles) {
        if (tile.side != summary.side) {
            continue;
        }
        if (!tileMatches(tile, logo)) {
            ++summary.tiles_wrong;
        }
        seen.insert({tile.x, tile.y});
    }
    summary.tiles_logged = static_cast<int>(seen.size());
}

// Whether `said` is a type opponent `unum` had before a change of its type that the game
// log shows by `time` and whose notice never reached the coach: fewer notices
// "(change_player_type UNUM)" came than the game log shows changes after the coach came.
bool staleAfterLostNotice(const MatchLogs& logs, const MatchSummary& summary, char theirs, int unum,
                          int said, long time) {
    const std::string notice = "(change_player_type " + std::to_string(unum) + ")";
    const long notices = std::count(logs.coach_in.begin(), logs.coach_in.end(), notice);
    long changes = 0;
    bool had_it_before = false;
    int last = -1;
    for (const ShowFrame& frame : logs.game.frames) {
        const int type = frame.player(theirs, unum).type;
        if (frame.time >= summary.coach_start && last >= 0 && type != last) {
            ++changes;
            had_it_before |= frame.time <= time && last == said;
        }
        last = type;
    }
    return had_it_before && notices < changes;
}

void checkReports(const MatchLogs& logs, const std::string& team, MatchSummary& summary) {
    const char theirs = summary.side == 'l' ? 'r' : 'l';
    for (const TextLogEntry& entry : logs.text) {
        ReportCheck report;
        if (entry.sender != team + "_Coach" ||
            !readReport(entry.message, report.text, report.reported)) {
            continue;
        }
        report.time = entry.time;
        // Right if some frame of that moment shows the type: an opponent's substitution in
        // the same stoppage may come just before or after the report.
        const std::vector<const ShowFrame*> frames = framesAt(logs.game, entry.time);
        for (int unum = 1; unum <= 11; ++unum) {
            const int said = report.reported[static_cast<std::size_t>(unum - 1)];
            const bool right = std::any_of(frames.begin(), frames.end(), [&](const ShowFrame* f) {
                return f->player(theirs, unum).type == said;
            });
            report.truth.push_back(frames.empty() ? -1 : frames.back()->player(theirs, unum).type);
            if (said < 0) {
                continue;
            }
            ++report.identified;
            if (!right && staleAfterLostNotice(logs, summary, theirs, unum, said, entry.time)) {
                ++report.stale;
            } else if (!right) {
                ++report.wrong;
            }
        }
        summary.wrong_reports += report.wrong > 0 ? 1 : 0;
        summary.reports.push_back(report);
    }
}

// The stoppages in which the coach may substitute: the times of the modes other than
// play_on (and the end of the match) in the last 500 cycles of normal time.
std::vector<long> stoppagesOfWindow(const GameLog& log) {
    const long end = log.normalTime();
    std::vector<long> times;
    for (const auto& [time, mode] : log.playmodes) {
        if (time >= end - 500 && time < end && mode != "play_on" && mode != "time_up" &&
            mode != "time_over" && (times.empty() || times.back() != time)) {
            times.push_back(time);
        }
    }
    return times;
}

// A player tired `known_after` cycles before a stoppage is known to be tired there, if the
// coach was there by then: it must be substituted by then, unless the substitutions are used
// up. Tired then and still at the stoppage: the kick-off of each half of normal time gives
// every player his recovery back (rcssserver's Stadium::recoveryPlayers), and only that
// raises it. A substitution the server read in play_on at the stoppage (or the cycle after)
// counts for it: the stoppage ended before it arrived, and the coach could do no more there
// (it must ask again in the next one).
//
// The server announces a play mode once, in a referee message; one lost on the way leaves
// the coach believing play goes on, and the stoppage is not counted (it is listed apart).
bool refereeHeard(const MatchLogs& logs, long time) {
    for (const std::string& datagram : logs.coach_in) {
        long t = 0;
        rcsc::SExpReader reader(datagram);
        if (reader.open() && reader.symbol("hear") && reader.integer(t) &&
            reader.symbol("referee") && t >= time - 1 && t <= time + 1) {
            return true;
        }
    }
    return false;
}

void checkTiredPlayers(const MatchLogs& logs, long known_after, MatchSummary& summary) {
    const long subs_max = logs.game.playerInt("subs_max", 3);
    for (long stoppage : stoppagesOfWindow(logs.game)) {
        if (summary.coach_start < 0 || stoppage - known_after < summary.coach_start) {
            continue;
        }
        if (!refereeHeard(logs, stoppage)) {
            summary.stoppages_unannounced.push_back(stoppage);
            continue;
        }
        const long used = std::count_if(
            summary.substitutions.begin(), summary.substitutions.end(),
            [&](const TypeChange& c) { return !c.raced && !c.copy && c.time <= stoppage; });
        const std::vector<const ShowFrame*> frames = framesAt(logs.game, stoppage - known_after);
        const std::vector<const ShowFrame*> now = framesAt(logs.game, stoppage);
        if (used >= subs_max || frames.empty() || now.empty()) {
            continue;
        }
        for (int unum = 1; unum <= 11; ++unum) {
            const bool substituted = std::any_of(
                summary.substitutions.begin(), summary.substitutions.end(),
                [&](const TypeChange& c) {
                    return c.unum == unum &&
                           (c.raced ? c.time >= stoppage && c.time <= stoppage + 1
                                    : c.time >= stoppage - known_after && c.time <= stoppage);
                });
            const double recovery = frames.back()->player(summary.side, unum).recovery;
            const double still = now.front()->player(summary.side, unum).recovery;
            if (recovery < tiredLine(logs.game) && still < tiredLine(logs.game) && !substituted) {
                summary.tired_left.push_back({stoppage, unum, recovery});
            }
        }
    }
}

// The server's warnings and errors, each race it explains set apart: a substitution or
// a report the server read in play_on is refused with exactly one complaint of its kind.
void checkComplaints(const MatchLogs& logs, const std::string& team, MatchSummary& summary) {
    long raced_subs = std::count_if(summary.substitutions.begin(), summary.substitutions.end(),
                                    [](const TypeChange& c) { return c.raced; });
    long raced_reports = 0;
    for (const TextLogEntry& entry : logs.text) {
        raced_reports += entry.sender == team + "_Coach" && entry.in_play_on &&
                         entry.message.rfind("(say (freeform ", 0) == 0;
    }
    // A change after kick-off that the server read a second time, once the first was
    // applied (the network doubled it, or the coach asked again when the answer was lost):
    // the type is used now (no_left_of_that_type), or that change took the last
    // substitution (no_subs_left).
    long copies = std::count_if(summary.substitutions.begin(), summary.substitutions.end(),
                                [](const TypeChange& c) { return c.copy; });
    for (const std::string& datagram : logs.coach_in) {
        if (datagram.rfind("(warning ", 0) != 0 && datagram.rfind("(error ", 0) != 0) {
            continue;
        }
        // Any datagram from a connected coach's address on the init port is answered so
        // (rcssserver's Stadium::udp_recv_from_online_coach): an init read twice, a copy the
        // network made or the coach's init again when the server's answer was lost.
        if (datagram == "(error only_init_allowed_on_init_port)") {
            summary.copies_refused.push_back(datagram);
            continue;
        }
        const bool copy_refused =
            datagram == "(warning no_left_of_that_type)" || datagram == "(warning no_subs_left)";
        long* budget = datagram == "(warning cannot_sub_while_playon)"          ? &raced_subs
                       : datagram == "(error cannot_say_freeform_while_playon)" ? &raced_reports
                       : copy_refused                                           ? &copies
                                                                                : nullptr;
        if (budget != nullptr && *budget > 0) {
            --*budget;
            (budget == &copies ? summary.copies_refused : summary.races).push_back(datagram);
        } else {
            summary.server_complaints.push_back(datagram);
        }
    }
}

std::string typeList(const std::vector<int>& types) {
    std::string text;
    for (std::size_t i = 0; i < types.size(); ++i) {
        text += (i == 0 ? "" : " ") + std::to_string(i + 1) + ":" + std::to_string(types[i]);
    }
    return text;
}

}  // namespace

bool readMatchLogs(const std::string& dir, const std::string& name, const std::string& coach_log,
                   MatchLogs& logs, std::string& why) {
    return readGameLog(dir + "/" + name + ".rcg", logs.game, why) &&
           readTextLog(dir + "/" + name + ".rcl", logs.text, why) &&
           readCoachDatagrams(coach_log, logs.coach_in, why);
}

XpmImage builtInLogo() {
    const std::vector<std::string> strings(std::begin(team_logo_xpm), std::end(team_logo_xpm));
    XpmImage image;
    std::string why;
    decodeXpm(strings, image, why);
    return image;
}

MatchSummary checkMatch(const MatchLogs& logs, const std::string& team, const XpmImage& logo,
                        long known_after) {
    MatchSummary summary;
    summary.side = logs.game.team_l == team ? 'l' : logs.game.team_r == team ? 'r' : '?';
    summary.unreadable_lines = logs.game.unreadable_lines;
    if (summary.side == '?') {
        return summary;
    }
    summary.score_ours = summary.side == 'l' ? logs.game.score_l : logs.game.score_r;
    summary.score_theirs = summary.side == 'l' ? logs.game.score_r : logs.game.score_l;
    if (!logs.game.frames.empty()) {
        for (int unum = 1; unum <= 11; ++unum) {
            summary.kick_off_types.push_back(
                logs.game.frames.front().player(summary.side, unum).type);
        }
    }
    for (const TextLogEntry& entry : logs.text) {
        if (entry.sender == team + "_Coach" && entry.message.rfind("(init ", 0) == 0) {
            summary.coach_start = entry.time;
            break;
        }
    }
    for (const auto& [time, mode] : logs.game.playmodes) {
        if (summary.coach_start < 0 || time < summary.coach_start) {
            continue;
        }
        summary.modes_after_start.emplace_back(time, mode);
        summary.saw_stoppage |= mode != "play_on" && mode != "time_up" && mode != "time_over";
    }
    // The game log shows no before_kick_off: the break at half time is one, and the time
    // before the first kick-off.
    const long half =
        logs.game.normalTime() / std::max(1L, logs.game.serverInt("nr_normal_halfs", 2));
    summary.saw_before_kick_off = summary.coach_start >= 0 && summary.coach_start < half;
    summary.saw_stoppage |= summary.coach_start == 0;
    for (const auto& [id, text] : logs.game.player_types) {
        if (std::find(logs.coach_in.begin(), logs.coach_in.end(), text) == logs.coach_in.end()) {
            summary.types_lost.push_back(id);
        }
    }
    checkTypeChanges(logs, team, summary);
    checkTiles(logs, logo, summary);
    checkReports(logs, team, summary);
    checkTiredPlayers(logs, known_after, summary);
    checkComplaints(logs, team, summary);
    return summary;
}

bool summaryHolds(const MatchSummary& s) {
    const auto all_shown = [](const std::vector<TypeChange>& changes) {
        return std::all_of(changes.begin(), changes.end(),
                           [](const TypeChange& c) { return c.shown || c.raced; });
    };
    const bool subs_tired = std::all_of(s.substitutions.begin(), s.substitutions.end(),
                                        [](const TypeChange& c) { return c.tired || c.copy; });
    return s.side != '?' && all_shown(s.before_kick_off) && all_shown(s.substitutions) &&
           subs_tired && s.tired_left.empty() &&
           (!s.saw_before_kick_off || s.tiles_logged == s.tiles_expected) && s.tiles_wrong == 0 &&
           s.wrong_reports == 0 && s.server_complaints.empty();
}

std::string formatSummary(const MatchSummary& s, const std::string& team) {
    std::ostringstream out;
    if (s.side == '?') {
        out << "the game log has no team " << team << "\n";
        return out.str();
    }
    out << team << " (" << s.side << ") " << s.score_ours << " - " << s.score_theirs << "\n";
    out << "coach's init read at cycle " << s.coach_start << "; play modes since:";
    for (const auto& [time, mode] : s.modes_after_start) {
        out << " " << time << " " << mode;
    }
    out << "\n";
    if (!s.types_lost.empty()) {
        out << "player types that never reached the coach whole:";
        for (int id : s.types_lost) {
            out << " " << id;
        }
        out << "\n";
    }
    out << "types at kick-off (game log): " << typeList(s.kick_off_types) << "\n";
    int unshown = 0;
    for (const TypeChange& c : s.before_kick_off) {
        unshown += c.shown ? 0 : 1;
    }
    out << "types asked before kick-off: " << s.before_kick_off.size()
        << ", not in the game log: " << unshown << "\n";
    int wrong_subs = 0;
    for (const TypeChange& c : s.substitutions) {
        out << "substitution [" << c.time << "] player " << c.unum << " to type " << c.type
            << (c.raced   ? " (refused: the server read it in play_on)"
                : c.copy  ? " (a copy of the change applied before)"
                : c.shown ? ""
                          : " (not in the game log)")
            << ": true recovery " << c.recovery << (c.tired ? " (tired)" : " (NOT tired)") << "\n";
        wrong_subs += c.tired || c.copy ? 0 : 1;
    }
    out << "substitutions: " << s.substitutions.size() << ", of players not tired: " << wrong_subs
        << "; tired players left in a stoppage while substitutions remained: "
        << s.tired_left.size() << "\n";
    if (!s.stoppages_unannounced.empty()) {
        out << "stoppages whose referee message never reached the coach:";
        for (long t : s.stoppages_unannounced) {
            out << " " << t;
        }
        out << "\n";
    }
    for (const MatchSummary::TiredLeft& t : s.tired_left) {
        out << "tired player left [" << t.stoppage << "] player " << t.unum << ": true recovery "
            << t.recovery << "\n";
    }
    out << "logo tiles in the game log: " << s.tiles_logged << " of " << s.tiles_expected
        << ", differing from the logo: " << s.tiles_wrong << "\n";
    for (const ReportCheck& r : s.reports) {
        out << "report [" << r.time << "] " << r.identified << " identified, " << r.wrong
            << " wrong"
            << (r.stale > 0 ? ", " + std::to_string(r.stale) +
                                  " stale (a change notice lost on the way to the coach)"
                            : "")
            << (r.wrong + r.stale > 0
                    ? ": said " + typeList(r.reported) + "; true types " + typeList(r.truth)
                    : "")
            << "\n";
    }
    out << "reports: " << s.reports.size() << ", wrong: " << s.wrong_reports << "\n";
    out << "server warnings and errors to the coach: " << s.server_complaints.size() << "\n";
    for (const std::string& complaint : s.server_complaints) {
        out << "  " << complaint << "\n";
    }
    out << "commands refused by a race (read by the server after play_on resumed): "
        << s.races.size() << "\n";
    out << "copies refused (a change or an init read twice by the server): "
        << s.copies_refused.size() << "\n";
    if (s.unreadable_lines > 0) {
        out << "unreadable game log lines: " << s.unreadable_lines << "\n";
    }
    out << (summaryHolds(s) ? "every check holds" : "SOME CHECK FAILED") << "\n";
    return out.str();
}

}  // namespace testsupport
