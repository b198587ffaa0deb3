// The fields say messages are made of: every text of a field's width either is refused or
// reads back to a value that writes the same text again, and the builder's clamping.
#include <rcsc/audio/say_message_format.h>
#include <rcsc/audio/say_payload_reader.h>
#include <rcsc/audio/say_payload_writer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace rcsc {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// Checks decodeSayDigit for all 256 byte values against a plain search in SAY_DIGITS, so a digit's
// value must be its position in that string.
TEST(SayDigitTest, EveryByteIsADigitOfItsPlaceOrNone) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const char* place = std::strchr(SAY_DIGITS, c);
        // strchr also finds the terminating zero, so byte 0 would look like a digit just past the
        // last one without its own test.
        const int expected = (byte != 0 && place) ? static_cast<int>(place - SAY_DIGITS) : -1;
        EXPECT_EQ(decodeSayDigit(c), expected) << "byte " << byte;
    }
    // The characters a player may say but that never appear in a payload.
    EXPECT_EQ(decodeSayDigit(' '), -1);
    EXPECT_EQ(decodeSayDigit('"'), -1);
}

// One field: how to read it, and how to write back what was read.
struct FieldCase {
    const char* name;
    // The cases give widths as plain numbers instead of the format's constants, so a changed
    // constant makes a read run short or finish() fail, and the test notices.
    std::size_t width;
    long first;  // the accepted texts are the values first .. first + count - 1
    long count;
    // Reads one field from `text`, then writes what it read into a fresh writer.
    std::function<bool(std::string_view text, std::string* rewritten)> roundTrip;
};

// Hides the field's value type T behind a common signature, so that fields of different types fit
// in one array. T must be named by the caller, as it cannot be deduced from the two lambdas; these
// are captured by value because the FieldCase outlives this call.
template <typename T, typename Read, typename Write>
FieldCase makeField(const char* name, std::size_t width, long first, long count, Read read,
                    Write write) {
    return FieldCase{name, width, first, count,
                     [read, write](std::string_view text, std::string* out) {
                         SayPayloadReader reader(text);
                         T value{};
                         // finish() makes a read that leaves characters over count as a refusal,
                         // so an accepted text was consumed whole.
                         if (!read(reader, &value) || !reader.finish()) {
                             return false;
                         }
                         // The writer cannot start without a header character; this one is
                         // arbitrary and substr(1) drops it again before the comparison.
                         SayPayloadWriter writer('#');
                         write(writer, value);
                         *out = writer.text().substr(1);
                         return true;
                     }};
}

// Writes `value` in base 73, filling from the right: digits(400, 3) stores Z for 35, then 5, then
// leaves the 0, giving "05Z". It does not use the writer, so the texts fed to the reader are
// independent of the code under test. A value of 73^width or more would lose its high digits.
std::string digits(long value, std::size_t width) {
    std::string text(width, '0');
    for (std::size_t i = 0; i < width; ++i) {
        text[width - 1 - i] = SAY_DIGITS[value % SAY_DIGIT_BASE];
        value /= SAY_DIGIT_BASE;
    }
    return text;
}

