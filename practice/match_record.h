// The JSON-lines record of a practice match.
#ifndef PRACTICE_MATCH_RECORD_H
#define PRACTICE_MATCH_RECORD_H

#include <ostream>
#include <string>
#include <string_view>

namespace practice {

// Writes the practice server's record of a match: one JSON object a line, in the order things
// happen, every line with "t", the server's game time when it was written. The lines (the
// coach's datagrams both ways as the coach sees them, with the faults done to them; the
// match's events; the truth after every simulation step) are listed in practice/README.md,
// "The record". Bytes outside printable ASCII are written as \u00XX, one code point per byte,
// so a garbled datagram survives the trip; decode a "msg" as Latin-1 to get its bytes back.
class MatchRecord {
  public:
    // `out` may be null: then nothing is written. It must outlive the record.
    explicit MatchRecord(std::ostream* out) : M_out(out) {}

    bool enabled() const { return M_out != nullptr; }

    // Writes one line: `body` holds the members after "t" (without braces), e.g.
    // "\"event\":\"bye\"". `time` < -1 writes null.
    void line(long time, const std::string& body);
    void datagram(long time, bool to_coach, std::string_view text, const char* fault = nullptr,
                  std::string_view original = {});
    void flush();

    // A JSON string literal of `text`, quotes included.
    static std::string quote(std::string_view text);
    static std::string number(double value);

  private:
    std::ostream* M_out;
};

}  // namespace practice

#endif
