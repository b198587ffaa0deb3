// Installing the coach as a team developer does: `cmake --install` into a prefix, the Debian
// package from `cpack`, and the players' header used from a project of the team's own, found
// with find_package(TavoraskelSay) and with pkg-config.
#include "tests/support/child_process.h"

#include <rcsc/audio/say_message_dispatcher.h>

#include <gtest/gtest.h>
#include <boost/make_shared.hpp>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Everything the install puts under its prefix, and nothing else: no framework archive, no
// rcsc/ headers, which other teams install under those names.
const std::vector<std::string> INSTALLED_FILES = {
    "bin/tavoraskel_coach",
    "include/tavoraskel/say.h",
    "share/cmake/TavoraskelSay/TavoraskelSayConfig.cmake",
    "share/cmake/TavoraskelSay/TavoraskelSayConfigVersion.cmake",
    "share/cmake/TavoraskelSay/TavoraskelSayTargets.cmake",
    "share/doc/tavoraskel/README.md",
    "share/doc/tavoraskel/examples/player_say.cpp",
    "share/doc/tavoraskel/say-messages.md",
    "share/doc/tavoraskel/team_logo.png",
    "share/pkgconfig/tavoraskel-say.pc",
};

// A folder for one test, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        char path[] = "/tmp/tavoraskel-install-XXXXXX";
        if (::mkdtemp(path)) {
            M_path = path;
        }
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(M_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string operator/(const std::string& name) const { return M_path + "/" + name; }

  private:
    std::string M_path;
};

// Runs `program` to its end and returns its standard output; a failure (an exit status other
// than `status`) fails the calling test with what the program wrote.
std::string run(const std::string& program, const std::vector<std::string>& args, int status = 0) {
    testsupport::ChildProcess child;
    EXPECT_TRUE(child.start(program, args)) << program;
    EXPECT_EQ(child.wait(240000), status)
        << program << " " << ::testing::PrintToString(args) << "\n"
        << child.out() << child.err();
    return child.out();
}

std::string runShell(const std::string& command) {
    return run("/bin/sh", {"-c", command});
}