// Tries every digit string of each field's width, up to 389017 of them for three digits. The
// reader must accept exactly the field's own values, and the writer must turn each one back into
// the same text, which also shows that no value has two spellings.
TEST(SayFieldTest, EveryTextRoundTripsOrIsRefused) {
    // Held as long so that the product of the two position counts is computed in long, as the
    // reader does.
    const long cells_y = SAY_POS_Y.count();
    const FieldCase fields[] = {
        makeField<int>(
            "unum from 1", 1, 1, 11, [](SayPayloadReader& r, int* v) { return r.readUnum(1, v); },
            [](SayPayloadWriter& w, int v) { w.appendUnum(v, 1); }),
        makeField<int>(
            "unum from 0", 1, 0, 12, [](SayPayloadReader& r, int* v) { return r.readUnum(0, v); },
            [](SayPayloadWriter& w, int v) { w.appendUnum(v, 0); }),
        makeField<SayPlayer>(
            "player", 1, 0, SAY_PLAYER_COUNT,
            [](SayPayloadReader& r, SayPlayer* p) { return r.readPlayer(&p->opponent, &p->unum); },
            [](SayPayloadWriter& w, const SayPlayer& p) { w.appendPlayer(p.opponent, p.unum); }),
        makeField<int>(
            "count", 1, 0, SAY_COUNT_MAX + 1,
            [](SayPayloadReader& r, int* v) { return r.readCount(v); },
            [](SayPayloadWriter& w, int v) { w.appendCount(v); }),
        makeField<double>(
            "direction", 1, 0, SAY_DIRECTION_COUNT,
            [](SayPayloadReader& r, double* v) { return r.readDirection(v); },
            [](SayPayloadWriter& w, double v) { w.appendDirection(v); }),
        makeField<double>(
            "line x", 2, 0, SAY_LINE_X.count(),
            [](SayPayloadReader& r, double* v) { return r.readLineX(v); },
            [](SayPayloadWriter& w, double v) { w.appendLineX(v); }),
        makeField<double>(
            "ratio", 2, 0, SAY_RATIO.count(),
            [](SayPayloadReader& r, double* v) { return r.readRatio(v); },
            [](SayPayloadWriter& w, double v) { w.appendRatio(v); }),
        // Stamina is written from (stamina, stamina_max) and rounded up; what was read must
        // still write the same digits.
        makeField<double>(
            "stamina", 2, 0, SAY_RATIO.count(),
            [](SayPayloadReader& r, double* v) { return r.readRatio(v); },
            [](SayPayloadWriter& w, double v) { w.appendStamina(v * 8000.0, 8000.0); }),
        makeField<Vector2D>(
            "position", 3, 0, SAY_POS_X.count() * cells_y,
            [](SayPayloadReader& r, Vector2D* v) { return r.readPosition(v); },
            [](SayPayloadWriter& w, const Vector2D& v) { w.appendPosition(v); }),
        makeField<Vector2D>(
            "velocity", 3, 0, long{SAY_VEL.count()} * SAY_VEL.count(),
            [](SayPayloadReader& r, Vector2D* v) { return r.readVelocity(v); },
            [](SayPayloadWriter& w, const Vector2D& v) { w.appendVelocity(v); }),
        makeField<SayPlayer>(
            "coarse player", 3, 0,
            long{SAY_PLAYER_COUNT} * SAY_COARSE_X.count() * SAY_COARSE_Y.count(),
            [](SayPayloadReader& r, SayPlayer* p) { return r.readCoarsePlayer(p); },
            [](SayPayloadWriter& w, const SayPlayer& p) { w.appendCoarsePlayer(p); }),
    };
    for (const FieldCase& field : fields) {
        SCOPED_TRACE(field.name);
        // The number of texts of this width: 73, 5329 or 389017 for one, two or three digits.
        long limit = 1;
        for (std::size_t i = 0; i < field.width; ++i) {
            limit *= SAY_DIGIT_BASE;
        }
        long accepted = 0;
        // -1 marks that nothing was accepted yet; 0 would not do, being a valid first value for
        // most fields.
        long first_accepted = -1;
        long last_accepted = -1;
        for (long value = 0; value < limit; ++value) {
            const std::string text = digits(value, field.width);
            std::string rewritten;
            if (field.roundTrip(text, &rewritten)) {
                ++accepted;
                if (first_accepted < 0) {
                    first_accepted = value;
                }
                last_accepted = value;
                // ASSERT ends the whole test at the first mismatch, since a broken field could
                // otherwise report hundreds of thousands of them.
                ASSERT_EQ(rewritten, text) << "value " << value;
            }
        }
        // The accepted texts are exactly the field's values, one run without holes.
        EXPECT_EQ(accepted, field.count);
        // The count alone would miss a shifted run and the ends alone would miss a gap. Together
        // they leave no room: "unum from 1" must accept 11 texts, with 1 the first and 1 + 11 - 1
        // = 11 the last.
        EXPECT_EQ(first_accepted, field.first);
        EXPECT_EQ(last_accepted, field.first + field.count - 1);
    }
}

