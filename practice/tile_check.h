// The server's checks of a (team_graphic ...) command.
#ifndef PRACTICE_TILE_CHECK_H
#define PRACTICE_TILE_CHECK_H

#include <string>
#include <string_view>
#include <vector>

namespace practice {

// The result of checking one tile command after the play-mode check, which needs the
// match and is the caller's.
struct TileCheck {
    enum class Result {
        Ok,               // (ok team_graphic X Y)
        IllegalForm,      // (error illegal_command_form)
        InvalidXpm,       // (error invalid_xpm_data)
        InvalidTileSize,  // (warning invalid_tile_size)
    };
    Result result = Result::IllegalForm;
    // "(warning invalid_tile_location)" goes out before the result: X >= 32 or Y >= 8.
    bool bad_location = false;
    unsigned long x = 0;  // as the server reads them: "%u", so -1 is 4294967295
    unsigned long y = 0;
    std::vector<std::string> xpm;  // the header, colour and pixel strings
};

// Checks `text`, "(team_graphic (X Y "W H NCOLORS CPP" "COLOUR"... "ROW"...))", in the
// server's order: two unsigned integers after "(team_graphic (", the location, then the
// XPM strings (from the first '"' on: a header of four integers, NCOLORS non-empty colour
// strings, H pixel rows of exactly W * CPP characters), then the 8 x 8 size. Colour syntax,
// the pixel characters and the closing parentheses are not checked, as on the server.
TileCheck checkTeamGraphic(std::string_view text);

}  // namespace practice

#endif
