// The reading of the real server's logs and the checks of a match against them, which the
// real-server tests and scripts/real-match rely on: on a real game log excerpt, and on
// faults planted in it, one of each kind a coach can commit.
#include "tests/support/match_check.h"
#include "tests/support/fixtures.h"
#include "tests/support/real_match.h"
#include "tests/support/server_logs.h"

#include <rcsc/net/datagram_log.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {
namespace {

// A file of this process's own: tests of several builds and developers share the folder.
std::string tempPath(const std::string& name) {
    return ::testing::TempDir() + std::to_string(::getpid()) + "-" + name;
}

std::string writeTemp(const std::string& name, const std::string& text) {
    const std::string path = tempPath(name);
    std::ofstream(path) << text;
    return path;
}

GameLog excerpt() {
    GameLog log;
    std::string why;
    EXPECT_TRUE(readGameLog(fixturePath("real-server-excerpt.rcg"), log, why)) << why;
    return log;
}

// The excerpt: a real game log's head (parameters, types), its first two show lines, a
// team-graphic tile and a show line cut short.
TEST(ServerLogs, ReadsARealGameLog) {
    const GameLog log = excerpt();
    EXPECT_EQ(log.team_l, "Tavoraskel");
    EXPECT_EQ(log.team_r, "Sparring");
    EXPECT_EQ(log.normalTime(), 400);
    EXPECT_EQ(log.playerInt("subs_max", -1), 3);
    ASSERT_EQ(log.frames.size(), 2u);
    EXPECT_EQ(log.unreadable_lines, 1);
    const ShowFrame& first = log.frames.front();
    EXPECT_EQ(first.time, 1);
    EXPECT_EQ(first.player('l', 4).type, 1);
    EXPECT_EQ(first.player('r', 4).type, 3);
    EXPECT_DOUBLE_EQ(first.player('l', 9).stamina, 8000);
    EXPECT_DOUBLE_EQ(first.player('l', 9).recovery, 1);
    ASSERT_EQ(log.tiles.size(), 1u);
    EXPECT_EQ(log.tiles[0].side, 'l');
    EXPECT_EQ(log.tiles[0].x, 0);
    std::vector<std::string> strings;
    XpmImage tile;
    std::string why;
    ASSERT_TRUE(splitTileText(log.tiles[0].text, strings)) << log.tiles[0].text;
    EXPECT_TRUE(decodeXpm(strings, tile, why)) << why;
    EXPECT_EQ(tile.width, 8);
}

TEST(ServerLogs, ReadsTheTextLogAndTheCoachsDatagrams) {
    const std::string rcl = writeTemp("match.rcl",
                                      "0,14\tRecv Tavoraskel_Coach: (change_player_type 1 0)\n"
                                      "0,65\t(referee kick_off_l)\n"
                                      "3,0\tRecv Tavoraskel_3: (dash 100)(say \"s/ar/a\")(done)\n"
                                      "14,0\t(referee play_on)\n"
                                      "109,0\tRecv Tavoraskel_Coach: (change_player_type 9 3)\n"
                                      "109,0\t(referee corner_kick_r)\n"
                                      "109,0\tRecv Tavoraskel_Coach: (change_player_type 9 3)\n"
                                      "3,0\tRecv Tavor");
    std::vector<TextLogEntry> entries;
    std::string why;
    ASSERT_TRUE(readTextLog(rcl, entries, why)) << why;
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].stopped, 14);
    EXPECT_EQ(entries[0].sender, "Tavoraskel_Coach");
    EXPECT_EQ(entries[1].message, "(dash 100)(say \"s/ar/a\")(done)");
    // The play mode when the server read each line, as the referee's lines before it say.
    EXPECT_FALSE(entries[0].in_play_on);
    EXPECT_FALSE(entries[1].in_play_on);
    EXPECT_TRUE(entries[2].in_play_on);
    EXPECT_FALSE(entries[3].in_play_on);

    const std::string ocl = tempPath("coach.ocl");
    {
        rcsc::DatagramLogWriter writer;
        ASSERT_TRUE(writer.open(ocl));
        writer.write(5, "(init l ok)\0", 12);
        writer.write(6, "", 0);  // the coach's mark of where it acted
        writer.write(7, "(warning cannot_sub_while_playon)\0", 34);
    }
    std::vector<std::string> datagrams;
    ASSERT_TRUE(readCoachDatagrams(ocl, datagrams, why)) << why;
    EXPECT_EQ(datagrams,
              (std::vector<std::string>{"(init l ok)", "(warning cannot_sub_while_playon)"}));
    EXPECT_FALSE(readGameLog(rcl, *std::make_unique<GameLog>(), why));  // no ULG6 header
    std::remove(rcl.c_str());
    std::remove(ocl.c_str());
}