// The expected counts are written out, because a change to a scale's range or step alters what the
// digits mean to every listener. A count includes both ends: the ratio has steps 0 to 5000, hence
// 5001.
TEST(SayFieldTest, LinearScalesCoverTheirRangeInExactSteps) {
    struct Case {
        const char* name;
        SayScale scale;
        int count;
    };
    const Case cases[] = {
        {"pos x", SAY_POS_X, 581},      {"pos y", SAY_POS_Y, 401},  {"velocity", SAY_VEL, 601},
        {"line x", SAY_LINE_X, 2321},   {"ratio", SAY_RATIO, 5001}, {"coarse x", SAY_COARSE_X, 117},
        {"coarse y", SAY_COARSE_Y, 81},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.scale.count(), c.count);
        // The ends are compared exactly, without a tolerance, since quantize clamps to these same
        // two values.
        EXPECT_EQ(SayPayloadReader::dequantize(c.scale, 0), c.scale.min);
        EXPECT_EQ(SayPayloadReader::dequantize(c.scale, c.count - 1), c.scale.max);
        for (int i = 0; i < c.count; ++i) {
            // Dequantized values may be off by a rounding error, but quantize rounds to the
            // nearest step and so must still find the index it started from.
            ASSERT_EQ(SayPayloadWriter::quantize(c.scale, SayPayloadReader::dequantize(c.scale, i)),
                      i);
        }
        // Out of range and non-finite values are clamped to the nearest end, never wrapped.
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, c.scale.min - 0.001), 0);
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, c.scale.max + 0.001), c.count - 1);
        // Values this large must be caught by the comparisons in quantize before lround, whose
        // result is unspecified when it does not fit a long.
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, -1e300), 0);
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, 1e300), c.count - 1);
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, -INF), 0);
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, INF), c.count - 1);
        EXPECT_EQ(SayPayloadWriter::quantize(c.scale, NaN), 0);
    }
}

// Sends one angle through writer and reader and returns what a listener would get. It uses EXPECT
// because gtest's ASSERT macros need a function returning void.
double writeAndReadDirection(double degrees) {
    SayPayloadWriter writer('#');
    writer.appendDirection(degrees);
    const std::string payload = writer.text().substr(1);  // the reader only views it
    SayPayloadReader reader(payload);
    // Lies far outside [-180, 180), so a failed read cannot pass for an expected direction.
    double read = 1e9;
    EXPECT_TRUE(reader.readDirection(&read) && reader.finish());
    return read;
}

