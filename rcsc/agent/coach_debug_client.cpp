#include <rcsc/agent/coach_debug_client.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <iostream>

namespace rcsc {

CoachDebugClient::~CoachDebugClient() {
    close();
}

bool CoachDebugClient::open(const std::string& path) {
    close();
    M_file = std::fopen(path.c_str(), "w");
    if (!M_file) {
        std::cerr << "coach: could not open the debug server log " << path << ": "
                  << std::strerror(errno) << std::endl;
        return false;
    }
    return true;
}

void CoachDebugClient::close() {
    if (M_file) {
        std::fclose(M_file);
        M_file = nullptr;
    }
}

void CoachDebugClient::addMessage(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof(buf), format, ap);
    va_end(ap);
    if (n < 0) {
        return;
    }
    M_messages.emplace_back(buf);
}

void CoachDebugClient::flush(const GameTime& time) {
    if (M_file && !M_messages.empty()) {
        std::fprintf(M_file, "[%ld, %ld]", time.cycle(), time.stopped());
        for (const std::string& m : M_messages) {
            std::fprintf(M_file, " %s", m.c_str());
        }
        std::fputc('\n', M_file);
        std::fflush(M_file);
    }
    M_messages.clear();
}

}  // namespace rcsc
