// Texts from a file (names, values, paths) shown where a control character
// would act instead of show: a terminal, a table, a line of stderr.
#ifndef DE4_READER_PRINTABLE_TEXT_H
#define DE4_READER_PRINTABLE_TEXT_H

#include <string>
#include <string_view>

namespace de4reader {

// Appends `text` to `out` with its control characters as escapes (\t, \n,
// \r, \x01), so that it stays on one line.  With `c1Controls`, U+0080 to
// U+009F in UTF-8 as well (\u0085), which some terminals obey too.
void AppendPrintable(std::string_view text, std::string &out, bool c1Controls = false);
std::string Printable(std::string_view text);

}  // namespace de4reader

#endif