// A logo of two tiles, the first as the excerpt's tile shows it, the second plain red.
XpmImage twoTileLogo(const LoggedTile& tile) {
    std::vector<std::string> strings;
    XpmImage first;
    std::string why;
    splitTileText(tile.text, strings);
    decodeXpm(strings, first, why);
    XpmImage logo;
    logo.width = 16;
    logo.height = 8;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            logo.pixels.push_back(x < 8 ? first.at(x, y) : "#FF0000");
        }
    }
    return logo;
}

const char* const kRedTile =
    "\"8 8 1 1\" \"a c #FF0000\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\" "
    "\"aaaaaaaa\" \"aaaaaaaa\" \"aaaaaaaa\"";

// A stoppage at `time` in the game log, announced to the coach by the referee.
void stoppage(MatchLogs& logs, long time, const char* mode) {
    logs.game.playmodes.emplace_back(time, mode);
    logs.coach_in.push_back("(hear " + std::to_string(time) + " referee " + mode + ")");
}

// A sound match built on the excerpt: a type before kick-off, a substitution of a tired
// player in a stoppage (the frames of cycle 300: before and after the change), a right
// report, the whole logo, nothing but "ok" from the server.
MatchLogs soundMatch() {
    MatchLogs logs;
    logs.game = excerpt();
    ShowFrame stopped = logs.game.frames.back();
    stopped.time = 300;
    stopped.players[8].recovery = 0.95;  // l9, tired
    logs.game.frames.push_back(stopped);
    stopped.players[8] = ShownPlayer{true, 17, 8000, 1, 1, 130600};
    logs.game.frames.push_back(stopped);
    LoggedTile red = logs.game.tiles[0];
    red.x = 1;
    red.text = kRedTile;
    logs.game.tiles.push_back(red);
    logs.text = {
        {0, 10, "Tavoraskel_Coach", "(init Tavoraskel (version 19))"},
        {0, 14, "Tavoraskel_Coach", "(change_player_type 4 1)"},
        {2, 0, "Tavoraskel_Coach",
         "(say (freeform \"(player_types (1 -1)(2 -1)(3 -1)(4 3)(5 -1)(6 -1)(7 -1)(8 -1)(9 -1)"
         "(10 -1)(11 -1))\"))"},
        {300, 0, "Tavoraskel_Coach", "(change_player_type 9 17)"},
        {300, 0, "Sparring_Coach", "(change_player_type 4 12)"},
    };
    logs.coach_in = {"(init l ok)", "(ok change_player_type 9 17)"};
    return logs;
}

TEST(MatchCheck, ASoundMatchHolds) {
    const MatchLogs logs = soundMatch();
    const MatchSummary s = checkMatch(logs, kOurTeam, twoTileLogo(logs.game.tiles[0]));
    EXPECT_TRUE(summaryHolds(s)) << formatSummary(s, kOurTeam);
    ASSERT_EQ(s.substitutions.size(), 1u);
    EXPECT_DOUBLE_EQ(s.substitutions[0].recovery, 0.95);
    EXPECT_EQ(s.tiles_logged, 2);
    EXPECT_EQ(s.reports.at(0).identified, 1);
    EXPECT_EQ(checkMatch(logs, "Nobody", XpmImage{}).side, '?');

    // A player tired since 344 and left at a stoppage at 350 is the coach's fault only if it
    // was there six cycles before.
    MatchLogs late = soundMatch();
    ShowFrame tired = late.game.frames[1];
    tired.time = 344;
    tired.players[9].recovery = 0.9;
    late.game.frames.push_back(tired);
    stoppage(late, 350, "kick_in_l");
    late.text[0].time = 345;
    EXPECT_TRUE(checkMatch(late, kOurTeam, twoTileLogo(late.game.tiles[0])).tired_left.empty());
    late.text[0].time = 344;
    EXPECT_FALSE(checkMatch(late, kOurTeam, twoTileLogo(late.game.tiles[0])).tired_left.empty());

    // Tired at 195, rested by the second half's kick-off at 200: not left at 201.
    MatchLogs rested = soundMatch();
    ShowFrame before_break = rested.game.frames[1];
    before_break.time = 195;
    before_break.players[9].recovery = 0.9;
    ShowFrame after_break = rested.game.frames[1];
    after_break.time = 201;
    rested.game.frames.insert(rested.game.frames.begin() + 2, {before_break, after_break});
    stoppage(rested, 201, "kick_off_r");
    EXPECT_TRUE(checkMatch(rested, kOurTeam, twoTileLogo(rested.game.tiles[0])).tired_left.empty());
    rested.game.frames[3].players[9].recovery = 0.9;
    EXPECT_FALSE(
        checkMatch(rested, kOurTeam, twoTileLogo(rested.game.tiles[0])).tired_left.empty());
}

