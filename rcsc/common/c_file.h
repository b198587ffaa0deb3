// The owner of an open C file.
#ifndef RCSC_COMMON_C_FILE_H
#define RCSC_COMMON_C_FILE_H

#include <cstdio>
#include <memory>
#include <string>

namespace rcsc {

// Holds one std::FILE* or none, and closes it on close(), on the next open() and when it
// goes. Movable, not copyable.
class CFile {
  public:
    // Closes what was open, then opens `path` in std::fopen's `mode`. False when that fails
    // (errno says why); nothing is open then.
    bool open(const std::string& path, const char* mode);
    // The same, and a failure is told in one line "coach: could not WHAT PATH: REASON" on
    // standard error.
    bool open(const std::string& path, const char* mode, const char* what);
    void close() { M_file.reset(); }

    bool isOpen() const { return M_file != nullptr; }
    // The open file, or null.
    std::FILE* get() const { return M_file.get(); }

  private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> M_file;
};

}  // namespace rcsc

#endif
