/*
 * Writes datagrams to a file as length-prefixed records and reads them back one at a time. The
 * writer and the reader share only the record layout: the header that write() prints is the one
 * read() parses, so a change to either needs the same change to the other. read() returns false
 * both at the end and at damage, but prints a line only for damage.
 */
#include <rcsc/net/datagram_log.h>

#include <cstdio>
#include <iostream>

namespace rcsc {

bool DatagramLogWriter::open(const std::string& path) {
    return M_file.open(path, "wb", "create the offline log");
}

void DatagramLogWriter::write(std::uint64_t msec, const char* data, std::size_t length) {
    std::FILE* file = M_file.get();
    if (!file) {
        return;
    }
    std::fprintf(file, "%llu %zu\n", static_cast<unsigned long long>(msec), length);
    if (length > 0) {
        std::fwrite(data, 1, length, file);
    }
    std::fputc('\n', file);
}

void DatagramLogWriter::flush() {
    if (M_file.isOpen()) {
        std::fflush(M_file.get());
    }
}

bool DatagramLogReader::open(const std::string& path) {
    M_path = path;
    return M_file.open(path, "rb", "open the offline log");
}

bool DatagramLogReader::read(std::uint64_t& msec, std::string& data) {
    std::FILE* file = M_file.get();
    if (!file) {
        return false;
    }
    // The header: two decimal numbers, a blank between, a newline after; at most 40 bytes.
    char header[48];
    std::size_t n = 0;
    int c = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n' && n + 1 < sizeof(header)) {
        header[n++] = static_cast<char>(c);
    }
    // An end of file after some header bytes falls through and is reported as broken, since c is
    // not a newline.
    if (c == EOF && n == 0) {
        return false;  // the end
    }
    header[n] = '\0';
    unsigned long long ms = 0;
    unsigned long long length = 0;
    char tail = 0;
    // A character after the second number fills tail and makes the count 3, so "5 12x" is
    // rejected.
    if (c != '\n' || std::sscanf(header, "%llu %llu%c", &ms, &length, &tail) != 2 ||
        length > kMaxRecord) {
        std::cerr << "coach: broken record in the offline log " << M_path << std::endl;
        return false;
    }
    data.resize(static_cast<std::size_t>(length));
    if (std::fread(data.data(), 1, data.size(), file) != data.size() || std::fgetc(file) != '\n') {
        std::cerr << "coach: truncated record in the offline log " << M_path << std::endl;
        return false;
    }
    msec = ms;
    return true;
}

}  // namespace rcsc
