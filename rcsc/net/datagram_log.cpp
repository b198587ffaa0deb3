#include <rcsc/net/datagram_log.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace rcsc {

DatagramLogWriter::~DatagramLogWriter() {
    close();
}

bool DatagramLogWriter::open(const std::string& path) {
    close();
    M_file = std::fopen(path.c_str(), "wb");
    if (!M_file) {
        std::cerr << "coach: could not create the offline log " << path << ": "
                  << std::strerror(errno) << std::endl;
        return false;
    }
    return true;
}

void DatagramLogWriter::close() {
    if (M_file) {
        std::fclose(M_file);
        M_file = nullptr;
    }
}

void DatagramLogWriter::write(std::uint64_t msec, const char* data, std::size_t length) {
    if (!M_file) {
        return;
    }
    std::fprintf(M_file, "%llu %zu\n", static_cast<unsigned long long>(msec), length);
    if (length > 0) {
        std::fwrite(data, 1, length, M_file);
    }
    std::fputc('\n', M_file);
}

void DatagramLogWriter::flush() {
    if (M_file) {
        std::fflush(M_file);
    }
}

DatagramLogReader::~DatagramLogReader() {
    if (M_file) {
        std::fclose(M_file);
    }
}

bool DatagramLogReader::open(const std::string& path) {
    M_path = path;
    M_file = std::fopen(path.c_str(), "rb");
    if (!M_file) {
        std::cerr << "coach: could not open the offline log " << path << ": "
                  << std::strerror(errno) << std::endl;
        return false;
    }
    return true;
}

bool DatagramLogReader::read(std::uint64_t& msec, std::string& data) {
    if (!M_file) {
        return false;
    }
    // The header: two decimal numbers, a blank between, a newline after; at most 40 bytes.
    char header[48];
    std::size_t n = 0;
    int c = 0;
    while ((c = std::fgetc(M_file)) != EOF && c != '\n' && n + 1 < sizeof(header)) {
        header[n++] = static_cast<char>(c);
    }
    if (c == EOF && n == 0) {
        return false;  // the end
    }
    header[n] = '\0';
    unsigned long long ms = 0;
    unsigned long long length = 0;
    char tail = 0;
    if (c != '\n' || std::sscanf(header, "%llu %llu%c", &ms, &length, &tail) != 2 ||
        length > kMaxRecord) {
        std::cerr << "coach: broken record in the offline log " << M_path << std::endl;
        return false;
    }
    data.resize(static_cast<std::size_t>(length));
    if (std::fread(data.data(), 1, data.size(), M_file) != data.size() ||
        std::fgetc(M_file) != '\n') {
        std::cerr << "coach: truncated record in the offline log " << M_path << std::endl;
        return false;
    }
    msec = ms;
    return true;
}

}  // namespace rcsc
