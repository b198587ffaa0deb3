// The command line, as options that their users take one by one.
#ifndef RCSC_PARAM_CMD_LINE_PARSER_H
#define RCSC_PARAM_CMD_LINE_PARSER_H

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rcsc {

// Holds the arguments of the process and hands them out as options: each user of the command
// line (CoachConfig, a team's own initImpl()) take()s the options it knows, and what nobody
// took is reported by failed() and print().
//
// The words are split into options once, at construction, with no knowledge of which options
// exist:
//   --name=value    an option with a value (also -n=value)
//   --name value    an option with a value, when the next word is not an option itself
//   --name          an option without a value (the last word, or followed by an option)
//   -n value, -n    the same for short names
//   word            a stray argument, which nobody can take
// A word is an option when it starts with '-' and has more after it that is not a digit or
// '.': "-1" and "-.5" are values (negative numbers), "-" is a stray argument.
class CmdLineParser {
  public:
    // What take() found.
    struct Option {
        bool given = false;      // the option is on the command line
        bool has_value = false;  // ... with a value
        std::string value;
    };

    // argv[0] is the program's name, never an option. A null argv, or a null entry before
    // argc, ends the arguments there.
    CmdLineParser(int argc, const char* const* argv);

    // Takes the option "--long_name" (and "-short_name" when short_name is not empty):
    // every occurrence is marked as taken, and the last one counts.
    Option take(std::string_view long_name, std::string_view short_name = {});

    // True when arguments remain that nobody took: unknown options, stray arguments.
    bool failed() const;

    // The arguments that nobody took, as given, separated by single blanks, no newline. An
    // option and the value that followed it are listed together ("--name value").
    void print(std::ostream& os) const;

    const std::string& programName() const { return M_program_name; }

  private:
    struct Item {
        std::string text;  // as given: "--name=value", "--name value", "word"
        bool is_option = false;
        bool is_long = false;
        std::string name;
        bool has_value = false;
        std::string value;
        bool taken = false;
    };

    void split(const std::vector<std::string>& args);

    std::string M_program_name;
    std::vector<Item> M_items;
};

}  // namespace rcsc

#endif
