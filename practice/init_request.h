// The (init ...) datagram a coach sends to the server's online-coach port.
#ifndef PRACTICE_INIT_REQUEST_H
#define PRACTICE_INIT_REQUEST_H

#include <string>
#include <string_view>

namespace practice {

// What the parse stage of an init decided. The later checks (team, coach slot, version
// support) need the server's state and are not made here.
struct InitRequest {
    enum class Result {
        Ok,
        IllegalCommandForm,    // (error illegal_command_form)
        IllegalCoachName,      // (error illegal_coachname_or_too_long_coachname)
        IllegalClientVersion,  // (error illegal_client_version), from the parse stage
    };
    Result result = Result::IllegalCommandForm;
    std::string team;
    std::string coach;     // empty when none was given
    double version = 5.0;  // 5.0 when no (version ...) was given
};

// Parses `text` (the datagram up to its first NUL) the way rcssserver 19 does:
//
//   (init TEAMNAME [COACHNAME] [(version VERSION)])
//
// The text must begin with exactly "(init"; one trailing newline is ignored. TEAMNAME takes
// up to 15 characters and COACHNAME up to 127 of the server's scanf class "+-_a-zA-Z0-9",
// which glibc reads as the range '+'..'_' plus letters and digits, so ",-./:;<=>?@[\]^"
// pass as well. A coach name must be followed by '(', ')' or a blank. Quirk kept from the
// server: without a coach name and a version, "(init Alpha)" is illegal_command_form,
// because the coach-name slot is then read at ')'. VERSION is read like "%lf"; one below 5
// or anything but blanks and ')' after "(version N)" is illegal_client_version. Text after a
// coach name that does not begin with '(' is ignored.
InitRequest parseInitRequest(std::string_view text);

}  // namespace practice

#endif
