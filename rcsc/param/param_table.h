// A table of named parameters: how the parameter lists of the server map onto the members
// of a class.
#ifndef RCSC_PARAM_PARAM_TABLE_H
#define RCSC_PARAM_PARAM_TABLE_H

#include <rcsc/param/param_list_reader.h>
#include <rcsc/param/param_values.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rcsc {

// What a parameter holds, and so which texts it accepts.
enum class ParamKind {
    Real,     // a number as the server prints it ("%g")
    Integer,  // a decimal integer (an integral real such as "1e+06" is also taken)
    Flag,     // 0 or 1 (also "true" / "false")
    Text,     // a quoted string (a bare atom is also taken)
};

// Conversions of one entry's value; false (and `out` unchanged) when the value does not fit
// the kind: a string where a number belongs, a fraction where an integer belongs, "2" for a
// flag, no value or several.
bool readRealValue(const ParamEntryText& entry, double& out);
bool readIntegerValue(const ParamEntryText& entry, int& out);
bool readFlagValue(const ParamEntryText& entry, bool& out);
bool readTextValue(const ParamEntryText& entry, std::string& out);

// Writes "coach: HEAD: not a HEAD message: "TEXT"" on standard error.
void reportNotAList(std::string_view head, std::string_view msg);

// The value as the server prints it: "%g" reals, decimal integers, 0 / 1, quoted strings.
std::string formatRealValue(double value);

// Maps parameter names to members of `Owner` (pointers to members, so Owner's members can
// stay private: the table is built inside an Owner member function). Built once; then only
// read, so one table can serve every Owner object.
//
// Lookup is a binary search, with a shortcut for the next name in sorted order: the server
// sends its lists alphabetically, so a whole message is read in linear time.
template <typename Owner>
class ParamTable {
  public:
    struct Entry {
        std::string_view name;
        ParamKind kind = ParamKind::Real;
        double Owner::*real = nullptr;
        int Owner::*integer = nullptr;
        bool Owner::*flag = nullptr;
        std::string Owner::*text = nullptr;
        double default_number = 0.0;  // Real, Integer and Flag entries
        std::string_view default_text;
    };

    static Entry real(std::string_view name, double Owner::*member, double def) {
        Entry e;
        e.name = name;
        e.kind = ParamKind::Real;
        e.real = member;
        e.default_number = def;
        return e;
    }
    static Entry integer(std::string_view name, int Owner::*member, int def) {
        Entry e;
        e.name = name;
        e.kind = ParamKind::Integer;
        e.integer = member;
        e.default_number = def;
        return e;
    }
    static Entry flag(std::string_view name, bool Owner::*member, bool def) {
        Entry e;
        e.name = name;
        e.kind = ParamKind::Flag;
        e.flag = member;
        e.default_number = def ? 1.0 : 0.0;
        return e;
    }
    static Entry text(std::string_view name, std::string Owner::*member, std::string_view def) {
        Entry e;
        e.name = name;
        e.kind = ParamKind::Text;
        e.text = member;
        e.default_text = def;
        return e;
    }

    // Names must be distinct; the order does not matter (the table sorts them).
    explicit ParamTable(std::vector<Entry> entries) : M_entries(std::move(entries)) {
        std::sort(M_entries.begin(), M_entries.end(),
                  [](const Entry& a, const Entry& b) { return a.name < b.name; });
        assert(std::adjacent_find(M_entries.begin(), M_entries.end(),
                                  [](const Entry& a, const Entry& b) {
                                      return a.name == b.name;
                                  }) == M_entries.end());
    }

    std::size_t size() const { return M_entries.size(); }
    const std::vector<Entry>& entries() const { return M_entries; }

    // The entry called `name`, or null. `hint` is where the previous lookup of a message
    // ended; start it at 0.
    const Entry* find(std::string_view name, std::size_t& hint) const {
        if (hint < M_entries.size() && M_entries[hint].name == name) {
            return &M_entries[hint++];
        }
        auto it = std::lower_bound(M_entries.begin(), M_entries.end(), name,
                                   [](const Entry& e, std::string_view n) { return e.name < n; });
        if (it == M_entries.end() || it->name != name) {
            return nullptr;
        }
        hint = static_cast<std::size_t>(it - M_entries.begin()) + 1;
        return &*it;
    }

    void setDefaults(Owner& owner) const {
        for (const Entry& e : M_entries) {
            switch (e.kind) {
                case ParamKind::Real:
                    owner.*e.real = e.default_number;
                    break;
                case ParamKind::Integer:
                    owner.*e.integer = static_cast<int>(e.default_number);
                    break;
                case ParamKind::Flag:
                    owner.*e.flag = e.default_number != 0.0;
                    break;
                case ParamKind::Text:
                    owner.*e.text = std::string(e.default_text);
                    break;
            }
        }
    }

