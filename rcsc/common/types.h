// Basic types shared by the whole framework layer.
#ifndef RCSC_COMMON_TYPES_H
#define RCSC_COMMON_TYPES_H

namespace rcsc {

// The side of a team. The values are those the rest of the layer relies on: a side times -1
// is the other side.
enum SideID {
    LEFT = 1,
    NEUTRAL = 0,
    RIGHT = -1,
};

// Players of one team carry uniform numbers 1 .. MAX_PLAYER; number 1 is the goalie.
constexpr int MAX_PLAYER = 11;

// Player type ids: Hetero_Default is the default type that every player has until the coach
// or the server changes it; Hetero_Unknown stands for "no type" (not identified, or no
// candidate chosen).
constexpr int Hetero_Default = 0;
constexpr int Hetero_Unknown = -1;

// The server rejects every command datagram longer than this, the terminating NUL included.
constexpr int MAX_COMMAND_LENGTH = 8191;

// Receive buffer size: the server's own output buffer.
constexpr int MAX_MESSAGE_LENGTH = 8192;

}  // namespace rcsc

#endif
