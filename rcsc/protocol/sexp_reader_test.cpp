/*
 * Checks the number conversions and the tokenizer against three kinds of evidence: tables of
 * literal cases, generated number strings compared with std::from_chars, and recorded server
 * messages. The conversion tests work from the outside in: first parseDouble with its accept and
 * reject rules, then sexp_detail::convertPlainDecimal called directly, since a caller of
 * parseDouble cannot tell which path gave the answer. The tokenizer tests either list all the
 * tokens of a text through tokens() or drive a reader helper by helper, as a parser would. The
 * rule they return to most is that a helper which answers false leaves the reader where it was.
 */
#include <rcsc/protocol/sexp_reader.h>
#include <rcsc/protocol/sexp_reader_inl.h>

#include "tests/support/fixtures.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace rcsc {
namespace {

using Kind = SExpReader::Kind;

TEST(ParseDouble, AcceptsWhatTheServerPrints) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"0", 0.0},
        {"180", 180.0},
        {"-52.5", -52.5},
        {"2.1e-05", 2.1e-05},
        {"-1.23457e-07", -1.23457e-07},
        {"-9.15095e-288", -9.15095e-288},
        {"1e+06", 1e+06},
        {"125.096", 125.096},
        {"4.94066e-324", 4.94066e-324},  // subnormal: the last step of a decaying velocity
        {"1e-400", 0.0},                 // below every double: zero
    };
    for (const Case& c : cases) {
        // No case expects 12345, so a call that answers true without writing its result is caught,
        // even for "0".
        double v = 12345.0;
        EXPECT_TRUE(parseDouble(c.text, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    // Zero and minus zero compare equal, in EXPECT_DOUBLE_EQ as in EXPECT_EQ, so only signbit can
    // show that the sign was kept.
    double v = 1.0;
    ASSERT_TRUE(parseDouble("-0", v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(std::signbit(v));
}

// Several of these begin with a good number: "1.5x" and "1 " convert up to the stray character,
// and "1e" reads as 1 because an exponent without a digit is not taken. They are refused for what
// is left over, and by then a value has been computed, so it must not reach the caller's variable.
// "inf" and "nan" are texts that from_chars itself would accept.
TEST(ParseDouble, RejectsEverythingElseAndKeepsTheValue) {
    for (const char* text : {"", "-", ".", "inf", "-inf", "nan", "infinity", "1.5x", "0x10", "+1",
                             "1e999", "-1e999", "1e", " 1", "1 ", "e5", "--1"}) {
        double v = 7.0;
        EXPECT_FALSE(parseDouble(text, v)) << '"' << text << '"';
        EXPECT_EQ(v, 7.0) << text;
    }
}

// The quick conversion of plain decimals answers only where it gives what from_chars gives,
// bit for bit and with the same end: over what the server prints (%g of values of every
// size), other printings, the edges of its reach (2^53, 10^22, the 19th digit) and random
// strings of number characters.
TEST(ParseDouble, PlainDecimalsReadAsFromCharsReadsThem) {
    // Leading and trailing zeros count as digits: "00012.5000" gives w = 125000 with nine digits
    // and scale -4, hence 12.5, while "0.0000000000000000000001" has w = 1 but more than 19 digits
    // and is left to from_chars. "-0.0e-999" returns on w == 0 before its scale is looked at.
    // "1.2.3" and "12e5x" must stop at the second point and at the x.
    std::vector<std::string> texts = {"9007199254740992",
                                      "9007199254740993",
                                      "1e22",
                                      "1e23",
                                      "-1e-22",
                                      "1e-23",
                                      "1234567890123456789",
                                      "12345678901234567890",
                                      "0.0000000000000000000001",
                                      "1.",
                                      "-0",
                                      "-0.0e-999",
                                      "00012.5000",
                                      "1e",
                                      "1e+",
                                      "1e-",
                                      "1e+5",
                                      "2.5E3",
                                      "-",
                                      ".5",
                                      "1.2.3",
                                      "12e5x"};
    // The fixed seed makes a failure repeatable.
    std::mt19937_64 rng(14);
    char buf[64];
    for (int i = 0; i < 200000; ++i) {
        // The exponent runs from -40 to 39 and the 53 random bits are scaled below 2^exponent, so
        // "%.3f" prints at most 12 digits before the point and buf is ample.
        const int exponent = static_cast<int>(rng() % 80) - 40;
        const double v = std::ldexp(static_cast<double>(rng() >> 11), exponent - 53) *
                         (rng() % 2 != 0 ? -1.0 : 1.0);
        for (const char* format : {"%g", "%.17g", "%.3f", "%e"}) {
            std::snprintf(buf, sizeof(buf), format, v);
            texts.push_back(buf);
        }
        std::string random;
        for (std::size_t n = rng() % 14 + 1; n > 0; --n) {
            // 16 of the 21 characters are digits, so that many of the random strings start with a
            // number; the other five make misplaced signs, points and exponents.
            random += "0123456789012345.-+eE"[rng() % 21];
        }
        texts.push_back(random);
    }
    int quick = 0;
    for (const std::string& text : texts) {
        const char* first = text.data();
        const char* last = first + text.size();
        double value = 0.0;
        const char* end = sexp_detail::convertPlainDecimal(first, last, value);
        // Null is a permitted answer for any text, as convertDouble then asks from_chars. Only the
        // answers given are checked here, which is why they are also counted.
        if (end == nullptr) {
            continue;
        }
        ++quick;
        double expected = 0.0;
        const auto [expected_end, ec] =
            std::from_chars(first, last, expected, std::chars_format::general);
        // Must hold before the value is compared: on an error from_chars leaves `expected` as it
        // was.
        ASSERT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(end, expected_end) << text;
        // The bytes are compared because == would take -0 for 0.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof(value)), 0)
            << text << ": " << value << " instead of " << expected;
    }
    // Each round adds five texts, 1,000,000 in all besides the listed ones, so more than half must
    // be answered.
    EXPECT_GT(quick, 500000);  // most of them: the test looks at the quick path
}

// Past the reach of one exact operation (more than 2^53, or a power of ten beyond 10^22) a
// plain decimal goes by the powers of five, and must still give what from_chars gives, bit
// for bit: over random digits of every length with every exponent the table holds and some
// beyond, %g, %.17g and %e printings of doubles of every size, and the edges: ties to even
// just past 2^53, the largest double and one past it, the smallest normal ones and the
// subnormals below them (left to from_chars).
TEST(ParseDouble, LargeAndSmallDecimalsReadAsFromCharsReadsThem) {
    // The ties go both ways: 9007199254740993 (2^53 + 1) lies halfway between two doubles and
    // rounds down to ...992, while 9007199254740995 rounds up to ...996, the neighbour with the
    // even significand. For "1.7976931348623159e308" and "1e309" from_chars reports out of range,
    // so the conversion has to return null: any other answer would fail the check of ec below.
    std::vector<std::string> texts = {"9007199254740993",
                                      "9007199254740995",
                                      "18014398509481986",
                                      "18014398509481990",
                                      "9223372036854775807",
                                      "9999999999999999999",
                                      "1e23",
                                      "1e-23",
                                      "8.988465674311579e307",
                                      "1.7976931348623157e308",
                                      "1.7976931348623158e308",
                                      "1.7976931348623159e308",
                                      "2.2250738585072014e-308",
                                      "2.2250738585072011e-308",
                                      "2.2250738585072009e-308",
                                      "4.9406564584124654e-324",
                                      "1e-320",
                                      "1e-342",
                                      "1e-343",
                                      "1e308",
                                      "1e309",
                                      "-1.23457e-40",
                                      "7.21585e-29",
                                      "2.47032822920623272e-324",
                                      "9.99999999999999999e-309"};
    std::mt19937_64 rng(15);
    char buf[64];
    for (int i = 0; i < 200000; ++i) {
        // The exponent runs from -1075 to 1024. At the top, 53 set bits scaled by 2^971 make
        // exactly the largest double, so v is never infinite; at the bottom it becomes subnormal
        // or zero.
        const int exponent = static_cast<int>(rng() % 2100) - 1075;
        const double v = std::ldexp(static_cast<double>(rng() >> 11), exponent - 53) *
                         (rng() % 2 != 0 ? -1.0 : 1.0);
        for (const char* format : {"%g", "%.17g", "%e", "%.19e"}) {
            std::snprintf(buf, sizeof(buf), format, v);
            texts.push_back(buf);
        }
        std::string digits;
        for (std::size_t n = rng() % 19 + 1; n > 0; --n) {
            digits += static_cast<char>('0' + rng() % 10);
        }
        // One to 19 digits, the most that w takes, with an exponent from -360 to 339.
        texts.push_back(digits + "e" + std::to_string(static_cast<int>(rng() % 700) - 360));
    }
    int by_powers = 0;
    for (const std::string& text : texts) {
        const char* first = text.data();
        const char* last = first + text.size();
        double value = 0.0;
        double expected = 0.0;
        const auto [expected_end, ec] =
            std::from_chars(first, last, expected, std::chars_format::general);
        const char* end = sexp_detail::convertPlainDecimal(first, last, value);
        if (end == nullptr) {
            continue;  // left to from_chars
        }
        ++by_powers;
        ASSERT_EQ(ec, std::errc()) << text;
        EXPECT_EQ(end, expected_end) << text;
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof(value)), 0)
            << text << ": " << value << " instead of " << expected;
    }
    // "%.19e" prints 20 digits, which are always left to from_chars. That leaves about 800,000 of
    // the 1,000,000 generated texts that can be answered.
    EXPECT_GT(by_powers, 700000);
}

TEST(ParseInt, DecimalOnly) {
    long v = 0;
    EXPECT_TRUE(parseInt("-37", v));
    EXPECT_EQ(v, -37);
    int i = 0;
    EXPECT_TRUE(parseInt("6002", i));
    EXPECT_EQ(i, 6002);
    for (const char* text : {"", "1.0", "12a", "99999999999999999999999", "+3", "0x1"}) {
        EXPECT_FALSE(parseInt(text, v)) << text;
    }
    // 2^32 is a valid long where long has 64 bits, but it overflows a 32-bit int and must be
    // refused, not truncated to 0.
    EXPECT_FALSE(parseInt("4294967296", i));
}

TEST(ParseInt, WithinRange) {
    long v = 7;
    EXPECT_TRUE(parseInt("1", 1, 3, v));
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(parseInt("3", 1, 3, v));
    EXPECT_EQ(v, 3);
    // `v` still holds the 3 of the last success, and none of these texts reads as 3, so a write on
    // refusal would show. "2x" is refused although its number is within the range.
    for (const char* text : {"0", "4", "-1", "", "2x"}) {
        EXPECT_FALSE(parseInt(text, 1, 3, v)) << text;
        EXPECT_EQ(v, 3) << text;
    }
}

// Collects the tokens up to and including the End or Error that stops the reading, so the last
// element tells how the text ended. The tokens are views into `text`: their text may be read only
// while the caller's characters live.
std::vector<SExpReader::Token> tokens(std::string_view text) {
    SExpReader r(text);
    std::vector<SExpReader::Token> out;
    for (;;) {
        SExpReader::Token t = r.next();
        out.push_back(t);
        if (t.kind == Kind::End || t.kind == Kind::Error) {
            return out;
        }
    }
}

TEST(SExpReader, TokensOfAPlayerElement) {
    auto t = tokens("((p \"Alpha\" 1 goalie) -49.8 0.4 -0 2.1e-05 12 -30 k y)");
    // An ASSERT, because the indexes below reach up to 16.
    ASSERT_EQ(t.size(), 17u);
    EXPECT_EQ(t[0].kind, Kind::Open);
    EXPECT_EQ(t[1].kind, Kind::Open);
    EXPECT_EQ(t[2].text, "p");
    EXPECT_EQ(t[3].kind, Kind::String);
    EXPECT_EQ(t[3].text, "Alpha");
    EXPECT_EQ(t[5].text, "goalie");
    EXPECT_EQ(t[6].kind, Kind::Close);
    EXPECT_EQ(t[9].text, "-0");
    EXPECT_EQ(t[14].text, "y");
    EXPECT_EQ(t[15].kind, Kind::Close);
    EXPECT_EQ(t[16].kind, Kind::End);
}

TEST(SExpReader, QuotedStringsHoldBlanksAndParentheses) {
    SExpReader r("(hear 1234 (p \"Beta\" 10) \"(p 3 4)\")");
    std::string_view s;
    long time = 0;
    ASSERT_TRUE(r.open());
    ASSERT_TRUE(r.symbol("hear"));
    ASSERT_TRUE(r.integer(time));
    EXPECT_EQ(time, 1234);
    // Passes over the whole sender list, (p "Beta" 10), as one element.
    ASSERT_TRUE(r.skip());
    ASSERT_TRUE(r.string(s));
    EXPECT_EQ(s, "(p 3 4)");
    EXPECT_TRUE(r.close());
    EXPECT_TRUE(r.atEnd());
    EXPECT_FALSE(r.failed());
}

TEST(SExpReader, TheMessageEndsAtTheFirstNul) {
    // The explicit length keeps the NUL and what follows it; without it the string would end at
    // the NUL.
    const std::string with_nul("(ok say)\0(garbage", 17);
    auto t = tokens(with_nul);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[4].kind, Kind::End);

    // The string is a temporary, gone after this statement, so only the kinds and the number of
    // the tokens may be used below, not their text.
    auto names = tokens(std::string("(ok team_names (team l A))\n\0", 28));
    EXPECT_EQ(names.back().kind, Kind::End);
    EXPECT_EQ(names.size(), 10u);
}

TEST(SExpReader, MalformedInputIsAValue) {
    // Unterminated string: an error, and the reader stays failed.
    SExpReader r("(hear 1 (p \"A\" 2) \"unterminated)");
    ASSERT_TRUE(r.open());
    ASSERT_TRUE(r.symbol("hear"));
    long t = 0;
    ASSERT_TRUE(r.integer(t));
    ASSERT_TRUE(r.skip());
    // next() is what turns the unclosed quote into a failure; string() would only answer false and
    // leave it unread.
    EXPECT_EQ(r.next().kind, Kind::Error);
    EXPECT_TRUE(r.failed());
    EXPECT_FALSE(r.open());
    EXPECT_FALSE(r.skip());

    // Truncated and unbalanced: the end comes before the close.
    SExpReader trunc("(see_global 12 ((g r) 52.5");
    ASSERT_TRUE(trunc.open());
    // The ')' after "g r" closes an inner list only; two lists are still open when the text ends.
    EXPECT_FALSE(trunc.skipToClose());

    SExpReader extra(")))");
    EXPECT_FALSE(extra.open());
    // A ')' is not an element, so skip() leaves it for the close() that follows.
    EXPECT_FALSE(extra.skip());
    EXPECT_TRUE(extra.close());

    // A helper that does not match consumes nothing.
    SExpReader r2("(abc 1.5)");
    ASSERT_TRUE(r2.open());
    double d = 0;
    EXPECT_FALSE(r2.number(d));
    // "abd" has the length of "abc", so the characters themselves must be compared, and the atom
    // must still be there for the next call.
    EXPECT_FALSE(r2.symbol("abd"));
    EXPECT_TRUE(r2.symbol("abc"));
    EXPECT_TRUE(r2.number(d));
    EXPECT_EQ(d, 1.5);
}

// Numbers are converted in place: the conversion must stop exactly where the atom ends, and
// a token that is more than a number is no number and stays unread.
TEST(SExpReader, ANumberIsAWholeAtom) {
    struct Case {
        const char* text;
        bool number;
        double value;
        Kind next;  // the token after the number, or the token left unread
    };
    // The character after a number must be a delimiter or the end of the text; a parenthesis or a
    // quote serves as well as a blank. "1e-400" takes the longest way: too small for the plain
    // conversion, out of range for from_chars, then recognised as an underflow and read as zero.
    // "1e999" goes the same way but is no underflow, so it is refused.
    const Case cases[] = {
        {" 12.5)", true, 12.5, Kind::Close},
        {"-0(", true, -0.0, Kind::Open},
        {"1e-400\"s\"", true, 0.0, Kind::String},
        {"4.94066e-324", true, 4.94066e-324, Kind::End},
        {"\t2.1e-05\r\n", true, 2.1e-05, Kind::End},
        {"1.5x", false, 0.0, Kind::Atom},
        {"1e", false, 0.0, Kind::Atom},
        {"1e999 ", false, 0.0, Kind::Atom},
        {"inf", false, 0.0, Kind::Atom},
        {"nan(1)", false, 0.0, Kind::Atom},
        {"\"1\"", false, 0.0, Kind::String},
        {")", false, 0.0, Kind::Close},
    };
    for (const Case& c : cases) {
        SExpReader r(c.text);
        double v = 7.0;
        EXPECT_EQ(r.number(v), c.number) << c.text;
        if (c.number) {
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            // takeNumber converts into a local and stores it, with the new position, only on
            // success.
            EXPECT_EQ(v, 7.0) << c.text;
            EXPECT_EQ(r.offset(), 0u) << c.text;
        }
        EXPECT_EQ(r.next().kind, c.next) << c.text;
    }

    long l = 0;
    int i = 0;
    SExpReader ints("-37 4294967296 12a");
    EXPECT_TRUE(ints.integer(l));
    EXPECT_EQ(l, -37);
    // The int overload refuses the value and leaves it unread, so the long overload can take the
    // same token next.
    EXPECT_FALSE(ints.integer(i));
    EXPECT_TRUE(ints.integer(l));
    EXPECT_EQ(l, 4294967296);
    EXPECT_FALSE(ints.integer(l));
    double d = 0.0;
    EXPECT_FALSE(ints.number(d));
    // The reader stands right after the second number, at 14: the refused "12a" has not even cost
    // the blank before it.
    EXPECT_EQ(ints.offset(), std::string_view("-37 4294967296").size());
}

TEST(SExpReader, NumbersReadsAllOrNothing) {
    double a = 0, b = 0, c = 0;
    SExpReader r("(1 -2.5 3e2) (4 x 6)");
    ASSERT_TRUE(r.open());
    ASSERT_TRUE(r.numbers({&a, &b, &c}));
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, -2.5);
    EXPECT_EQ(c, 300.0);
    ASSERT_TRUE(r.close());
    ASSERT_TRUE(r.open());
    const std::size_t before = r.offset();
    // Fails at "x", after 4 has been converted into `a`. The position is what numbers() restores,
    // not the values, so that is what is compared.
    EXPECT_FALSE(r.numbers({&a, &b, &c}));
    EXPECT_EQ(r.offset(), before);
    EXPECT_TRUE(r.numbers({&a}));
    EXPECT_EQ(a, 4.0);
}