    // Every value of `owner`, for restore(): a copy of the table's members, no text.
    ParamValues save(const Owner& owner) const {
        ParamValues values;
        values.numbers.reserve(M_entries.size());
        for (const Entry& e : M_entries) {
            switch (e.kind) {
                case ParamKind::Real:
                    values.numbers.push_back(owner.*e.real);
                    break;
                case ParamKind::Integer:
                    values.numbers.push_back(owner.*e.integer);
                    break;
                case ParamKind::Flag:
                    values.numbers.push_back(owner.*e.flag ? 1.0 : 0.0);
                    break;
                case ParamKind::Text:
                    values.texts.push_back(owner.*e.text);
                    break;
            }
        }
        return values;
    }

    // Puts back what save() took of an owner of this table: `owner` then holds exactly those
    // values. False, and nothing changed, for values that are not of this table (their
    // counts differ).
    bool restore(Owner& owner, const ParamValues& values) const {
        const std::size_t texts = static_cast<std::size_t>(
            std::count_if(M_entries.begin(), M_entries.end(),
                          [](const Entry& e) { return e.kind == ParamKind::Text; }));
        if (values.texts.size() != texts || values.numbers.size() != M_entries.size() - texts) {
            return false;
        }
        std::size_t number = 0;
        std::size_t text = 0;
        for (const Entry& e : M_entries) {
            switch (e.kind) {
                case ParamKind::Real:
                    owner.*e.real = values.numbers[number++];
                    break;
                case ParamKind::Integer:
                    owner.*e.integer = static_cast<int>(values.numbers[number++]);
                    break;
                case ParamKind::Flag:
                    owner.*e.flag = values.numbers[number++] != 0.0;
                    break;
                case ParamKind::Text:
                    owner.*e.text = values.texts[text++];
                    break;
            }
        }
        return true;
    }

    enum class Applied { Stored, UnknownName, BadValue };

    // Stores one entry read from a message. An unknown name is ignored (later protocol
    // versions add parameters). A known name whose value does not fit keeps the member's
    // value and reports one line, "coach: HEAD: bad value for NAME: "VALUE"".
    Applied apply(Owner& owner, const ParamEntryText& entry, std::string_view head,
                  std::size_t& hint) const {
        const Entry* e = find(entry.name, hint);
        if (e == nullptr) {
            return Applied::UnknownName;
        }
        bool ok = false;
        switch (e->kind) {
            case ParamKind::Real:
                ok = readRealValue(entry, owner.*e->real);
                break;
            case ParamKind::Integer:
                ok = readIntegerValue(entry, owner.*e->integer);
                break;
            case ParamKind::Flag:
                ok = readFlagValue(entry, owner.*e->flag);
                break;
            case ParamKind::Text:
                ok = readTextValue(entry, owner.*e->text);
                break;
        }
        if (!ok) {
            reportBadParamValue(head, entry.name, entry.raw);
        }
        return ok ? Applied::Stored : Applied::BadValue;
    }

    // Reads a whole "(HEAD (NAME VALUE)...)" message into `owner`, entry by entry (see
    // apply()). False, with one line on standard error, only when the message is not a HEAD
    // list at all. `whole`, when given, tells whether the list was complete, every value
    // fitted and every name was known: otherwise some entries may have kept their values in
    // place of what the server sent (a server of protocol 19 or below sends no name this
    // table lacks, so an unknown one is a damaged name).
    bool parse(Owner& owner, std::string_view msg, std::string_view head,
               bool* whole = nullptr) const {
        ParamListReader reader(msg, head);
        if (!reader.isList()) {
            reportNotAList(head, msg);
            if (whole) {
                *whole = false;
            }
            return false;
        }
        ParamEntryText entry;
        std::size_t hint = 0;
        bool all_fitted = true;
        while (reader.next(entry)) {
            all_fitted = apply(owner, entry, head, hint) == Applied::Stored && all_fitted;
        }
        if (whole) {
            *whole = all_fitted && reader.complete();
        }
        return true;
    }

    // The value of `name` as the server would print it; empty for an unknown name.
    std::string valueText(const Owner& owner, std::string_view name) const {
        std::size_t hint = 0;
        const Entry* e = find(name, hint);
        return e == nullptr ? std::string() : formatValue(owner, *e);
    }

    // Every entry, "(NAME VALUE)" one after the other in the order of the names, as the
    // server prints its lists: what parse() reads back to the same values. One walk of the
    // table, no lookup.
    std::string formatEntries(const Owner& owner) const {
        std::string out;
        for (const Entry& e : M_entries) {
            out += '(';
            out += e.name;
            out += ' ';
            out += formatValue(owner, e);
            out += ')';
        }
        return out;
    }

  private:
    static std::string formatValue(const Owner& owner, const Entry& e) {
        switch (e.kind) {
            case ParamKind::Real:
                return formatRealValue(owner.*e.real);
            case ParamKind::Integer:
                return std::to_string(owner.*e.integer);
            case ParamKind::Flag:
                return owner.*e.flag ? "1" : "0";
            case ParamKind::Text:
                return '"' + owner.*e.text + '"';
        }
        return {};
    }

    std::vector<Entry> M_entries;
};

}  // namespace rcsc

#endif
