// The XPM reader of TeamGraphic on arbitrary bytes, through each of its three ways in, and
// every tile text of what it loads.
//
// The first byte chooses the way in:
//   0  the input after it, cut at newlines, as the strings of an XPM array (string views);
//   1  the same strings as a null-terminated C array, as a compiled-in XPM declares it;
//   2  the input after it as the content of an XPM source file, read by readXpmFile().
// What the loader promises is checked: all or nothing, an image within the size limits, and
// tiles whose text the server takes: eight rows of eight pixels whose keys the tile's own
// colour lines define.
#include <rcsc/common/team_graphic.h>

#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Longer than any image the reader takes: a 256 x 64 image of 8 characters a pixel is 128 KiB
// of pixel text, and its colours can add as much again.
constexpr std::size_t kMaxStrings = 70000;

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "team_graphic_fuzzer: broken promise: %s\n", what);
        std::abort();
    }
}

const std::string& scratchFile() {
    static const std::string path = [] {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/team_graphic_fuzzer." + std::to_string(getpid()) + ".xpm";
    }();
    return path;
}

bool loadFromFile(rcsc::TeamGraphic& graphic, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (f == nullptr) {
        std::perror("team_graphic_fuzzer: scratch file");
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, f) != size) {
        std::perror("team_graphic_fuzzer: scratch file");
        std::abort();
    }
    std::fclose(f);
    return graphic.readXpmFile(scratchFile().c_str());
}

void checkTiles(const rcsc::TeamGraphic& graphic) {
    check(graphic.width() > 0 && graphic.width() <= rcsc::TeamGraphic::MAX_WIDTH &&
              graphic.height() > 0 && graphic.height() <= rcsc::TeamGraphic::MAX_HEIGHT,
          "an image size off the limits");
    const int columns = (graphic.width() + 7) / 8;
    const int rows = (graphic.height() + 7) / 8;
    check(graphic.tiles().size() == static_cast<std::size_t>(columns * rows),
          "not one tile per 8 x 8 block");
    for (const auto& [index, tile] : graphic.tiles()) {
        check(tile != nullptr, "a null tile");
        check(index.first >= 0 && index.first < columns && index.second >= 0 && index.second < rows,
              "a tile outside the image");
        const std::vector<std::string>& colors = tile->colors();
        check(!colors.empty() && colors.size() <= 64, "a tile with no colour or over 64");
        std::string keys;
        for (const std::string& line : colors) {
            check(line.size() > 4 && line.compare(1, 3, " c ") == 0, "a malformed colour line");
            check(keys.find(line[0]) == std::string::npos, "a key defined twice in a tile");
            keys += line[0];
        }
        check(tile->rows().size() == 8, "a tile without eight rows");
        for (const std::string& row : tile->rows()) {
            check(row.size() == 8, "a tile row without eight pixels");
            for (char key : row) {
                check(keys.find(key) != std::string::npos, "a pixel of an undefined key");
            }
        }
        const std::string text = graphic.tileText(index.first, index.second);
        check(text == tile->toText(), "tileText() and toText() differ");
        // "(team_graphic (X Y " TEXT "))" plus the NUL within the server's 8192 bytes.
        check(text.size() + 24 < 8192, "a tile text too long for one datagram");
    }
    check(graphic.tileText(columns, 0).empty() && graphic.tileText(-1, -1).empty(),
          "a tile text for a tile that does not exist");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceStandardStreams();
    std::atexit([] { std::remove(scratchFile().c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const int way = data[0] % 3;
    ++data;
    --size;

    rcsc::TeamGraphic graphic;
    bool loaded = false;
    if (way == 2) {
        loaded = loadFromFile(graphic, data, size);
    } else {
        const std::vector<std::string_view> strings =
            fuzzsupport::splitInput(data, size, '\n', kMaxStrings);
        if (way == 0) {
            loaded = graphic.createXpmTiles(strings, "fuzz input");
        } else {
            // C strings: each one ends at its first NUL, as in a compiled-in array.
            std::vector<std::string> owned(strings.begin(), strings.end());
            std::vector<const char*> array;
            for (const std::string& s : owned) {
                array.push_back(s.c_str());
            }
            array.push_back(nullptr);
            loaded = graphic.createXpmTiles(array.data());
        }
    }
    if (loaded) {
        check(graphic.lastError().empty(), "an error left after a load");
        checkTiles(graphic);
    } else {
        check(graphic.tiles().empty() && graphic.width() == 0 && graphic.height() == 0,
              "a failed load left something behind");
        check(!graphic.lastError().empty(), "a failed load without its error");
    }
    return 0;
}
