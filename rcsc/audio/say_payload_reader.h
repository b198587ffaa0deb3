// Reads the fields of a say message's payload, one after the other.
#ifndef RCSC_AUDIO_SAY_PAYLOAD_READER_H
#define RCSC_AUDIO_SAY_PAYLOAD_READER_H

#include <rcsc/audio/say_message_format.h>
#include <rcsc/common/vector_2d.h>

#include <string_view>

namespace rcsc {

// Each read takes the next field from the payload and answers false, leaving its output
// untouched, when the payload is too short, holds a byte that is no digit, or the field's
// integer lies beyond its last value. After one failure every later read fails too, so a
// parser may read all its fields and check once at the end, with finish(), which also
// requires the whole payload to have been read. Only integer arithmetic touches the
// characters: any byte value is safe.
class SayPayloadReader {
  public:
    // The reader views `payload`, which must outlive it.
    explicit SayPayloadReader(std::string_view payload) : M_rest(payload) {}

    // A uniform number in [min_unum, 11]; min_unum is 0 or 1.
    bool readUnum(int min_unum, int* unum);
    bool readPlayer(bool* opponent, int* unum);
    bool readCount(int* count);
    // A direction in degrees, in [-180, 180).
    bool readDirection(double* degrees);
    bool readLineX(double* x);
    bool readRatio(double* ratio);
    bool readPosition(Vector2D* pos);
    bool readVelocity(Vector2D* vel);
    bool readCoarsePlayer(SayPlayer* player);

    // Whether every read succeeded and the payload has been read to its end.
    bool finish() const { return M_ok && M_rest.empty(); }

    // The value of index `index` on `scale` (the index is taken as valid).
    static double dequantize(const SayScale& scale, int index);

  private:
    // Reads `width` digits as one integer below `count`.
    bool readInteger(std::size_t width, long count, long* value);

    std::string_view M_rest;
    bool M_ok = true;
};

}  // namespace rcsc

#endif
