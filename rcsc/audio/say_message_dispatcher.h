// Splits a say that the coach heard from a teammate into our say messages and hands each to
// the parser registered for its header.
#ifndef RCSC_AUDIO_SAY_MESSAGE_DISPATCHER_H
#define RCSC_AUDIO_SAY_MESSAGE_DISPATCHER_H

#include <rcsc/audio/say_message_parser.h>
#include <rcsc/common/game_time.h>

#include <boost/shared_ptr.hpp>

#include <array>
#include <string_view>
#include <vector>

namespace rcsc {

// A say is the concatenation of whole messages, each a header and a payload of its kind's
// fixed length, so it splits without separators. The dispatcher records a say all or
// nothing: a say that does not split into well-formed messages of registered kinds is
// dropped and leaves the memory as it was. Says from other programs (free text, another
// team's formats) are expected and are simply dropped; no say can crash it.
class SayMessageDispatcher {
  public:
    SayMessageDispatcher();

    // Registers a parser; one registered later with the same header replaces it. The
    // replaced parser leaves the list and the new one joins it at the end, so parsers()
    // lists the registered parsers in the order in which they were added. A null parser is
    // ignored.
    void add(const boost::shared_ptr<SayMessageParser>& parser);

    // The parsers in the order of registration.
    const std::vector<boost::shared_ptr<SayMessageParser>>& parsers() const { return M_parsers; }

    // Splits one say of teammate `sender` (1..11), as heard, into its messages and hands
    // each to its parser, which records it in the memory with `current`. All or nothing:
    // if any piece has an unknown header or a truncated or invalid payload, nothing is
    // recorded and the result is false. An empty say or a sender out of range is refused
    // too. Messages of the same kind in one say are recorded in order: the last one stays.
    bool dispatch(int sender, std::string_view say, const GameTime& current) const;

  private:
    // The parser for the header `c`, or null.
    SayMessageParser* find(char c) const;

    std::vector<boost::shared_ptr<SayMessageParser>> M_parsers;
    // Index into M_parsers by header byte; -1: none.
    std::array<int, 256> M_index;
};

}  // namespace rcsc

#endif
