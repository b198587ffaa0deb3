// The team graphic: an XPM image cut into the 8 x 8 tiles that the server takes one by one.
#ifndef RCSC_COMMON_TEAM_GRAPHIC_H
#define RCSC_COMMON_TEAM_GRAPHIC_H

#include <boost/shared_ptr.hpp>

#include <bitset>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rcsc {

// A team logo of at most 256 x 64 pixels, held as the tiles of the server's team_graphic
// command. Tile (x, y) covers the pixel columns 8x .. 8x+7 and rows 8y .. 8y+7 of the image;
// an image whose sides are not multiples of 8 is padded on the right and at the bottom with
// transparent pixels ("None").
//
// Each tile is an XPM image of its own, "8 8 NCOLORS 1", with only the colours that its 64
// pixels use and one-character keys of its own (a tile can hold at most 64 colours, so one
// character always suffices, and it keeps every tile command far below the server's 8191
// bytes). Its colour lines read "KEY c COLOR", with the colour as the source image gives it
// ("None" for transparency), so that a monitor's XPM parser draws it as the source.
//
// Loading is all or nothing: an image that cannot be taken whole (bad structure, a limit
// exceeded, an undefined pixel key, ...) leaves the object empty and writes one line on
// standard error saying what is wrong and where; the same text stays in lastError(). No
// exception leaves this class, and no input makes it read outside the bytes it was given.
//
// Not thread-safe; a loaded graphic is a plain value that may be read from anywhere.
class TeamGraphic {
  public:
    typedef std::pair<int, int> Index;  // (x, y): the tile column, the tile row

    // One 8 x 8 tile, ready for the team_graphic command.
    class XpmTile {
      public:
        XpmTile(std::vector<std::string> colors, std::vector<std::string> rows);

        int width() const { return TILE_SIZE; }
        int height() const { return TILE_SIZE; }
        int cpp() const { return 1; }  // characters per pixel

        // The colour lines, "KEY c COLOR", one per colour the tile uses.
        const std::vector<std::string>& colors() const { return M_colors; }
        // The eight pixel rows, top first, eight keys each.
        const std::vector<std::string>& rows() const { return M_rows; }

        // The tile as the team_graphic command carries it: the quoted header, colour lines and
        // rows, separated by single blanks: "8 8 2 1" "a c #0000FF" "b c None" "aaaaaaaa" ...
        std::string toText() const;

      private:
        std::vector<std::string> M_colors;
        std::vector<std::string> M_rows;
    };

    typedef boost::shared_ptr<XpmTile> Ptr;
    typedef std::map<Index, Ptr> Map;  // ordered by x, then y

    static constexpr int TILE_SIZE = 8;
    static constexpr int MAX_WIDTH = 256;  // 32 tiles: the server's logo is 32 x 8 tiles
    static constexpr int MAX_HEIGHT = 64;
    static constexpr int MAX_TILES_X = MAX_WIDTH / TILE_SIZE;
    static constexpr int MAX_TILES_Y = MAX_HEIGHT / TILE_SIZE;
    // A set of tile keys, one bit each (tileBit()).
    typedef std::bitset<MAX_TILES_X * MAX_TILES_Y> TileSet;
    static constexpr int MAX_CPP = 8;  // characters per pixel of a source image
    static constexpr int MAX_COLORS = 65536;
    static constexpr std::size_t MAX_COLOR_LENGTH = 64;  // of one colour value, e.g. "#RRGGBB"
    static constexpr std::size_t MAX_FILE_SIZE = 4 * 1024 * 1024;  // bytes read by readXpmFile

    TeamGraphic() = default;

    // Loads an XPM 3 C source file ("/* XPM */ static const char* name[] = { "...", ... };").
    // The quoted strings are taken in order; C comments, adjacent string literals and the
    // usual escapes are understood. At most MAX_FILE_SIZE bytes are read: a larger file, a
    // missing or unreadable file, a directory or anything but a well-formed image is
    // rejected. True when the image was loaded; false (object cleared, one line on standard
    // error) otherwise.
    bool readXpmFile(const char* path);

    // Loads an image given as the strings of an XPM array, as a compiled-in XPM declares it.
    // The values line says how many strings follow; exactly those are read, so the caller
    // must make sure the array holds them (a null pointer ends the array early and is
    // rejected). Hotspot values and extensions are ignored. True when the image was loaded;
    // false (object cleared, one line on standard error) otherwise.
    bool createXpmTiles(const char* const* xpm_data);

    // The same from strings already at hand; `source` names them in the error line.
    bool createXpmTiles(const std::vector<std::string_view>& strings,
                        const std::string& source = "xpm data");

    // The size of the loaded image in pixels, before padding; 0 when nothing is loaded.
    int width() const { return M_width; }
    int height() const { return M_height; }

    const Map& tiles() const { return M_tiles; }
    // The keys of tiles().
    const TileSet& tileSet() const { return M_tile_set; }

    // Whether (x, y) can be the key of a tile: 0 <= x < MAX_TILES_X, 0 <= y < MAX_TILES_Y.
    static bool isTileKey(int x, int y) {
        return x >= 0 && x < MAX_TILES_X && y >= 0 && y < MAX_TILES_Y;
    }
    // The bit of key (x, y) in a TileSet; only for a key that isTileKey().
    static std::size_t tileBit(int x, int y) {
        return static_cast<std::size_t>(x * MAX_TILES_Y + y);
    }

    // The text of tile (x, y) for the team_graphic command: what stands between
    // "(team_graphic (X Y " and "))". Empty if there is no such tile.
    std::string tileText(int x, int y) const;

    void clear();

    // What the last failed load wrote on standard error (without the newline); empty after a
    // successful load or clear().
    const std::string& lastError() const { return M_last_error; }

  private:
    bool fail(const std::string& source, const std::string& what);
    // Takes the image from its strings; `string_lines`, when given, holds the file line of
    // each string for the error line.
    bool parseStrings(const std::vector<std::string_view>& strings,
                      const std::vector<int>* string_lines, const std::string& source);

    int M_width = 0;
    int M_height = 0;
    Map M_tiles;
    TileSet M_tile_set;
    std::string M_last_error;
};

}  // namespace rcsc

#endif
