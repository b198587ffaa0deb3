#include <rcsc/agent/coach_agent.h>

#include <rcsc/common/game_mode.h>
#include <rcsc/param/player_param.h>
#include <rcsc/param/server_param.h>

#include "tests/support/fixtures.h"
#include "tests/support/serverless_coach.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>

namespace rcsc {
namespace {

// A coach that decides nothing and writes down what its world model believes at every
// action.
class RecordingCoach : public CoachAgent {
  public:
    struct Snapshot {
        GameTime time;
        std::string mode;
        std::array<int, MAX_PLAYER> our_types{};
        int substitutions = 0;
        std::vector<int> available;
        bool can_freeform = false;
    };

    std::vector<Snapshot> snapshots;

    // A change the recorded coach asked for, through the same path as ours.
    void request(int unum, int type) {
        if (!doChangePlayerType(unum, type)) {
            mutableWorld().notePlayerTypeRequest(unum, type);  // one we would never send
        }
    }
    using CoachAgent::doChangePlayerType;
    using CoachAgent::doSayFreeform;
    using CoachAgent::doTeamGraphic;
    using CoachAgent::hasTilesToSend;
    using CoachAgent::isFreeformLost;

  protected:
    void actionImpl() override {
        Snapshot s;
        s.time = world().time();
        s.mode = world().gameMode().toString();
        for (int u = 1; u <= MAX_PLAYER; ++u) {
            s.our_types[u - 1] = world().ourPlayerTypeId(u);
        }
        s.substitutions = world().ourSubstituteCount();
        s.available = world().availablePlayerTypeId();
        s.can_freeform = world().canSendFreeform();
        snapshots.push_back(std::move(s));
    }
};

using Harness = testsupport::ServerlessCoach<RecordingCoach>;

// Feeds a whole capture: what the server sent, and the type changes the recorded coach asked
// for (so that the server's replies find their requests). In synchronous mode the server
// reads commands only while it waits for the coach's (done): a request sent at another
// moment is fed at the next (think).
void replay(Harness& h, const std::string& capture) {
    std::vector<std::pair<int, int>> requests;
    bool waiting = false;  // between the server's (think) and the coach's (done)
    for (const testsupport::CaptureRecord& r : testsupport::readCapture(capture)) {
        int unum = 0;
        int type = 0;
        if (!r.in) {
            if (r.msg == "(done)") {
                waiting = false;
            } else if (testsupport::parseChangeCommand(r.msg, unum, type)) {
                requests.emplace_back(unum, type);
            }
        } else {
            h.feed(r.msg);
            waiting = waiting || r.msg == "(think)";
        }
        if (waiting) {
            for (const auto& [u, t] : requests) {
                h.coach().request(u, t);
            }
            requests.clear();
        }
    }
}

// The value in force at `cycle` of a [[cycle, value], ...] list of the truth.
template <typename T>
T valueAt(const nlohmann::json& list, long cycle) {
    T value = list.at(0).at(1).get<T>();
    for (const auto& entry : list) {
        if (entry.at(0).get<long>() <= cycle) {
            value = entry.at(1).get<T>();
        }
    }
    return value;
}

// Our players' types at `cycle` by the truth.
std::array<int, MAX_PLAYER> snapshotTypes(const nlohmann::json& truth, char side, long cycle) {
    std::array<int, MAX_PLAYER> types{};
    for (int u = 1; u <= MAX_PLAYER; ++u) {
        types[u - 1] = valueAt<int>(
            truth["players"][std::string(1, side) + std::to_string(u)]["types"], cycle);
    }
    return types;
}

struct CaptureCase {
    const char* stem;
    const char* capture;
    const char* team;
    char side;
};

class ReplayTest : public ::testing::TestWithParam<CaptureCase> {
  protected:
    void SetUp() override { testsupport::resetParams(); }
};

// The world model, fed a real match, believes at every cycle what the server's own logs say:
// the clock and its stopped count, the play mode, our types, the substitutions, and the types
// still available by the server's rules.
TEST_P(ReplayTest, WorldModelFollowsTheServer) {
    const CaptureCase& c = GetParam();
    Harness h;
    ASSERT_TRUE(h.start({"--team_name", c.team}));
    replay(h, c.capture);
    const auto& snapshots = h.coach().snapshots;
    ASSERT_GT(snapshots.size(), 4000u);

    // 1. The clock: the server logs the stopped count of each (done) of the coach, and the
    // coach says (done) once per see_global. Before kick-off the server counted from its own
    // start, the coach from its first view: a constant offset.
    std::vector<GameTime> server_times;
    std::istringstream rcl(
        testsupport::readFile(testsupport::fixturePath(std::string(c.stem) + ".rcl.gz")));
    const std::string done_line = std::string("Recv ") + c.team + "_Coach: (done)";
    for (std::string line; std::getline(rcl, line);) {
        if (line.find(done_line) != std::string::npos) {
            long t = 0;
            long s = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%ld,%ld", &t, &s), 2);
            server_times.emplace_back(t, s);
        }
    }
    // The server stopped before it logged the coach's last (done).
    ASSERT_LE(server_times.size(), snapshots.size());
    ASSERT_LE(snapshots.size() - server_times.size(), 1u);
    const long offset = server_times.front().stopped() - snapshots.front().time.stopped();
    for (std::size_t i = 0; i < server_times.size(); ++i) {
        const GameTime& ours = snapshots[i].time;
        const GameTime& theirs = server_times[i];
        ASSERT_EQ(ours.cycle(), theirs.cycle()) << i;
        ASSERT_EQ(ours.stopped() + (ours.cycle() == 0 ? offset : 0), theirs.stopped())
            << "at " << ours;
    }

    // 2. to 4. The play mode, our types and substitutions, from the game log's truth.
    const nlohmann::json truth = testsupport::readJson(std::string(c.stem) + ".truth.json.gz");
    const int pt_max = PlayerParam::i().ptMax();
    const int type_count = PlayerParam::i().playerTypes();
    std::size_t compared = 0;
    for (const RecordingCoach::Snapshot& s : snapshots) {
        const long cycle = s.time.cycle();
        if (cycle < 1 || s.time.stopped() != 0 || s.mode == "before_kick_off") {
            continue;  // the game log shows nothing before a kick-off
        }
        ++compared;
        ASSERT_EQ(s.mode, valueAt<std::string>(truth["playmodes"], cycle)) << "at " << s.time;

        int substitutions = 0;
        std::vector<int> used(type_count, 0);
        std::vector<int> on_field(type_count, 0);
        for (int u = 1; u <= MAX_PLAYER; ++u) {
            const nlohmann::json& types =
                truth["players"][std::string(1, c.side) + std::to_string(u)]["types"];
            const int type = valueAt<int>(types, cycle);
            ++on_field[type];
            for (const auto& entry : types) {
                if (entry.at(0).get<long>() <= cycle) {
                    ++used[entry.at(1).get<int>()];
                    substitutions += entry.at(0).get<long>() > 1 ? 1 : 0;
                }
            }
        }
        ASSERT_EQ(s.our_types, snapshotTypes(truth, c.side, cycle)) << "at " << s.time;
        ASSERT_EQ(s.substitutions, substitutions) << "at " << s.time;
        // From the end of normal and extra time on the server refuses every change.
        const ServerParam& sp = ServerParam::i();
        const bool over = cycle >= sp.actualHalfTime() * sp.nrNormalHalfs() +
                                       sp.actualExtraHalfTime() * sp.nrExtraHalfs();
        std::vector<int> available;
        for (int t = 0; t < type_count && !over; ++t) {
            if (used[t] < pt_max && on_field[t] < pt_max) {
                available.push_back(t);
            }
        }
        ASSERT_EQ(s.available, available) << "at " << s.time;
    }
    EXPECT_GT(compared, 3900u);
}

INSTANTIATE_TEST_SUITE_P(
    RealMatches, ReplayTest,
    ::testing::Values(CaptureCase{"rcss19-ht200", "rcss19-ht200.coach.jsonl.gz", "RecLeft", 'l'},
                      CaptureCase{"opp-s101", "opp-s101.coach.jsonl.gz", "RecLeft", 'l'},
                      CaptureCase{"opp-s101", "opp-s101.right.coach.jsonl.gz", "DumbRight", 'r'}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) {
        std::string name = std::string(info.param.stem) + "_" + info.param.side;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

}  // namespace
}  // namespace rcsc

namespace rcsc {
namespace {

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testsupport::resetParams();
        ASSERT_TRUE(h.start({"--team_name", "Us"}));
        h.feed("(init l ok)");
        for (const std::string& m : testsupport::receivedMessages("init-v19.coach.jsonl.gz")) {
            if (m.rfind("(server_param", 0) == 0 || m.rfind("(player_", 0) == 0) {
                h.feed(m);
            }
        }
        h.takeSent();
    }
    void view(long cycle) {
        h.feed("(see_global " + std::to_string(cycle) +
               " ((g r) 52.5 0) ((g l) -52.5 0) ((b) 0 0 0 0) ((p \"Us\" 1 goalie) -50 0 0 0 0 "
               "0) ((p \"Them\" 1 goalie) 50 0 0 0 0 0))");
    }
    Harness h;
};

TEST_F(CommandTest, FreeformTextsTheServerWouldRefuseAreNotSent) {
    RecordingCoach& c = h.coach();
    EXPECT_TRUE(c.doSayFreeform("(player_types (1 0)(2 -1))"));
    EXPECT_EQ(h.takeSent(),
              (std::vector<std::string>{"(say (freeform \"(player_types (1 0)(2 -1))\"))"}));
    const std::string too_long(ServerParam::i().sayCoachMsgSize() + 1, 'x');
    for (const std::string& bad :
         {std::string(), too_long, std::string("say \"hi\""), std::string("a,b"),
          std::string("tab\there"), std::string("nul\0inside", 10)}) {
        EXPECT_FALSE(c.doSayFreeform(bad)) << bad;
    }
    EXPECT_TRUE(c.doSayFreeform(std::string(ServerParam::i().sayCoachMsgSize(), 'x')));
    EXPECT_EQ(h.takeSent().size(), 1u);
}

// What became of the last freeform message: refused, or no answer within three views,
// and it is lost (written on standard output, where the coach wrote it sent); accepted, and
// it counts once against the quota, however many copies of the reply come.
TEST_F(CommandTest, AFreeformMessageRefusedOrUnansweredIsLost) {
    RecordingCoach& c = h.coach();
    view(0);
    ASSERT_TRUE(c.doSayFreeform("(player_types (1 0))"));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    h.feed("(error cannot_say_freeform_while_playon)");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Us coach: [0, 0] refused: freeform (player_types (1 0)) "
              "(error cannot_say_freeform_while_playon)\n");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(c.isFreeformLost());
    EXPECT_EQ(c.world().gameMode().type(), GameMode::PlayOn);  // the refusal tells

