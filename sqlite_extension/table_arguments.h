// The arguments of CREATE VIRTUAL TABLE ... USING de4(...): each
// `name=value`, named as de4's long options with `_` for `-` (file=,
// encoding=, dates=, numbers=, names=, columns=, deleted=, skip_damaged=, data=,
// ...), the value bare or quoted as an SQL text.  What they leave out is
// as de4 sqlite has it: snake names, typed values, every code page ranked.
#ifndef DE4_SQLITE_EXTENSION_TABLE_ARGUMENTS_H
#define DE4_SQLITE_EXTENSION_TABLE_ARGUMENTS_H

#include <string>
#include <vector>

#include "reader/export_pipeline.h"
#include "reader/option_words.h"

namespace de4sqlite {

struct TableArguments {
  std::string file;  // the definition file
  std::string encoding;
  de4reader::ExportOptions options;
};

// Throws de4reader::Error (Usage) that names the argument at fault.
TableArguments ParseTableArguments(const std::vector<std::string> &arguments);

// The extension's words for the library's options, for its messages
// (skip_damaged=1, columns=...).
const de4reader::OptionWords &ExtensionWords();

}  // namespace de4sqlite

#endif
