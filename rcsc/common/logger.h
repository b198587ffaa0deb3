// The debug log.
#ifndef RCSC_COMMON_LOGGER_H
#define RCSC_COMMON_LOGGER_H

#include <rcsc/common/c_file.h>
#include <rcsc/common/game_time.h>

#include <cstdarg>
#include <cstdint>
#include <string>

namespace rcsc {

// A text log with level bits. Closed (the default) it costs one branch per call: addText()
// tests the level against the enabled bits before it formats anything. Open, each line is
// "[cycle, stopped] text" with the time last given to setTime(). Writing never throws; a file
// that cannot be opened is reported once on standard error by open().
class Logger {
  public:
    enum Level : std::uint32_t {
        SYSTEM = 0x00000001,
        SENSOR = 0x00000002,
        WORLD = 0x00000004,
        ACTION = 0x00000008,
        INTERCEPT = 0x00000010,
        KICK = 0x00000020,
        HOLD = 0x00000040,
        DRIBBLE = 0x00000080,
        PASS = 0x00000100,
        CROSS = 0x00000200,
        SHOOT = 0x00000400,
        CLEAR = 0x00000800,
        BLOCK = 0x00001000,
        MARK = 0x00002000,
        POSITIONING = 0x00004000,
        ROLE = 0x00008000,
        PLAN = 0x00010000,
        TEAM = 0x00020000,
        COMMUNICATION = 0x00040000,
        ANALYZER = 0x00080000,
        ACTION_CHAIN = 0x00100000,
        TRAINING = 0x80000000,
        LEVEL_ANY = 0xffffffff,
    };

    // Opens (truncates) the file and enables the given levels. False, with one line on
    // standard error, when the file cannot be opened; the log then stays closed.
    bool open(const std::string& path, std::uint32_t levels = LEVEL_ANY);
    void close();
    void flush();
    bool isOpen() const { return M_file.isOpen(); }

    bool isEnabled(std::uint32_t level) const { return M_file.isOpen() && (M_levels & level) != 0; }

    void setTime(const GameTime& t) { M_time = t; }

    void addText(std::uint32_t level, const char* format, ...)
        __attribute__((format(printf, 3, 4))) {
        if (!isEnabled(level)) {
            return;
        }
        va_list ap;
        va_start(ap, format);
        vaddText(format, ap);
        va_end(ap);
    }

  private:
    void vaddText(const char* format, va_list ap);

    CFile M_file;
    std::uint32_t M_levels = 0;
    GameTime M_time;
};

// The process's debug log.
extern Logger dlog;

}  // namespace rcsc

#endif
