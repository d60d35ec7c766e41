// The options that the reader's and the writers' messages name, and the
// words they name them in.  A message is made once, here in the library,
// and names an option through the host's words: de4 says --type and
// --skip-damaged, Python types= and skip_damaged=True, each from one table
// of its own (de4's option table, Python's keyword table).  Without a host's
// words the library's own are used: the names of ExportOptions' members.
#ifndef DE4_READER_OPTION_WORDS_H
#define DE4_READER_OPTION_WORDS_H

#include <cstdint>
#include <string>
#include <string_view>

namespace de4reader {

enum class Option : uint8_t {
  Columns,      // ExportOptions::columns
  Types,        // ExportOptions::types
  Limit,        // ExportOptions::limit
  SkipDamaged,  // ExportOptions::skipDamaged
  DataFile,     // ExportOptions::dataFile
  Encoding,     // the decoder's code page
  Filter,       // the filter module to load
  Strict,       // TypedOptions::strict
  Replace,      // SqliteTableWriter's replace
  BusyTimeout,  // SqliteDatabase's busy timeout
};

class OptionWords {
 public:
  virtual ~OptionWords() = default;
  // The option as the host names it ("--columns", "columns"); empty when
  // the host has no such option.
  virtual std::string Name(Option option) const = 0;
  // How it is set ("--skip-damaged", "skip_damaged=True", "--busy-timeout
  // MS"); empty when the host has no such option.
  virtual std::string Setting(Option option) const = 0;
  // One field's type asked for, as the host takes it ("--type NAME=KIND",
  // "types={'NAME': 'KIND'}").
  virtual std::string TypeGiven(std::string_view field, std::string_view kind) const = 0;
};

// The words messages are made in: the host's, once it has given them with
// UseWords (at its start, before it reads anything), else the library's.
const OptionWords &Words();
void UseWords(const OptionWords &words);

// `before` + `words` + `after`, or nothing when `words` is empty (advice
// about an option the host does not have).
std::string Mention(const std::string &words, std::string_view before, std::string_view after = {});

}  // namespace de4reader

#endif
