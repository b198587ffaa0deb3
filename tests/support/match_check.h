// What a coach did in a match on the real server, checked against the server's own logs:
// the types it gave, the logo tiles the game log holds, each opponent-type report against
// the opponents' true types, each substitution against the player's true recovery, and
// every warning or error the server answered it. scripts/real-match prints the summary;
// the real-server tests assert on the fields.
#ifndef TESTS_SUPPORT_MATCH_CHECK_H
#define TESTS_SUPPORT_MATCH_CHECK_H

#include "tests/support/server_logs.h"
#include "tests/support/xpm_image.h"

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// How many cycles after it first falls a player's recovery is known to the coach: players
// that say it every five cycles; players that say nothing (the coach's stamina model sees
// it from their movement within 100 cycles).
constexpr long kKnownWhenSaid = 6;
constexpr long kKnownWhenSilent = 100;

struct MatchLogs {
    GameLog game;
    std::vector<TextLogEntry> text;
    std::vector<std::string> coach_in;  // every datagram the coach received
};

// Reads DIR/NAME.rcg, DIR/NAME.rcl and COACH_LOG (the coach's --offline_logging file);
// false with the reason if one is missing or unreadable.
bool readMatchLogs(const std::string& dir, const std::string& name, const std::string& coach_log,
                   MatchLogs& logs, std::string& why);

struct TypeChange {
    long time = 0;
    int unum = 0;
    int type = 0;
    bool shown = false;     // the game log shows the player with that type afterwards
    bool raced = false;     // read by the server in play_on: refused, the race of a stoppage
                            // that ended while the request was on its way
    bool copy = false;      // after kick-off, the same change as one applied before: the
                            // server read it again (a copy the network made, or the coach's
                            // request again when the answer was lost) and refuses it
    double recovery = 1.0;  // the player's true recovery when the coach asked
    bool tired = false;     // recovery below recover_init - 0.002
};

struct ReportCheck {
    long time = 0;
    std::string text;
    std::vector<int> reported;  // eleven ids, -1 = not identified
    std::vector<int> truth;     // the opponents' types in the game log at that time
    int identified = 0;
    int wrong = 0;
    // Wrong only because a change notice of that opponent never reached the coach: the id
    // is the type the opponent had before a change the coach was not told of.
    int stale = 0;
};

struct MatchSummary {
    char side = '?';        // the coach's side in the game log
    long coach_start = -1;  // when the server first heard the coach's init
    // The play modes the game log holds from the coach's init on: (time, mode).
    std::vector<std::pair<long, std::string>> modes_after_start;
    // Whether the coach was there for a stoppage of the match (not its end), where reports
    // are taken in a short match, and for a before_kick_off (the first kick-off or the
    // half-time break), where the logo is.
    bool saw_stoppage = false;
    // The player types whose message never reached the coach whole: the server sends each
    // once, with the init, so the coach cannot know them; it identifies an opponent then
    // only where no type unknown to it could be that opponent's.
    std::vector<int> types_lost;
    bool saw_before_kick_off = false;
    int score_ours = 0;
    int score_theirs = 0;
    std::vector<int> kick_off_types;  // our eleven types in the first shown cycle
    std::vector<TypeChange> before_kick_off;
    std::vector<TypeChange> substitutions;
    int tiles_expected = 0;  // tiles of the logo
    int tiles_logged = 0;    // distinct tiles of our side in the game log
    int tiles_wrong = 0;     // logged tiles whose pixels differ from the logo's
    std::vector<ReportCheck> reports;
    int wrong_reports = 0;
    // Players tired long enough to be known at a stoppage of the substitution window (the
    // last 500 cycles of normal time) and not substituted since, while substitutions were
    // left; once per stoppage.
    struct TiredLeft {
        long stoppage = 0;
        int unum = 0;
        double recovery = 1.0;  // its true recovery `known_after` cycles before the stoppage
    };
    std::vector<TiredLeft> tired_left;
    // Stoppages of the substitution window whose referee message the coach never received:
    // the server announces each play mode once, so the coach believed play went on; not
    // counted for tired_left.
    std::vector<long> stoppages_unannounced;
    // Every (warning ...) and (error ...) the server sent the coach, but those a race
    // explains: one cannot_sub_while_playon per raced substitution, one
    // cannot_say_freeform_while_playon per report read in play_on. Those are in `races`;
    // the refusals of copies in `copies_refused`.
    std::vector<std::string> server_complaints;
    std::vector<std::string> races;
    // One no_left_of_that_type or no_subs_left per change the server read again after
    // applying it (a copy the network made, or the coach's request again when the answer
    // was lost), and every only_init_allowed_on_init_port (an init read again once the
    // coach was connected): harmless, and not in server_complaints.
    std::vector<std::string> copies_refused;
    int unreadable_lines = 0;
};

// `logo` is the picture the coach uploads. A tired player must be substituted in a stoppage
// once it has been tired for `known_after` cycles: 6 when the players say their recovery
// every five cycles; for players that say nothing, as long as the coach's stamina model
// takes to see it.
MatchSummary checkMatch(const MatchLogs& logs, const std::string& team, const XpmImage& logo,
                        long known_after = kKnownWhenSaid);
// The coach's built-in logo (src/team_logo.xpm).
XpmImage builtInLogo();
// Whether everything the coach did holds up: every type it asked for in the game log (but
// for substitutions lost to a race), every substitution of a tired player, no tired player left
// while substitutions remained, the whole logo in the game log pixel for pixel, no wrong report, no
// warning or error from the server.
bool summaryHolds(const MatchSummary& summary);
// The summary for a person, a few dozen lines, the last one saying whether it holds.
std::string formatSummary(const MatchSummary& summary, const std::string& team);

}  // namespace testsupport

#endif
