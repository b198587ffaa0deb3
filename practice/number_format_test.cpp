#include "practice/number_format.h"

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

namespace practice {
namespace {

TEST(FormatReal, PrintsLikeTheServersStreams) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {52.5, "52.5"},
        {-52.5, "-52.5"},
        {180.0, "180"},
        {0.006, "0.006"},
        {2.1e-05, "2.1e-05"},
        {-1.23457e-07, "-1.23457e-07"},
        {125.0959631, "125.096"},
        {130600.0, "130600"},
        {1718000000.0, "1.718e+09"},
        {-9.15095e-288, "-9.15095e-288"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {123456.5, "123456"},
        {1234567.0, "1.23457e+06"},
        {-12.345678, "-12.3457"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatReal(c.value), c.text) << c.text;
    }
}

// Every real number in a real transcript survives a trip through the formatter unchanged,
// so the server's own output is what formatReal() writes.
TEST(FormatReal, ReproducesEveryNumberOfARealTranscript) {
    static const std::regex number(R"(-?\d+(\.\d+)?(e[-+]\d+)?)");
    const std::vector<std::string> messages =
        testsupport::receivedMessages("init-v19.coach.jsonl.gz");
    int checked = 0;
    for (const std::string& m : messages) {
        for (auto it = std::sregex_iterator(m.begin(), m.end(), number);
             it != std::sregex_iterator(); ++it) {
            const std::string token = it->str();
            const std::size_t at = static_cast<std::size_t>(it->position());
            // Whole tokens only (not the digits inside a name such as "init-v19").
            if ((at > 0 && m[at - 1] != ' ' && m[at - 1] != '(') ||
                (at + token.size() < m.size() && m[at + token.size()] != ' ' &&
                 m[at + token.size()] != ')')) {
                continue;
            }
            ASSERT_EQ(formatReal(std::strtod(token.c_str(), nullptr)), token) << m;
            ++checked;
        }
    }
    EXPECT_GT(checked, 10000);
}

}  // namespace
}  // namespace practice
