/*
 * Holds one cycle's messages in memory until flush() writes them as a single line, stamped with
 * the time passed then.
 */
#include <rcsc/agent/coach_debug_client.h>

#include <cstdarg>
#include <cstdio>

namespace rcsc {

bool CoachDebugClient::open(const std::string& path) {
    return M_file.open(path, "w", "open the debug server log");
}

void CoachDebugClient::addMessage(const char* format, ...) {
    if (!M_file.isOpen()) {
        return;  // nothing is formatted for a debug output that is off
    }
    char buf[512];
    va_list ap;
    va_start(ap, format);
    // A message over 511 characters is cut, not dropped: n is then the full length, and only an
    // error is negative.
    int n = std::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    M_messages.emplace_back(buf);
}

void CoachDebugClient::flush(const GameTime& time) {
    std::FILE* file = M_file.get();
    if (file && !M_messages.empty()) {
        std::fprintf(file, "[%ld, %ld]", time.cycle(), time.stopped());
        for (const std::string& m : M_messages) {
            std::fprintf(file, " %s", m.c_str());
        }
        std::fputc('\n', file);
        std::fflush(file);
    }
    // Runs even when nothing was written, so no message carries over.
    M_messages.clear();
}

}  // namespace rcsc