    h.feed("(hear 0 referee kick_in_l)");
    ASSERT_TRUE(c.doSayFreeform("(player_types (1 2))"));
    EXPECT_FALSE(c.isFreeformLost());
    h.feed("(ok say)");
    h.feed("(ok say)");  // a copy
    EXPECT_EQ(c.world().freeformSendCount(), 1);

    ASSERT_TRUE(c.doSayFreeform("(player_types (1 3))"));
    ::testing::internal::CaptureStdout();
    for (int i = 1; i <= 4; ++i) {
        view(i);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Us coach: [4, 0] no answer: freeform (player_types (1 3))\n");
    EXPECT_TRUE(c.isFreeformLost());
    h.feed("(ok say)");  // late after all
    EXPECT_FALSE(c.isFreeformLost());
    EXPECT_EQ(c.world().freeformSendCount(), 2);
}

// A change the server refuses is written as refused on standard output, under the line that
// announced it, and undone, at the next view.
TEST_F(CommandTest, ARefusedChangeIsWrittenAsRefused) {
    RecordingCoach& c = h.coach();
    view(0);
    h.feed("(hear 0 referee kick_off_l)");
    view(1);
    h.feed("(hear 1 referee kick_in_l)");
    ASSERT_TRUE(c.doChangePlayerType(1, 12));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    h.feed("(warning cannot_sub_while_playon)");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the server replied"),
              std::string::npos);
    view(2);  // no notice came before it: the refusal was this request's
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Us coach: [2, 0] refused: change player 1 to type 12 "
              "(warning cannot_sub_while_playon)\n");
    EXPECT_EQ(c.world().ourSubstituteCount(), 0);
    EXPECT_EQ(c.world().gameMode().type(), GameMode::PlayOn);
}

