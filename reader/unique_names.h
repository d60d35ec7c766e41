// The one rule for names that must not collide: column names, table names
// and the names of output files alike.
#ifndef DE4_READER_UNIQUE_NAMES_H
#define DE4_READER_UNIQUE_NAMES_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace de4reader {

// No limit on a name's length.
inline constexpr std::size_t kUnlimitedName = 0;

// An empty name becomes fieldN (N its 1-based position), a name already
// taken (ASCII case does not count, as in SQL and on DOS disks) gets _2,
// _3, ...: the later one is renamed.  With a limit, every name is cut to
// at most `maxBytes` bytes on a UTF-8 character boundary before it is made
// unique, and a suffix replaces the name's tail rather than passing the
// limit.
// `name` with ASCII letters in lower case: two names that fold alike are
// the same name to this rule, and to the DOS disks the files came from.
std::string FoldedName(std::string_view name);

std::vector<std::string> UniqueNames(const std::vector<std::string> &names,
                                     std::size_t maxBytes = kUnlimitedName);

// Why UniqueNames gave `wanted` another name, for a message: the `thing`
// ("field", "file", ...) has no name; the name is longer than `maxBytes`;
// or an earlier `thing` has it.
std::string RenamingReason(const std::string &wanted, std::size_t maxBytes,
                           const std::string &thing);

}  // namespace de4reader

#endif
