/*
 * Opens, closes and writes the debug log, keeping the level bits at zero while no file is open.
 */
#include <rcsc/common/logger.h>

namespace rcsc {

Logger dlog;

bool Logger::open(const std::string& path, std::uint32_t levels) {
    M_levels = 0;
    if (!M_file.open(path, "w", "open the log file")) {
        return false;
    }
    M_levels = levels;
    return true;
}

void Logger::close() {
    M_file.close();
    M_levels = 0;
}

void Logger::flush() {
    if (M_file.isOpen()) {
        std::fflush(M_file.get());
    }
}

// Does not check for a null file: call it only after isEnabled(), as addText() does.
void Logger::vaddText(const char* format, va_list ap) {
    std::FILE* file = M_file.get();
    std::fprintf(file, "[%ld, %ld] ", M_time.cycle(), M_time.stopped());
    std::vfprintf(file, format, ap);
    std::fputc('\n', file);
}

}  // namespace rcsc
