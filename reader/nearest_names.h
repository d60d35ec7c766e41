// The names a misspelt one most likely meant, for a message's "did you
// mean ...?": those a slip or two of the keys away (a letter wrong, left
// out, added, or two side by side swapped), ASCII case aside.  A short
// name allows one slip, a name of 6 letters or more two, one of 1 or 2
// letters a difference of case only; a name further than that from every
// one has none.
#ifndef DE4_READER_NEAREST_NAMES_H
#define DE4_READER_NEAREST_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace de4reader {

// The indexes in `names` of the nearest to `given`, in the order of
// `names` (more than one when they are equally near); none when none is
// near enough.
std::vector<std::size_t> NearestNames(std::string_view given,
                                      const std::vector<std::string> &names);

// "did you mean 'csv'?", "did you mean 'csv' or 'tsv'?" for the names at
// `nearest`; empty for none.
std::string DidYouMean(const std::vector<std::string> &names,
                       const std::vector<std::size_t> &nearest);

}  // namespace de4reader

#endif