// Every file under `root`, relative to it, sorted; directories only where they hold nothing.
std::vector<std::string> listFiles(const std::string& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory() || fs::is_empty(entry.path())) {
            files.push_back(fs::relative(entry.path(), root).string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> withPrefix(const std::string& prefix) {
    std::vector<std::string> files;
    for (const std::string& file : INSTALLED_FILES) {
        files.push_back(prefix + file);
    }
    return files;
}

void expectUsage(const std::string& coach) {
    // --help prints the usage and ends as a start that did not happen: status 1.
    EXPECT_EQ(run(coach, {"--help"}, 1).rfind("Usage: tavoraskel_coach", 0), 0u) << coach;
}

void install(const std::string& prefix) {
    run(TAVORASKEL_CMAKE, {"--install", TAVORASKEL_BUILD_DIR, "--prefix", prefix});
}

std::string trim(std::string text) {
    text.erase(text.find_last_not_of(" \n") + 1);
    return text;
}

TEST(Install, PutsTheCoachItsDocsAndThePlayersHeaderIntoThePrefixAndNothingElse) {
    TempDir dir;
    install(dir / "prefix");
    EXPECT_EQ(listFiles(dir / "prefix"), INSTALLED_FILES);
    expectUsage(dir / "prefix/bin/tavoraskel_coach");
}

// The package unpacked as dpkg would, and installed into and removed from a dpkg database of
// its own (not the machine's: --root).
TEST(Package, HoldsWhatTheInstallHoldsUnderUsrAndNeedsOnlyTheCLibrary) {
    TempDir dir;
    run(TAVORASKEL_CPACK,
        {"-G", "DEB", "--config", std::string(TAVORASKEL_BUILD_DIR) + "/CPackConfig.cmake", "-B",
         dir / "out"});
    const std::string arch = trim(run(TAVORASKEL_DPKG, {"--print-architecture"}));
    const std::string deb = dir / ("out/tavoraskel-coach_" TAVORASKEL_VERSION "_" + arch + ".deb");
    ASSERT_TRUE(fs::exists(deb)) << deb;

    run(TAVORASKEL_DPKG_DEB, {"-x", deb, dir / "unpacked"});
    EXPECT_EQ(listFiles(dir / "unpacked"), withPrefix("usr/"));
    expectUsage(dir / "unpacked/usr/bin/tavoraskel_coach");
    // libstdc++ and libgcc are linked in: only the C library is left.
    const std::string depends = trim(run(TAVORASKEL_DPKG_DEB, {"-f", deb, "Depends"}));
    EXPECT_TRUE(std::regex_match(depends, std::regex(R"(libc6 \(>= [0-9.]+\))"))) << depends;

    // dpkg wants ldconfig and start-stop-daemon on the PATH, which a user's may not have.
    const char* path = ::getenv("PATH");
    ::setenv("PATH", (std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin").c_str(), 1);
    const std::string root = dir / "root";
    fs::create_directories(root + "/var/lib/dpkg/info");
    fs::create_directories(root + "/var/lib/dpkg/updates");
    std::ofstream(root + "/var/lib/dpkg/status");
    // Its own database knows no libc6: --force-depends. --force-not-root: CI may not be root.
    const auto dpkg = [&root](const std::string& action, const std::string& what) {
        run(TAVORASKEL_DPKG,
            {"--root=" + root, "--force-not-root", "--force-depends", action, what});
    };
    dpkg("-i", deb);
    expectUsage(root + "/usr/bin/tavoraskel_coach");
    dpkg("-r", "tavoraskel-coach");
    EXPECT_FALSE(fs::exists(root + "/usr"));
}

// A team's project outside our tree builds the installed example player, once with
// find_package(TavoraskelSay) (C++11, warnings as errors) and once with the pkg-config line of
// its comment; both make the same says as the example built here, and the coach's parsers read
// every one of them.
TEST(Consumer, APlayersProjectBuildsTheInstalledExampleWithCMakeAndPkgConfig) {
    TempDir dir;
    install(dir / "prefix");
    fs::create_directories(dir / "project");
    fs::copy_file(dir / "prefix/share/doc/tavoraskel/examples/player_say.cpp",
                  dir / "project/player_say.cpp");
    std::ofstream(dir / "project/CMakeLists.txt") << R"(cmake_minimum_required(VERSION 3.16)
project(player CXX)
find_package(TavoraskelSay 1.0 REQUIRED)
add_executable(player_say player_say.cpp)
target_link_libraries(player_say PRIVATE TavoraskelSay::say)
set_target_properties(player_say PROPERTIES CXX_STANDARD 11 CXX_STANDARD_REQUIRED ON
                                            CXX_EXTENSIONS OFF)
target_compile_options(player_say PRIVATE -Wall -Wextra -Wpedantic -Werror)
)";
    run(TAVORASKEL_CMAKE,
        {"-S", dir / "project", "-B", dir / "project/build", "-G", TAVORASKEL_CMAKE_GENERATOR,
         "-DCMAKE_MAKE_PROGRAM=" TAVORASKEL_MAKE, "-DCMAKE_CXX_COMPILER=" TAVORASKEL_CXX,
         "-DCMAKE_PREFIX_PATH=" + (dir / "prefix")});
    run(TAVORASKEL_CMAKE, {"--build", dir / "project/build"});
    runShell("export PKG_CONFIG_PATH='" + (dir / "prefix/share/pkgconfig") +
             "'; '" TAVORASKEL_CXX
             "' -std=c++11 -Wall -Wextra -Wpedantic -Werror $('" TAVORASKEL_PKG_CONFIG
             "' --cflags tavoraskel-say) '" +
             (dir / "project/player_say.cpp") + "' -o '" + (dir / "pkg_config_player_say") + "'");

    const std::string heard =
        "(sense_body 0 (view_mode high normal) (stamina 8000 1 130600) (speed 0 0))\n"
        "(sense_body 1 (view_mode high normal) (stamina 2440.5 1 100000) (speed 0 0))\n"
        "(sense_body 2 (view_mode high normal) (stamina 2380 1 99955) (speed 0 0))\n"
        "(hear 3000 referee kick_off_r)\n"
        "(sense_body 3001 (view_mode high normal) (stamina 7990 1 130600) (speed 0 0))\n";
    std::ofstream(dir / "heard") << heard;
    const std::string expected =
        runShell("'" TAVORASKEL_PLAYER_SAY_BIN "' < '" + (dir / "heard") + "'");
    EXPECT_EQ(runShell("'" + (dir / "project/build/player_say") + "' < '" + (dir / "heard") + "'"),
              expected);
    EXPECT_EQ(runShell("'" + (dir / "pkg_config_player_say") + "' < '" + (dir / "heard") + "'"),
              expected);

    const auto memory = boost::make_shared<rcsc::AudioMemory>();
    rcsc::SayMessageDispatcher dispatcher;
    dispatcher.add(boost::make_shared<rcsc::StaminaMessageParser>(memory));
    dispatcher.add(boost::make_shared<rcsc::RecoveryMessageParser>(memory));
    std::vector<double> recoveries;
    std::istringstream says(expected);
    for (std::string say; std::getline(says, say);) {
        ASSERT_EQ(say.rfind("(say ", 0), 0u) << say;
        ASSERT_TRUE(dispatcher.dispatch(7, say.substr(5, say.size() - 6), rcsc::GameTime(1, 0)))
            << say;
        recoveries.push_back(memory->latestRecovery(7)->value);
    }
    // 2440.5 less the 44.91 added is at or below 2400, and so is 2380: two steps down; the
    // second half starts afresh.
    EXPECT_EQ(recoveries, (std::vector<double>{1.0, 0.998, 0.996, 1.0}));
}

}  // namespace
