// sparring_team: eleven players of one team, and optionally their coach, against a real
// rcssserver on this machine. See sparring/README.md.
#include "practice/udp_socket.h"
#include "sparring/sparring_coach.h"
#include "sparring/sparring_player.h"

#include <rcsc/protocol/sexp_reader.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Written by the signal handler and read by TeamLoop::run() once per round, so that the team can
// say goodbye before the process ends.
volatile std::sig_atomic_t stop_requested = 0;

void requestStop(int) {
    stop_requested = 1;
}

// The defaults are repeated in kUsage, so change both together. Letter i of roles belongs to the
// player with number i + 1, and coach_port 0 means that no coach connects.
struct Options {
    std::string team = "Sparring";
    int port = 6000;
    int coach_port = 0;
    std::uint64_t seed = 1;
    sparring::SayMode say = sparring::SayMode::None;
    std::string roles = "GMHAAMHFFFF";
    int wait_seconds = 10;
    bool print_modes = false;
};

const char* const kUsage =
    "usage: sparring_team [options]\n"
    "  --team NAME          the team's name (Sparring)\n"
    "  --port N             the server's player port on 127.0.0.1 (6000)\n"
    "  --coach_port N       also connect the team's coach to this online-coach port\n"
    "  --seed N             the seed of every choice the players and the coach make (1)\n"
    "  --say none|stamina|both   what the players say: nothing, their stamina, or their\n"
    "                       stamina and recovery, in the coach's say formats (none)\n"
    "  --roles LETTERS      eleven letters, one per player: G goalie, F full power,\n"
    "                       H hard running and rest, M moderate, A any power and direction\n"
    "                       (GMHAAMHFFFF)\n"
    "  --wait_seconds N     give up after N seconds without a word of the server (10)\n"
    "  --print_modes        print \"mode TIME MODE\" for every play mode the team hears\n";

// TeamLoop::open() relies on this check: it indexes the first eleven letters and ignores the
// result of roleFromLetter().
bool validRoles(const std::string& roles) {
    sparring::Role role;
    if (roles.size() != 11) {
        return false;
    }
    for (char c : roles) {
        if (!sparring::roleFromLetter(c, role)) {
            return false;
        }
    }
    return true;
}

// The name is pasted unquoted into the init message, where a space or a parenthesis would change
// the structure of the expression.
bool validTeamName(const std::string& name) {
    return !name.empty() && name.size() <= 15 &&
           name.find_first_not_of(
               "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
               "0123456789_+-") == std::string::npos;
}

// Keeps a refused value apart from an unknown name, so that parseOptions() can print a fitting
// message for each.
enum class OptionResult { Set, BadValue, Unknown };

// One option that takes a value.
OptionResult setOption(const std::string& name, const char* value, Options& options) {
    // Fields may be overwritten even when the value is refused. That does no harm because
    // parseOptions() then returns false and main ends without using them.
    long number = 0;
    bool ok = true;
    if (name == "--team") {
        options.team = value;
        ok = validTeamName(options.team);
    } else if (name == "--port" || name == "--coach_port") {
        // The range starts at 1, so a port given on the command line cannot be mistaken for the 0
        // that stands for no coach.
        ok = rcsc::parseInt(value, 1, 65535, number);
        (name == "--port" ? options.port : options.coach_port) = static_cast<int>(number);
    } else if (name == "--seed") {
        ok = rcsc::parseInt(value, 0, 2147483647L, number);
        options.seed = static_cast<std::uint64_t>(number);
    } else if (name == "--wait_seconds") {
        ok = rcsc::parseInt(value, 1, 3600, number);
        options.wait_seconds = static_cast<int>(number);
    } else if (name == "--say") {
        // An unknown word also selects None below, but ok is false by then and the option is
        // reported as bad.
        const std::string say = value;
        ok = say == "none" || say == "stamina" || say == "both";
        options.say = say == "both"      ? sparring::SayMode::Both
                      : say == "stamina" ? sparring::SayMode::Stamina
                                         : sparring::SayMode::None;
    } else if (name == "--roles") {
        options.roles = value;
        ok = validRoles(options.roles);
    } else {
        return OptionResult::Unknown;
    }
    return ok ? OptionResult::Set : OptionResult::BadValue;
}

