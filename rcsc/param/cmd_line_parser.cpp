/*
 * Splits the command line into items once, then lets callers claim them by name. The constructor
 * copies the words and split() turns them into M_items in their order. take() marks the matching
 * items, and failed() and print() look at those marks, so their answer is final only after every
 * user has taken its options.
 */
#include <rcsc/param/cmd_line_parser.h>

namespace rcsc {

namespace {

bool isOptionWord(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') {
        return false;
    }
    // Only the first character after the dash is looked at, so "-5x" is a value and "--5" an
    // option.
    const char c = word[1];
    return !((c >= '0' && c <= '9') || c == '.');
}

}  // namespace

CmdLineParser::CmdLineParser(int argc, const char* const* argv) {
    std::vector<std::string> args;
    if (argv != nullptr && argc > 0 && argv[0] != nullptr) {
        M_program_name = argv[0];
        for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
            args.emplace_back(argv[i]);
        }
    }
    split(args);
}

void CmdLineParser::split(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        Item item;
        item.text = word;
        if (isOptionWord(word)) {
            item.is_option = true;
            item.is_long = word.compare(0, 2, "--") == 0;
            const std::string body = word.substr(item.is_long ? 2 : 1);
            const std::size_t eq = body.find('=');
            if (eq != std::string::npos) {
                item.name = body.substr(0, eq);
                item.has_value = true;
                item.value = body.substr(eq + 1);
            } else {
                item.name = body;
                // The next word is claimed without knowing whether the option wants one: in
                // "--debug stray" the value is "stray".
                if (i + 1 < args.size() && !isOptionWord(args[i + 1])) {
                    item.has_value = true;
                    item.value = args[++i];
                    item.text += ' ';
                    item.text += item.value;
                }
            }
        }
        M_items.push_back(std::move(item));
    }
}

CmdLineParser::Option CmdLineParser::take(std::string_view long_name, std::string_view short_name) {
    Option found;
    for (Item& item : M_items) {
        if (!item.is_option) {
            continue;
        }
        // The number of dashes decides which name is compared: "-port" is held against the short
        // name only.
        const bool match =
            item.is_long ? item.name == long_name : !short_name.empty() && item.name == short_name;
        if (!match) {
            continue;
        }
        item.taken = true;
        found.given = true;
        // A later occurrence overwrites both fields, so "--port=1 --port" ends with no value.
        found.has_value = item.has_value;
        found.value = item.value;
    }
    return found;
}

bool CmdLineParser::failed() const {
    for (const Item& item : M_items) {
        if (!item.taken) {
            return true;
        }
    }
    return false;
}

void CmdLineParser::print(std::ostream& os) const {
    bool first = true;
    for (const Item& item : M_items) {
        if (item.taken) {
            continue;
        }
        if (!first) {
            os << ' ';
        }
        os << item.text;
        first = false;
    }
}

}  // namespace rcsc
