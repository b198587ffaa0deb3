// The values of a parameter table, kept aside and put back without reading text.
#ifndef RCSC_PARAM_PARAM_VALUES_H
#define RCSC_PARAM_PARAM_VALUES_H

#include <string>
#include <vector>

namespace rcsc {

// What ParamTable::save() took of an owner, for ParamTable::restore(): every value in the
// order of the table's entries. An integer or a flag is a double exactly.
struct ParamValues {
    std::vector<double> numbers;     // the real, integer and flag entries
    std::vector<std::string> texts;  // the text entries
};

// The same values, bit for bit (so -0 is not 0).
bool operator==(const ParamValues& a, const ParamValues& b);
inline bool operator!=(const ParamValues& a, const ParamValues& b) {
    return !(a == b);
}

}  // namespace rcsc

#endif