TEST(SExpReader, DeepAndOversizedInputStaysInBounds) {
    // No ')' ever comes, so the answer is false, but only after 200,000 levels have been opened:
    // skipping with one call per level could exhaust the stack.
    std::string deep(200000, '(');
    SExpReader r(deep);
    ASSERT_TRUE(r.open());
    EXPECT_FALSE(r.skipToClose());

    std::string big = "(x " + std::string(100000, 'a') + " \"" + std::string(50000, ' ') + "\")";
    auto t = tokens(big);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[2].text.size(), 100000u);
    EXPECT_EQ(t[3].text.size(), 50000u);

    // The text is not empty here, its size is 1000, yet the first byte already ends the message.
    std::string nuls(1000, '\0');
    EXPECT_EQ(tokens(nuls).front().kind, Kind::End);
    EXPECT_EQ(tokens("").front().kind, Kind::End);
    EXPECT_EQ(tokens("\"").front().kind, Kind::Error);
}

// Every datagram a real server sent reads as one balanced list, for every protocol version.
TEST(SExpReader, EveryRealDatagramIsOneBalancedList) {
    for (const char* name :
         {"init-v13.coach.jsonl.gz", "init-v14.coach.jsonl.gz", "init-v15.coach.jsonl.gz",
          "init-v16.coach.jsonl.gz", "init-v17.coach.jsonl.gz", "init-v18.coach.jsonl.gz",
          "init-v19.coach.jsonl.gz", "rcss19-ht200.coach.jsonl.gz"}) {
        std::size_t count = 0;
        for (const std::string& msg : testsupport::receivedMessages(name)) {
            SExpReader r(msg);
            ASSERT_TRUE(r.open()) << msg;
            ASSERT_TRUE(r.skipToClose()) << msg;
            // After the outer list only blanks, or a NUL and whatever follows it, may remain.
            ASSERT_TRUE(r.atEnd()) << msg;
            ++count;
        }
        // Without this, a recording that yielded no messages would pass without a single check.
        EXPECT_GT(count, 100u) << name;
    }
}

}  // namespace
}  // namespace rcsc
