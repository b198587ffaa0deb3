// The coach's messages for a debug monitor.
#ifndef RCSC_AGENT_COACH_DEBUG_CLIENT_H
#define RCSC_AGENT_COACH_DEBUG_CLIENT_H

#include <rcsc/common/c_file.h>
#include <rcsc/common/game_time.h>

#include <string>
#include <vector>

namespace rcsc {

// Collects the messages of one cycle (addMessage()); flush() writes them as one line
// "[cycle, stopped] message message ..." to the file given to open() and starts the next
// cycle. Without a file the messages are neither formatted nor kept: the coach adds one every
// cycle, and a debug output that is off costs a branch.
class CoachDebugClient {
  public:
    // False, with one line on standard error, when the file cannot be opened.
    bool open(const std::string& path);
    void close() { M_file.close(); }

    void addMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void flush(const GameTime& time);

  private:
    CFile M_file;
    std::vector<std::string> M_messages;
};

}  // namespace rcsc

#endif
