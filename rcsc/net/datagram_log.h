// A file of received datagrams, for replaying a run without a server.
#ifndef RCSC_NET_DATAGRAM_LOG_H
#define RCSC_NET_DATAGRAM_LOG_H

#include <rcsc/common/c_file.h>

#include <cstdint>
#include <string>

namespace rcsc {

// The file holds one record per datagram: a header line "MILLISECONDS LENGTH\n" (the time
// since the log was opened, and the byte count), then the LENGTH bytes as received (NUL
// included), then "\n". Records are binary-safe and self-delimiting. The server never sends
// an empty datagram: a record of length 0 is the coach's own mark of where it acted.
class DatagramLogWriter {
  public:
    // False, with one line on standard error, when the file cannot be created.
    bool open(const std::string& path);
    void close() { M_file.close(); }
    bool isOpen() const { return M_file.isOpen(); }
    void write(std::uint64_t msec, const char* data, std::size_t length);
    void flush();

  private:
    CFile M_file;
};

// Reads the records back. A file that breaks the format ends the replay at the broken
// record, with one line on standard error; it is never read beyond a record's bound.
class DatagramLogReader {
  public:
    static constexpr std::size_t kMaxRecord = 65536;

    bool open(const std::string& path);
    // The next record into `data`; false at the end of the file or at a broken record.
    bool read(std::uint64_t& msec, std::string& data);

  private:
    CFile M_file;
    std::string M_path;
};

}  // namespace rcsc

#endif
