// The JSON-lines record of a practice match.
#ifndef PRACTICE_MATCH_RECORD_H
#define PRACTICE_MATCH_RECORD_H

#include <ostream>
#include <string>
#include <string_view>

namespace practice {

// Writes one JSON object a line to a stream. The practice server writes, in the order they
// happen (every line has "t", the server's game time when it was written):
//
//   {"t":T,"dir":"out","msg":TEXT}   a datagram the coach sent (received by the server;
//       with "fault": "drop", lost by a named fault, or "garble", read as `msg`, "orig"
//       being what the coach sent)
//   {"t":T,"dir":"in","msg":TEXT}    a datagram the coach was sent
//       Both as in the real-server captures, seen from the coach: "in" is what reaches
//       the coach. TEXT is the datagram without its trailing NUL (the newline of
//       team_names is kept). An "in" line can carry "fault": "drop" (not sent),
//       "duplicate" (sent twice: this line stands for the second copy), "reorder" (sent
//       after the datagram that follows it), "garble" (sent as `msg`; the text before
//       garbling is in "orig") or "foreign" (a false datagram sent from another port).
//   {"t":T,"event":NAME,...}         what happened in the match:
//       "start"        the configuration: "seed", "team_l", "team_r", "synch", "half_time"
//       "coach"        "what": "connected" (with "version"), "eye_on", "eye_off", "bye",
//                      "unreachable"
//       "playmode"     "mode": the new play mode ("goal_l" and "goal_r" included)
//       "type_change"  "side", "unum", "type", "by" ("coach", "opponent_coach",
//                      "kick_off"), "substitution" (true once the clock has started)
//       "tile"         "x", "y", "xpm" (the strings of an accepted tile)
//       "freeform_said" "text": a freeform message the server accepted
//       "freeform"     "text", "said" (when the coach said it), "delivered" (when the
//                      players heard it)
//       "end"          "reason" ("time_over", "signal", "waiting_too_long"), "score_l",
//                      "score_r"
//   {"t":T,"truth":{...}}            after every simulation step: "stopped", "mode",
//       "score" [l, r], and "l" / "r": for uniform numbers 1..11 in order,
//       [type, stamina, recovery, effort].
//
// Bytes outside printable ASCII are written as \u00XX, one code point per byte, so a
// garbled datagram survives the trip; decode a "msg" as Latin-1 to get its bytes back.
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
