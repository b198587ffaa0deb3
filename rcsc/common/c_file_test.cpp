/*
 * Tests CFile on real files: how a failed open is reported, that opening again closes the old
 * stream first, and that the file is closed with its owner. The fixture gives each test a fresh
 * temporary directory, and what was written is read back through a separate stream, so bytes still
 * sitting in a buffer do not count.
 */
#include <rcsc/common/c_file.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace rcsc {
namespace {

class CFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() replaces the X's in place, so the template has to be a writable array, copied
        // to M_dir only afterwards.
        char dir[] = "/tmp/c_file_test.XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr);
        M_dir = dir;
    }
    void TearDown() override { std::system(("rm -rf " + M_dir).c_str()); }

    std::string path(const std::string& name) const { return M_dir + "/" + name; }

    static std::string contents(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    std::string M_dir;
};

TEST_F(CFileTest, AFileThatCannotBeOpenedIsToldInOneLine) {
    CFile file;
    // "w" creates a missing file but no missing directory, hence the failure.
    const std::string missing = path("no/such/dir");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.open(missing, "w", "open the test log"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "coach: could not open the test log " + missing + ": No such file or directory\n");
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.get(), nullptr);
}

// The old file's buffered bytes reach the file before it is truncated, not after.
TEST_F(CFileTest, OpeningAgainClosesTheOldFileFirst) {
    const std::string log = path("log");
    CFile file;
    ASSERT_TRUE(file.open(log, "w"));
    std::fputs("the first run, still buffered\n", file.get());
    ASSERT_TRUE(file.open(log, "w"));
    // One byte is shorter than the first text, so old bytes left over or flushed late would show.
    std::fputs("x", file.get());
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(contents(log), "x");
}

TEST_F(CFileTest, TheFileIsClosedWhenItsOwnerGoes) {
    const std::string log = path("log");
    {
        CFile file;
        ASSERT_TRUE(file.open(log, "wb"));
        std::fputs("kept", file.get());
        CFile moved = std::move(file);
        EXPECT_FALSE(file.isOpen());  // what was moved from holds nothing
        EXPECT_TRUE(moved.isOpen());
    }
    // No close() was called: the destructor of `moved` flushed these four bytes.
    EXPECT_EQ(contents(log), "kept");
}

}  // namespace
}  // namespace rcsc
