// Writes the fields of a say message, one after the other, clamping every value to its
// field's range. The message builders are made of it; a team's own builder can be too.
#ifndef RCSC_AUDIO_SAY_PAYLOAD_WRITER_H
#define RCSC_AUDIO_SAY_PAYLOAD_WRITER_H

#include <rcsc/audio/say_message_format.h>
#include <rcsc/common/vector_2d.h>

#include <string>

namespace rcsc {

// Starts with the header character; each append adds one field. Values outside a field's
// range are clamped to its nearest end, never wrapped, and a NaN becomes the field's lowest
// value, so every text written is a valid message whatever the input.
class SayPayloadWriter {
  public:
    explicit SayPayloadWriter(char header) : M_text(1, header) {}

    // A uniform number, clamped to [min_unum, 11]; min_unum is 0 or 1.
    SayPayloadWriter& appendUnum(int unum, int min_unum);
    // A player reference (side and number; the position is not written).
    SayPayloadWriter& appendPlayer(bool opponent, int unum);
    // A count of cycles, clamped to [0, SAY_COUNT_MAX].
    SayPayloadWriter& appendCount(int count);
    // A direction in degrees.
    SayPayloadWriter& appendDirection(double degrees);
    SayPayloadWriter& appendLineX(double x);
    // A ratio, rounded to the nearest step (recovery).
    SayPayloadWriter& appendRatio(double ratio);
    // stamina / stamina_max as a ratio, rounded UP to the next step, so that for every
    // threshold t on the ratio's grid (0.3 among them) the value read back is <= t exactly
    // when stamina / stamina_max <= t: the server lowers recovery when stamina <=
    // recover_dec_thr * stamina_max, and a listener can tell when that happened. (A value
    // within 1e-7 of a step above a grid point counts as on it.) A stamina_max that is not
    // positive writes 0.
    SayPayloadWriter& appendStamina(double stamina, double stamina_max);
    SayPayloadWriter& appendPosition(const Vector2D& pos);
    SayPayloadWriter& appendVelocity(const Vector2D& vel);
    // A player and its position to the nearest metre, in one field.
    SayPayloadWriter& appendCoarsePlayer(const SayPlayer& player);

    const std::string& text() const { return M_text; }

    // The index of `value` on `scale`: clamped, then rounded to the nearest step.
    static int quantize(const SayScale& scale, double value);

  private:
    void appendDigits(long value, std::size_t width);

    std::string M_text;
};

}  // namespace rcsc

#endif