// A substitution the server read after play_on resumed is refused, with one warning: the
// match holds if the coach substitutes the player at the next stoppage. Not if it does not,
// and a second warning is the coach's own.
TEST(MatchCheck, ARaceIsSetApart) {
    MatchLogs logs = soundMatch();
    const XpmImage logo = twoTileLogo(logs.game.tiles[0]);
    ShowFrame tired = logs.game.frames[2];  // l9 tired since 290
    tired.time = 290;
    logs.game.frames.insert(logs.game.frames.begin() + 2, tired);
    TextLogEntry raced = logs.text[3];
    raced.time = 299;
    raced.in_play_on = true;
    logs.text.insert(logs.text.begin() + 3, raced);
    logs.coach_in.insert(logs.coach_in.begin() + 1, "(warning cannot_sub_while_playon)");
    stoppage(logs, 300, "kick_in_l");
    MatchSummary s = checkMatch(logs, kOurTeam, logo);
    EXPECT_TRUE(summaryHolds(s)) << formatSummary(s, kOurTeam);
    ASSERT_EQ(s.substitutions.size(), 2u);
    EXPECT_TRUE(s.substitutions[0].raced);
    EXPECT_FALSE(s.substitutions[1].raced);
    EXPECT_EQ(s.races.size(), 1u);
    EXPECT_TRUE(s.server_complaints.empty());

    logs.coach_in.push_back("(warning cannot_sub_while_playon)");
    s = checkMatch(logs, kOurTeam, logo);
    EXPECT_EQ(s.server_complaints.size(), 1u);
    EXPECT_FALSE(summaryHolds(s));

    logs.coach_in.pop_back();
    logs.text.erase(logs.text.begin() + 4);  // never substituted after the race
    s = checkMatch(logs, kOurTeam, logo);
    EXPECT_FALSE(s.tired_left.empty()) << formatSummary(s, kOurTeam);
    EXPECT_FALSE(summaryHolds(s));
}

// A change the server read twice (the network doubled it, or the coach asked again when
// the answer was lost) is refused the second time as the type is used: harmless, once.
TEST(MatchCheck, ACopyIsSetApart) {
    MatchLogs logs = soundMatch();
    const XpmImage logo = twoTileLogo(logs.game.tiles[0]);
    logs.text.insert(logs.text.begin() + 4, logs.text[3]);
    logs.coach_in.push_back("(warning no_left_of_that_type)");
    MatchSummary s = checkMatch(logs, kOurTeam, logo);
    EXPECT_TRUE(summaryHolds(s)) << formatSummary(s, kOurTeam);
    ASSERT_EQ(s.substitutions.size(), 2u);
    EXPECT_FALSE(s.substitutions[0].copy);
    EXPECT_TRUE(s.substitutions[1].copy);
    EXPECT_EQ(s.copies_refused.size(), 1u);

    logs.coach_in.push_back("(warning no_left_of_that_type)");
    s = checkMatch(logs, kOurTeam, logo);
    EXPECT_EQ(s.server_complaints.size(), 1u);
    EXPECT_FALSE(summaryHolds(s));
}

// An opponent changed at 300 and the coach's report at 301 still has its old type: the
// network's fault when the notice of the change never reached the coach, the coach's when
// it did.
TEST(MatchCheck, AnIdStaleAfterALostNoticeIsSetApart) {
    MatchLogs logs = soundMatch();
    const XpmImage logo = twoTileLogo(logs.game.tiles[0]);
    logs.game.frames.back().players[11 + 3].type = 12;  // r4, as the opponents' coach asked
    TextLogEntry report = logs.text[2];
    report.time = 301;
    logs.text.push_back(report);
    MatchSummary s = checkMatch(logs, kOurTeam, logo);
    EXPECT_TRUE(summaryHolds(s)) << formatSummary(s, kOurTeam);
    ASSERT_EQ(s.reports.size(), 2u);
    EXPECT_EQ(s.reports[1].stale, 1);
    EXPECT_EQ(s.reports[1].wrong, 0);

    logs.coach_in.push_back("(change_player_type 4)");
    s = checkMatch(logs, kOurTeam, logo);
    EXPECT_EQ(s.reports[1].wrong, 1);
    EXPECT_FALSE(summaryHolds(s));
}

