// The numbers of a see_global, found beforehand, for the benchmarks' bare conversions: the
// least any reader of that view could cost.
//
// Two baselines, both std::from_chars straight from the message text:
//   convertAll()     every number of the view as a double, the goals' positions included;
//   convertNeeded()  the numbers the coach reads, each as the type it reads them as: the
//                    cycle as a long, the uniform numbers as ints, the ball's and players'
//                    values as doubles. The goals' positions are passed over unread.
// The second is the honest one: a reader can do no less than it. The text must outlive the
// ViewNumbers made from it.
#ifndef BENCH_VIEW_NUMBERS_H
#define BENCH_VIEW_NUMBERS_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace bench {

struct ViewNumbers {
    std::vector<std::string_view> all;
    std::string_view time;
    std::vector<std::string_view> ints;
    std::vector<std::string_view> doubles;

    std::size_t neededCount() const { return 1 + ints.size() + doubles.size(); }
};

// Splits "(see_global T ((g r) X Y) ... ((b) X Y VX VY) ((p "TEAM" U[ goalie]) X Y ...) ...)"
// by a plain scan of its text; the message must be a well-formed view.
ViewNumbers splitViewNumbers(std::string_view msg);

// The sum of the converted values, so that the conversions cannot be optimised away.
double convertAll(const ViewNumbers& v);
double convertNeeded(const ViewNumbers& v);

}  // namespace bench

#endif
