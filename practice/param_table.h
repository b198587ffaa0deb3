// The server's parameter tables as the practice server announces them to a coach.
#ifndef PRACTICE_PARAM_TABLE_H
#define PRACTICE_PARAM_TABLE_H

#include <string>
#include <string_view>
#include <vector>

namespace practice {

// An ordered table of named parameters, each with the protocol version that introduced it
// and its value kept as the exact text the server prints ("0.7", "130600", "\"./\"").
//
// The two tables a coach receives at init, server_param and player_param, are built by
// makeServerParams() and makePlayerParams() with the compiled-in defaults of rcssserver 19;
// the practice server then overwrites the entries its own configuration decides
// (half_time, synch_mode, subs_max, ...). Keeping values as text means a default is sent
// byte for byte as the real server sends it, and a value set here is formatted once, by
// the rule of its kind.
//
// The tables hold every parameter the practice server reads, so these defaults are the only
// ones: looking up or setting a name that is not in the table is a programming error, which
// a lookup answers with 0 and a setter with a false result.
class ParamTable {
  public:
    // `head` is the message name, "server_param" or "player_param".
    explicit ParamTable(std::string head);

    // Adds an entry; `text` is the printed value, `since` the first protocol version that
    // receives it.
    void add(std::string name, std::string text, int since);

    bool setInt(std::string_view name, long value);
    bool setReal(std::string_view name, double value);

    double real(std::string_view name) const;
    long integer(std::string_view name) const;
    // The printed text of an entry, quotes included for strings; empty if absent.
    std::string text(std::string_view name) const;

    // "(HEAD (name value)(name value)...)": every entry introduced up to `version`, in
    // byte-wise order of the names.
    std::string message(int version) const;

  private:
    struct Entry {
        std::string name;
        std::string text;
        int since;
    };
    Entry* find(std::string_view name);
    const Entry* find(std::string_view name) const;

    std::string M_head;
    std::vector<Entry> M_entries;  // kept sorted by name
};

// server_param with the v19 defaults: 200 entries for version 19, 182 for version 13.
ParamTable makeServerParams();
// player_param with the v19 defaults: 29 entries for version 14 and later, 24 for 13.
ParamTable makePlayerParams();

}  // namespace practice

#endif
