#include <rcsc/common/c_file.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace rcsc {

bool CFile::open(const std::string& path, const char* mode) {
    // Closed first: a file opened again for writing must not take the old one's buffered
    // bytes after it was truncated.
    close();
    M_file.reset(std::fopen(path.c_str(), mode));
    return M_file != nullptr;
}

bool CFile::open(const std::string& path, const char* mode, const char* what) {
    if (!open(path, mode)) {
        std::cerr << "coach: could not " << what << " " << path << ": " << std::strerror(errno)
                  << std::endl;
        return false;
    }
    return true;
}

}  // namespace rcsc