// The writer adds 180, wraps into [0, 360) and rounds to steps of 5. So 2.5 becomes 182.5 / 5 =
// 36.5, rounds to 37 and reads as 5, while 177.5 becomes 71.5, rounds to 72 and wraps to index 0,
// which is -180. For 1e6 the remainder is 100, index 20, hence -80. Non-finite input takes index
// 0.
TEST(SayFieldTest, DirectionsAreNormalisedThenRounded) {
    const struct {
        double in;
        double out;
    } cases[] = {
        {0.0, 0.0},      {2.4, 0.0},      {2.5, 5.0},      {-2.6, -5.0},     {175.0, 175.0},
        {177.4, 175.0},  {177.5, -180.0}, {180.0, -180.0}, {-180.0, -180.0}, {-182.4, -180.0},
        {-185.0, 175.0}, {360.0, 0.0},    {725.0, 5.0},    {-725.0, -5.0},   {1e6, -80.0},
        {NaN, -180.0},   {INF, -180.0},   {-1e-300, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(writeAndReadDirection(c.in), c.out) << "in " << c.in;
    }
}

// Expected digits follow from the clamped integer: opponent 12 is held to 11 and gives 12 + 11 =
// 23, which is N. Stamina 9000 of 8000 is held to the last ratio index, 5000 = 68 * 73 + 36,
// written as "/a".
TEST(SayFieldTest, IntegerFieldsAreClamped) {
    const struct {
        const char* name;
        std::function<void(SayPayloadWriter&)> write;
        const char* digits;
    } cases[] = {
        {"unum below", [](SayPayloadWriter& w) { w.appendUnum(-5, 1); }, "1"},
        {"unum zero allowed", [](SayPayloadWriter& w) { w.appendUnum(0, 0); }, "0"},
        {"unum above", [](SayPayloadWriter& w) { w.appendUnum(99, 1); }, "B"},
        {"teammate", [](SayPayloadWriter& w) { w.appendPlayer(false, 11); }, "B"},
        {"opponent unseen", [](SayPayloadWriter& w) { w.appendPlayer(true, 0); }, "C"},
        {"opponent above", [](SayPayloadWriter& w) { w.appendPlayer(true, 12); }, "N"},
        {"count below", [](SayPayloadWriter& w) { w.appendCount(-1); }, "0"},
        {"count above", [](SayPayloadWriter& w) { w.appendCount(1000); }, "_"},
        {"stamina max zero", [](SayPayloadWriter& w) { w.appendStamina(4000.0, 0.0); }, "00"},
        {"stamina NaN", [](SayPayloadWriter& w) { w.appendStamina(NaN, 8000.0); }, "00"},
        {"stamina above", [](SayPayloadWriter& w) { w.appendStamina(9000.0, 8000.0); }, "/a"},
        {"position corner",
         [](SayPayloadWriter& w) {
             // x is clamped to index 0 and y to its last index, 400, so the packed integer is 0 *
             // 401 + 400.
             w.appendPosition({-1e9, 1e9});
         },
         "05Z"},  // index 400 = 5 * 73 + 35
    };
    for (const auto& c : cases) {
        // A fresh writer for each case, because appends accumulate in its text.
        SayPayloadWriter writer('#');
        c.write(writer);
        EXPECT_EQ(writer.text().substr(1), c.digits) << c.name;
    }
}

TEST(SayFieldTest, ReaderRefusesShortPayloadsForeignBytesAndLeftovers) {
    Vector2D pos(1.0, 2.0);
    SayPayloadReader short_reader("00");
    EXPECT_FALSE(short_reader.readPosition(&pos));
    EXPECT_EQ(pos, Vector2D(1.0, 2.0));  // untouched on failure
    // A failed read poisons the reader: later reads fail even where the bytes would do.
    int count = 0;
    // The failed read consumed nothing, so a "0" that would make a valid count is still there;
    // only the cleared M_ok refuses it.
    EXPECT_FALSE(short_reader.readCount(&count));
    EXPECT_FALSE(short_reader.finish());

    for (int byte = 0; byte < 256; ++byte) {
        if (decodeSayDigit(static_cast<char>(byte)) >= 0) {
            continue;
        }
        // Tries the foreign byte in each of the three places, so a check that skipped the first or
        // last digit would show.
        for (int place = 0; place < 3; ++place) {
            std::string text = "000";
            // Assigning keeps the length at 3 even for byte 0, and the view takes the string's
            // length, so a zero byte reaches the reader as well.
            text[place] = static_cast<char>(byte);
            SayPayloadReader reader(text);
            ASSERT_FALSE(reader.readPosition(&pos)) << "byte " << byte << " at " << place;
        }
    }

    // A read looks only at its own three digits and succeeds; noticing the extra one is left to
    // finish().
    SayPayloadReader long_reader("0000");
    EXPECT_TRUE(long_reader.readPosition(&pos));
    EXPECT_FALSE(long_reader.finish());  // one digit left over
}

}  // namespace
}  // namespace rcsc