TEST_F(CommandTest, TilesOnlyBeforeKickOffWithinTheBudget) {
    RecordingCoach& c = h.coach();
    TeamGraphic graphic;
    const char* xpm[] = {"16 8 1 1",         ". c #FF0000",      "................",
                         "................", "................", "................",
                         "................", "................", "................",
                         "................"};
    ASSERT_TRUE(graphic.createXpmTiles(xpm));
    view(0);
    view(0);                                        // the clock stands at 0: before kick-off
    EXPECT_FALSE(c.doTeamGraphic(2, 0, graphic));   // no such tile
    EXPECT_FALSE(c.doTeamGraphic(32, 0, graphic));  // outside the logo
    EXPECT_FALSE(c.doTeamGraphic(0, -1, graphic));
    ASSERT_TRUE(c.doTeamGraphic(1, 0, graphic));
    auto sent = h.takeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], "(team_graphic (1 0 " + graphic.tileText(1, 0) + "))");

    for (int i = 1; i < CoachAgent::kTilesPerCycle; ++i) {
        EXPECT_TRUE(c.doTeamGraphic(0, 0, graphic));
    }
    EXPECT_FALSE(c.doTeamGraphic(0, 0, graphic));  // the budget of the cycle is spent
    EXPECT_FALSE(c.hasTilesToSend(graphic));
    view(0);
    EXPECT_TRUE(c.hasTilesToSend(graphic));
    EXPECT_TRUE(c.doTeamGraphic(0, 0, graphic));  // a new cycle, a new budget
    h.feed("(ok team_graphic 0 0)");
    h.feed("(warning invalid_tile_location)");
    h.feed("(ok team_graphic 5 3)");  // a key without a tile leaves (1, 0) to send
    h.feed("(ok team_graphic 99 -1)");
    EXPECT_TRUE(c.hasTilesToSend(graphic));
    h.feed("(ok team_graphic 1 0)");
    EXPECT_EQ(c.teamGraphicOKSet(),
              (std::set<TeamGraphic::Index>{{0, 0}, {1, 0}, {5, 3}, {99, -1}}));
    EXPECT_FALSE(c.hasTilesToSend(graphic));  // every tile accepted

    TeamGraphic other;
    ASSERT_TRUE(other.createXpmTiles(xpm));
    EXPECT_FALSE(c.hasTilesToSend(other));  // the same keys
    h.feed("(hear 0 referee kick_off_l)");
    view(1);
    h.takeSent();
    const char* larger[] = {"8 16 1 1", ". c #FF0000", "........", "........", "........",
                            "........", "........",    "........", "........", "........",
                            "........", "........",    "........", "........", "........",
                            "........", "........",    "........"};
    ASSERT_TRUE(other.createXpmTiles(larger));
    EXPECT_FALSE(c.hasTilesToSend(other));  // (0, 1) is new, but after kick-off
    EXPECT_FALSE(c.doTeamGraphic(0, 1, other));
    EXPECT_TRUE(h.takeSent().empty());
}

