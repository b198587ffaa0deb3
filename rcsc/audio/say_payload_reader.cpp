/*
 * Turns base-73 digits back into the numbers they were packed from, the reverse of
 * SayPayloadWriter. Each field method goes through readInteger, which takes a fixed number of
 * characters off the front of M_rest and bounds the result; the method then splits or scales that
 * integer. Fields carry no tag, so a caller must read them in the order they were written.
 */
#include <rcsc/audio/say_payload_reader.h>

namespace rcsc {

double SayPayloadReader::dequantize(const SayScale& scale, int index) {
    // Dividing by the integer per_unit keeps the steps exact where they can be: index 4990
    // of the ratio is the double nearest to 0.998, the value a coach compares with.
    return scale.min + static_cast<double>(index) / scale.per_unit;
}

// Success shortens M_rest by `width`; failure clears M_ok, which nothing sets again, and leaves
// *value alone.
bool SayPayloadReader::readInteger(std::size_t width, long count, long* value) {
    if (!M_ok || M_rest.size() < width) {
        M_ok = false;
        return false;
    }
    long result = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const int digit = decodeSayDigit(M_rest[i]);
        if (digit < 0) {
            M_ok = false;
            return false;
        }
        // The leftmost digit weighs most: "05Z" gives 0, then 5, then 5 * 73 + 35 = 400.
        result = result * SAY_DIGIT_BASE + digit;
    }
    // Digits can spell more than a field holds: three reach 389016, but a position has only 581 *
    // 401 = 232981 values.
    if (result >= count) {
        M_ok = false;
        return false;
    }
    M_rest.remove_prefix(width);
    *value = result;
    return true;
}

bool SayPayloadReader::readUnum(int min_unum, int* unum) {
    long value = 0;
    if (!readInteger(SAY_UNUM_WIDTH, 12, &value)) {
        return false;
    }
    // With min_unum 1 the digit 0 decodes properly and is refused only here, after its character
    // was consumed.
    if (value < min_unum) {
        M_ok = false;
        return false;
    }
    *unum = static_cast<int>(value);
    return true;
}

// Side and number share one digit: 23 is opponent 11, and 12 is an opponent with number 0.
bool SayPayloadReader::readPlayer(bool* opponent, int* unum) {
    long value = 0;
    if (!readInteger(SAY_PLAYER_WIDTH, SAY_PLAYER_COUNT, &value)) {
        return false;
    }
    *opponent = value >= 12;
    *unum = static_cast<int>(value % 12);
    return true;
}

bool SayPayloadReader::readCount(int* count) {
    long value = 0;
    if (!readInteger(SAY_COUNT_WIDTH, SAY_COUNT_MAX + 1, &value)) {
        return false;
    }
    *count = static_cast<int>(value);
    return true;
}

bool SayPayloadReader::readDirection(double* degrees) {
    long value = 0;
    if (!readInteger(SAY_DIRECTION_WIDTH, SAY_DIRECTION_COUNT, &value)) {
        return false;
    }
    *degrees = -180.0 + static_cast<double>(value * SAY_DIRECTION_STEP);
    return true;
}

bool SayPayloadReader::readLineX(double* x) {
    long value = 0;
    if (!readInteger(SAY_LINE_X_WIDTH, SAY_LINE_X.count(), &value)) {
        return false;
    }
    *x = dequantize(SAY_LINE_X, static_cast<int>(value));
    return true;
}

bool SayPayloadReader::readRatio(double* ratio) {
    long value = 0;
    if (!readInteger(SAY_RATIO_WIDTH, SAY_RATIO.count(), &value)) {
        return false;
    }
    *ratio = dequantize(SAY_RATIO, static_cast<int>(value));
    return true;
}

bool SayPayloadReader::readPosition(Vector2D* pos) {
    long value = 0;
    // The integer is ix * count_y + iy: 400 is x index 0 with y index 400, and 401 is x index 1
    // with y index 0.
    const long count_y = SAY_POS_Y.count();
    if (!readInteger(SAY_POS_WIDTH, SAY_POS_X.count() * count_y, &value)) {
        return false;
    }
    *pos = Vector2D(dequantize(SAY_POS_X, static_cast<int>(value / count_y)),
                    dequantize(SAY_POS_Y, static_cast<int>(value % count_y)));
    return true;
}

bool SayPayloadReader::readVelocity(Vector2D* vel) {
    long value = 0;
    const long count = SAY_VEL.count();
    if (!readInteger(SAY_VEL_WIDTH, count * count, &value)) {
        return false;
    }
    *vel = Vector2D(dequantize(SAY_VEL, static_cast<int>(value / count)),
                    dequantize(SAY_VEL, static_cast<int>(value % count)));
    return true;
}

bool SayPayloadReader::readCoarsePlayer(SayPlayer* player) {
    long value = 0;
    const long count_x = SAY_COARSE_X.count();
    const long count_y = SAY_COARSE_Y.count();
    if (!readInteger(SAY_COARSE_PLAYER_WIDTH, SAY_PLAYER_COUNT * count_x * count_y, &value)) {
        return false;
    }
    // The player is the most significant part, above 117 * 81 = 9477 cells: 9477 itself is id 1,
    // cell 0.
    const long id = value / (count_x * count_y);
    const long cell = value % (count_x * count_y);
    player->opponent = id >= 12;
    player->unum = static_cast<int>(id % 12);
    player->pos = Vector2D(dequantize(SAY_COARSE_X, static_cast<int>(cell / count_y)),
                           dequantize(SAY_COARSE_Y, static_cast<int>(cell % count_y)));
    return true;
}

}  // namespace rcsc
