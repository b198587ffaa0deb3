#include <rcsc/audio/say_payload_writer.h>

#include <algorithm>
#include <cmath>

namespace rcsc {

namespace {

int clampInt(int value, int low, int high) {
    return std::min(std::max(value, low), high);
}

// In steps of the ratio: 1.6e-7 stamina points of 8000.
constexpr double STAMINA_STEP_TOLERANCE = 1e-7;

}  // namespace

int SayPayloadWriter::quantize(const SayScale& scale, double value) {
    // Written so that a NaN fails both tests and lands on the lowest value.
    if (!(value > scale.min)) {
        return 0;
    }
    if (!(value < scale.max)) {
        return scale.count() - 1;
    }
    const long index = std::lround((value - scale.min) * scale.per_unit);
    return clampInt(static_cast<int>(index), 0, scale.count() - 1);
}

void SayPayloadWriter::appendDigits(long value, std::size_t width) {
    const std::size_t start = M_text.size();
    M_text.append(width, SAY_DIGITS[0]);
    for (std::size_t i = 0; i < width; ++i) {
        M_text[start + width - 1 - i] = SAY_DIGITS[value % SAY_DIGIT_BASE];
        value /= SAY_DIGIT_BASE;
    }
}

SayPayloadWriter& SayPayloadWriter::appendUnum(int unum, int min_unum) {
    appendDigits(clampInt(unum, min_unum, 11), SAY_UNUM_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendPlayer(bool opponent, int unum) {
    appendDigits((opponent ? 12 : 0) + clampInt(unum, 0, 11), SAY_PLAYER_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendCount(int count) {
    appendDigits(clampInt(count, 0, SAY_COUNT_MAX), SAY_COUNT_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendDirection(double degrees) {
    int index = 0;
    if (std::isfinite(degrees)) {
        // Into [-180, 180) first, then to the nearest step; 177.5 and above round up to
        // 180, which is -180 again.
        double normal = std::fmod(degrees + 180.0, 360.0);
        if (normal < 0.0) {
            normal += 360.0;
        }
        index = static_cast<int>(std::lround(normal / SAY_DIRECTION_STEP)) % SAY_DIRECTION_COUNT;
    }
    appendDigits(index, SAY_DIRECTION_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendLineX(double x) {
    appendDigits(quantize(SAY_LINE_X, x), SAY_LINE_X_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendRatio(double ratio) {
    appendDigits(quantize(SAY_RATIO, ratio), SAY_RATIO_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendStamina(double stamina, double stamina_max) {
    int index = 0;
    if (stamina_max > 0.0) {
        // Multiplying before dividing keeps grid values exact: 2400 of 8000 is 1500.
        const double steps = stamina * SAY_RATIO.per_unit / stamina_max;
        const int last = SAY_RATIO.count() - 1;
        if (!(steps > 0.0)) {
            index = 0;
        } else if (!(steps < last)) {
            index = last;
        } else {
            // Floating-point noise of a few ulps above a step (a ratio read back and
            // multiplied out again) must not push a value up a whole step.
            index = static_cast<int>(std::ceil(steps - STAMINA_STEP_TOLERANCE));
        }
    }
    appendDigits(index, SAY_RATIO_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendPosition(const Vector2D& pos) {
    const long ix = quantize(SAY_POS_X, pos.x);
    const long iy = quantize(SAY_POS_Y, pos.y);
    appendDigits(ix * SAY_POS_Y.count() + iy, SAY_POS_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendVelocity(const Vector2D& vel) {
    const long ix = quantize(SAY_VEL, vel.x);
    const long iy = quantize(SAY_VEL, vel.y);
    appendDigits(ix * SAY_VEL.count() + iy, SAY_VEL_WIDTH);
    return *this;
}

SayPayloadWriter& SayPayloadWriter::appendCoarsePlayer(const SayPlayer& player) {
    const long id = (player.opponent ? 12 : 0) + clampInt(player.unum, 0, 11);
    const long ix = quantize(SAY_COARSE_X, player.pos.x);
    const long iy = quantize(SAY_COARSE_Y, player.pos.y);
    appendDigits((id * SAY_COARSE_X.count() + ix) * SAY_COARSE_Y.count() + iy,
                 SAY_COARSE_PLAYER_WIDTH);
    return *this;
}

}  // namespace rcsc
