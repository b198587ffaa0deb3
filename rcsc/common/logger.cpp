#include <rcsc/common/logger.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace rcsc {

Logger dlog;

Logger::~Logger() {
    close();
}

bool Logger::open(const std::string& path, std::uint32_t levels) {
    close();
    M_file = std::fopen(path.c_str(), "w");
    if (!M_file) {
        std::cerr << "coach: could not open the log file " << path << ": " << std::strerror(errno)
                  << std::endl;
        return false;
    }
    M_levels = levels;
    return true;
}

void Logger::close() {
    if (M_file) {
        std::fclose(M_file);
        M_file = nullptr;
    }
    M_levels = 0;
}

void Logger::flush() {
    if (M_file) {
        std::fflush(M_file);
    }
}

void Logger::vaddText(const char* format, va_list ap) {
    std::fprintf(M_file, "[%ld, %ld] ", M_time.cycle(), M_time.stopped());
    std::vfprintf(M_file, format, ap);
    std::fputc('\n', M_file);
}

}  // namespace rcsc
