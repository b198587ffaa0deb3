/*
 * Routes the messages of a heard say to their parsers through a table from header byte to position
 * in M_parsers. add() keeps table and list in step, which find() relies on when it turns an index
 * into a pointer. dispatch() walks the say twice, first checking and then recording; each parser's
 * length tells where the next header stands.
 */
#include <rcsc/audio/say_message_dispatcher.h>

#include <rcsc/common/types.h>

#include <algorithm>

namespace rcsc {

SayMessageDispatcher::SayMessageDispatcher() {
    // 0 is a valid position in M_parsers, so an unused header needs -1.
    M_index.fill(-1);
}

void SayMessageDispatcher::add(const boost::shared_ptr<SayMessageParser>& parser) {
    // A length of 0 would keep dispatch() at the same position forever.
    if (!parser || parser->length() < 1) {
        return;
    }
    const char header = parser->header();
    int& slot = M_index[static_cast<unsigned char>(header)];
    if (slot < 0) {
        // A new header, as every one of a coach's own parsers is: the list only grows.
        slot = static_cast<int>(M_parsers.size());
        M_parsers.push_back(parser);
        return;
    }
    M_parsers.erase(std::remove_if(M_parsers.begin(), M_parsers.end(),
                                   [header](const boost::shared_ptr<SayMessageParser>& p) {
                                       return p->header() == header;
                                   }),
                    M_parsers.end());
    M_parsers.push_back(parser);
    // The erase moved every later parser down by one, so all indices are derived again from the
    // list.
    M_index.fill(-1);
    for (std::size_t i = 0; i < M_parsers.size(); ++i) {
        M_index[static_cast<unsigned char>(M_parsers[i]->header())] = static_cast<int>(i);
    }
}

SayMessageParser* SayMessageDispatcher::find(char c) const {
    // char may be signed; without the cast a byte above 127 could give a negative index.
    const int i = M_index[static_cast<unsigned char>(c)];
    return i < 0 ? nullptr : M_parsers[i].get();
}

bool SayMessageDispatcher::dispatch(int sender, std::string_view say,
                                    const GameTime& current) const {
    if (sender < 1 || sender > MAX_PLAYER || say.empty()) {
        return false;
    }
    // First check every piece, then record them: a bad piece anywhere leaves no trace.
    for (std::size_t pos = 0; pos < say.size();) {
        const SayMessageParser* parser = find(say[pos]);
        // The length is compared first because substr() silently shortens a piece that runs past
        // the end.
        if (!parser || say.size() - pos < parser->length() ||
            !parser->check(say.substr(pos, parser->length()))) {
            return false;
        }
        pos += parser->length();
    }
    // check() guarantees that parse() accepts each piece now.
    for (std::size_t pos = 0; pos < say.size();) {
        SayMessageParser* parser = find(say[pos]);
        parser->parse(sender, say.substr(pos, parser->length()), current);
        pos += parser->length();
    }
    return true;
}

}  // namespace rcsc