// A stoppage whose referee message never reached the coach is not one it could use: the
// server announces a play mode once. An init the server read again once the coach was
// connected is answered only_init_allowed_on_init_port: a copy, harmless.
TEST(MatchCheck, WhatTheCoachCouldNotKnowIsSetApart) {
    MatchLogs logs = soundMatch();
    const XpmImage logo = twoTileLogo(logs.game.tiles[0]);
    ShowFrame tired = logs.game.frames[1];
    tired.time = 344;
    tired.players[9].recovery = 0.9;  // l10
    logs.game.frames.push_back(tired);
    logs.game.playmodes.emplace_back(350, "kick_in_l");
    logs.coach_in.push_back("(error only_init_allowed_on_init_port)");
    MatchSummary s = checkMatch(logs, kOurTeam, logo);
    EXPECT_TRUE(summaryHolds(s)) << formatSummary(s, kOurTeam);
    EXPECT_EQ(s.stoppages_unannounced, std::vector<long>{350});
    EXPECT_EQ(s.copies_refused.size(), 1u);

    logs.coach_in.push_back("(hear 350 referee kick_in_l)");
    s = checkMatch(logs, kOurTeam, logo);
    EXPECT_EQ(s.tired_left.size(), 1u);
    EXPECT_FALSE(summaryHolds(s));
}

// Each planted fault is found, and only it.
TEST(MatchCheck, FindsEachFault) {
    struct Case {
        const char* fault;
        void (*plant)(MatchLogs&);
        bool (*found)(const MatchSummary&);
    } cases[] = {
        {"a wrong report",
         [](MatchLogs& l) {
             l.text[2].message.replace(l.text[2].message.find("(4 3)"), 5, "(4 5)");
         },
         [](const MatchSummary& s) { return s.wrong_reports == 1; }},
        {"a player substituted with his recovery whole",
         [](MatchLogs& l) { l.game.frames[2].players[8].recovery = 1.0; },
         [](const MatchSummary& s) { return !s.substitutions[0].tired; }},
        {"a type the game log never shows",
         [](MatchLogs& l) { l.text[1].message = "(change_player_type 4 6)"; },
         [](const MatchSummary& s) { return !s.before_kick_off[0].shown; }},
        {"a tile with one pixel wrong",
         [](MatchLogs& l) {
             l.game.tiles[1].text.replace(l.game.tiles[1].text.rfind('a'), 1, "b");
         },
         [](const MatchSummary& s) { return s.tiles_wrong == 1; }},
        {"a tile missing", [](MatchLogs& l) { l.game.tiles.pop_back(); },
         [](const MatchSummary& s) { return s.tiles_logged == 1 && s.tiles_wrong == 0; }},
        {"a tired player left in a stoppage, substitutions to spare",
         [](MatchLogs& l) {
             ShowFrame late = l.game.frames[1];
             late.time = 344;
             late.players[9].recovery = 0.9;  // l10
             l.game.frames.push_back(late);
             stoppage(l, 350, "kick_in_l");
         },
         [](const MatchSummary& s) {
             return s.tired_left.size() == 1 && s.tired_left[0].unum == 10 &&
                    s.tired_left[0].stoppage == 350;
         }},
        {"the server's complaint",
         [](MatchLogs& l) { l.coach_in.push_back("(warning cannot_sub_while_playon)"); },
         [](const MatchSummary& s) { return s.server_complaints.size() == 1; }},
    };
    for (const Case& c : cases) {
        MatchLogs logs = soundMatch();
        const XpmImage logo = twoTileLogo(logs.game.tiles[0]);
        c.plant(logs);
        const MatchSummary s = checkMatch(logs, kOurTeam, logo);
        EXPECT_FALSE(summaryHolds(s)) << c.fault;
        EXPECT_TRUE(c.found(s)) << c.fault << "\n" << formatSummary(s, kOurTeam);
    }
}

}  // namespace
}  // namespace testsupport