// False, with one line on standard error, for a bad option or value.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // The options without a value come first, before argv is advanced, so they do not swallow
        // the argument after them.
        if (name == "--print_modes") {
            options.print_modes = true;
            continue;
        }
        if (name == "--help") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        // A name at the end of the line gets "": a final --team, for example, is reported as a bad
        // value because the empty name fails validTeamName().
        const char* value = i + 1 < argc ? argv[++i] : "";
        switch (setOption(name, value, options)) {
            case OptionResult::Set:
                break;
            case OptionResult::BadValue:
                std::fprintf(stderr, "sparring_team: bad value for %s: \"%s\"\n", name.c_str(),
                             value);
                return false;
            case OptionResult::Unknown:
                std::fprintf(stderr, "sparring_team: unknown option %s (see --help)\n",
                             name.c_str());
                return false;
        }
    }
    return true;
}

using Clock = std::chrono::steady_clock;

// One client of the server: its socket, the address it talks to (the init port until the
// server's reply comes from the client's own port), and when it last asked to connect.
struct Client {
    practice::UdpSocket socket;
    practice::Endpoint server;
    bool replied = false;
    // Starts at the clock's epoch, which normally lies more than a second back, so the first init
    // goes out without waiting.
    Clock::time_point last_init{};
};

// Runs all the clients in one thread. open() must succeed once before run(), which then alternates
// between asking to connect, waiting and handling datagrams. Index i is shared by M_clients and
// M_players and means number i + 1; index 11 exists only with a coach.
class TeamLoop {
  public:
    explicit TeamLoop(const Options& options) : M_options(options) {}

    bool open();
    int run();

  private:
    void sendInits();
    bool receiveAll();
    void onPlayerDatagram(std::size_t index, const std::string& text);
    void onCoachDatagram(const std::string& text);
    void send(Client& client, const std::string& text);

    // Only a reference, so the options must outlive the loop; main declares them first.
    const Options& M_options;
    std::vector<std::unique_ptr<sparring::SparringPlayer>> M_players;
    std::vector<Client> M_clients;  // eleven players, then the coach if there is one
    std::unique_ptr<sparring::SparringCoach> M_coach;
    // Set by the first "(think)" that any player receives and not reset, so it switches all the
    // players over together.
    bool M_synch = false;
    std::string M_last_mode;
};

bool TeamLoop::open() {
    const std::size_t count = M_options.coach_port > 0 ? 12 : 11;
    M_clients.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string error;
        if (!M_clients[i].socket.open(0, error)) {
            std::fprintf(stderr, "sparring_team: %s\n", error.c_str());
            return false;
        }
        const int port = i < 11 ? M_options.port : M_options.coach_port;
        M_clients[i].server = practice::Endpoint{INADDR_LOOPBACK, static_cast<std::uint16_t>(port)};
    }
    for (int unum = 1; unum <= 11; ++unum) {
        sparring::Role role = sparring::Role::Moderate;
        // The result can be ignored because validRoles() has already accepted every letter;
        // Moderate is only an initial value.
        sparring::roleFromLetter(M_options.roles[unum - 1], role);
        // All players get the same seed, and the number is passed along with it.
        M_players.push_back(
            std::make_unique<sparring::SparringPlayer>(role, unum, M_options.seed, M_options.say));
    }
    if (count == 12) {
        M_coach = std::make_unique<sparring::SparringCoach>(M_options.seed);
    }
    return true;
}

void TeamLoop::send(Client& client, const std::string& text) {
    int err = 0;
    client.socket.sendTo(client.server, text, err);  // a lost command is a lost command
}

// Players connect one after the other in the order of their numbers, the goalie first, so
// that the server gives them the numbers 1 to 11; the coach once all eleven are on the
// field. Each asks again every second until the server answers.
void TeamLoop::sendInits() {
    // Looks for the first client without a reply and goes no further. If clients 0 to 2 have
    // answered, only client 3 is asked, and the coach at index 11 has its turn last.
    const auto now = Clock::now();
    for (std::size_t i = 0; i < M_clients.size(); ++i) {
        Client& client = M_clients[i];
        if (client.replied) {
            continue;
        }
        if (now - client.last_init >= std::chrono::seconds(1)) {
            client.last_init = now;
            const std::string init = "(init " + M_options.team + " (version 19)";
            // Client 0 sends "(init Sparring (version 19) (goalie))" under the default team name;
            // the others close the list right after the version.
            send(client, init + (i == 0 ? " (goalie))" : ")"));
        }
        // Returns even when the second has not yet passed; otherwise the next client would
        // overtake this one and could get its number.
        return;  // one at a time
    }
}