TEST(TileBudgetTest, NoTileIsToBeSentWithTheTeamGraphicSwitchedOff) {
    testsupport::resetParams();
    Harness h;
    ASSERT_TRUE(h.start({"--team_name", "Us", "--use_team_graphic", "off"}));
    h.feed("(init l ok)");
    TeamGraphic graphic;
    const char* xpm[] = {"8 8 1 1",  ". c #FF0000", "........", "........", "........",
                         "........", "........",    "........", "........", "........"};
    ASSERT_TRUE(graphic.createXpmTiles(xpm));
    for (int i = 0; i < 2; ++i) {
        h.feed("(see_global 0 ((b) 0 0 0 0))");
    }
    EXPECT_FALSE(h.coach().hasTilesToSend(graphic));
    EXPECT_FALSE(h.coach().doTeamGraphic(0, 0, graphic));
}

// Whatever the bytes, a datagram is taken or dropped; nothing it holds moves the world
// model when it is malformed.
TEST_F(CommandTest, MalformedDatagramsAreDropped) {
    view(5);
    const GameTime before = h.coach().world().time();
    std::vector<std::string> bad = {
        "",
        std::string(1, '\0'),
        "(",
        ")",
        "(see_global",
        "(see_global 9 ((b) 0 0 0 0)",
        "(see_global 9 ((b) 0 0 0 0 0))",
        "(see_global 9 ((p \"Us\" 44) 0 0 0 0 0 0))",
        "(see_global nine)",
        "(hear)",
        "(hear 9 referee)",
        "(hear 9 (p \"Us\" 3) unquoted)",
        "(hear 9 (p \"Us\" 99) \"s00\")",
        "(hear 9 (p \"Us\" 3) \"\\xff\\xfe\")",
        "(change_player_type)",
        "(change_player_type 0 3)",
        "(change_player_type 3 -1)",
        "(change_player_type 3 x)",
        "(change_player_type x 3 goalie)",
        "(ok team_graphic 1)",
        "(ok)",
        "(error)",
        "(think",
        std::string(10000, '('),
        std::string(9000, 'x'),
        "\xff\xfe\xfd(see_global 9)",
    };
    std::string binary;
    for (int i = 0; i < 256; ++i) {
        binary += static_cast<char>(i);
    }
    bad.push_back(binary);
    ::testing::internal::CaptureStderr();
    for (const std::string& m : bad) {
        h.feed(m);
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.coach().world().time(), before);
    EXPECT_EQ(h.coach().snapshots.size(), 1u);
    EXPECT_TRUE(h.coach().teamGraphicOKSet().empty());
    for (int u = 1; u <= MAX_PLAYER; ++u) {
        EXPECT_EQ(h.coach().world().ourPlayerTypeId(u), Hetero_Default);
    }
    EXPECT_TRUE(h.takeSent().empty());
}

// A wait longer than the clock can count is a wait without end, not an overflow that makes
// the coach give up at once.
TEST(ServerWaitTest, WaitsTooLongForTheClockNeverEndTheCoach) {
    for (const char* seconds : {"1e300", "1.7e308", "9.3e15", "1e10"}) {
        testsupport::resetParams();
        Harness h;
        ASSERT_TRUE(h.start({"--server_wait_seconds", seconds}));
        h.feed("(init l ok)");
        h.coach().handleTimeout(1, 10);
        EXPECT_TRUE(h.client().isServerAlive()) << seconds;
    }
}

}  // namespace
}  // namespace rcsc