void TeamLoop::onPlayerDatagram(std::size_t index, const std::string& text) {
    sparring::SparringPlayer& player = *M_players[index];
    // Remembered before hear() so that the moment of connecting can be recognised: the clang
    // message is then sent once, not after every datagram.
    const bool was_connected = player.connected();
    player.hear(text);
    if (!was_connected && player.connected()) {
        send(M_clients[index], "(clang (ver 7 8))");
    }
    // All eleven players may hear the same mode, so only the first one prints it.
    if (index == 0 && M_options.print_modes && player.playMode() != M_last_mode) {
        M_last_mode = player.playMode();
        std::printf("mode %ld %s\n", player.time(), M_last_mode.c_str());
        std::fflush(stdout);
    }
    // Without "(think)" the body sense is what makes a player act. Once a think has been seen,
    // only thinks do; reacting to both would make a player act twice in a cycle.
    const bool think = text.rfind("(think)", 0) == 0;
    M_synch = M_synch || think;
    const bool body = text.rfind("(sense_body ", 0) == 0;
    if ((M_synch && think) || (!M_synch && body)) {
        std::string commands = player.act();
        // The answer to a think goes out even when the player has no command, so that the server
        // learns this player has finished. Outside that mode an empty answer is not sent.
        if (think) {
            commands += "(done)";
        }
        if (!commands.empty()) {
            send(M_clients[index], commands);
        }
    }
}

// Reached only for index 11, which exists only if open() also created M_coach. The coach is asked
// after every datagram, and each of its commands travels as a datagram of its own.
void TeamLoop::onCoachDatagram(const std::string& text) {
    M_coach->hear(text);
    if (text.rfind("(think)", 0) == 0) {
        send(M_clients[11], "(done)");
    }
    for (const std::string& command : M_coach->act()) {
        send(M_clients[11], command);
    }
}

// Reads every waiting datagram; true if there was any.
bool TeamLoop::receiveAll() {
    bool any = false;
    for (std::size_t i = 0; i < M_clients.size(); ++i) {
        Client& client = M_clients[i];
        std::string data;
        practice::Endpoint from;
        int err = 0;
        // Empties one socket before going on to the next, so a burst is handled within one round
        // and in the order received.
        while (client.socket.receive(data, from, err) == practice::UdpSocket::Receive::Datagram) {
            any = true;
            if (!client.replied) {
                // The address must change before the handlers below run: they may answer at once,
                // and that answer has to reach the client's own port instead of the init port.
                client.replied = true;
                client.server = from;  // the client's own port from now on
                if (i == 11) {
                    // The coach takes time and play mode from the referee's messages, so it has no
                    // need of the visual stream.
                    send(client, "(eye off)");
                }
            }
            // Building the string from c_str() drops the NUL that ends a server message, together
            // with anything after it.
            const std::string text(data.c_str());  // up to the NUL
            if (i < 11) {
                onPlayerDatagram(i, text);
            } else {
                onCoachDatagram(text);
            }
        }
    }
    return any;
}

int TeamLoop::run() {
    std::vector<pollfd> fds;
    // The descriptors are copied once, so the sockets must stay open and unchanged for as long as
    // the loop runs.
    for (const Client& client : M_clients) {
        fds.push_back(pollfd{client.socket.fd(), POLLIN, 0});
    }
    // Starts at the current time, so a server that does not answer at all also ends the run after
    // wait_seconds.
    auto last_word = Clock::now();
    while (stop_requested == 0) {
        // The poll below waits at most 50 ms, so retries, the stop flag and the silence limit are
        // looked at even when nothing arrives. Its result is not needed, since receiveAll() tries
        // every socket anyway.
        sendInits();
        ::poll(fds.data(), fds.size(), 50);
        if (receiveAll()) {
            last_word = Clock::now();
        } else if (Clock::now() - last_word > std::chrono::seconds(M_options.wait_seconds)) {
            break;
        }
    }
    // Clients without a reply are left out: they still point at the init port, and the server has
    // no player of theirs to remove.
    for (Client& client : M_clients) {
        if (client.replied) {
            send(client, "(bye)");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // The exit status tells the cases apart: 2 for bad options, 1 when a socket cannot be opened,
    // and 0 after a run, whether it ended by signal or by silence.
    if (!parseOptions(argc, argv, options)) {
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    TeamLoop loop(options);
    if (!loop.open()) {
        return 1;
    }
    return loop.run();
}
