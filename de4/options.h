// What a command line asks de4 to do: the command, its files and the
// value of every option (de4/option_table.cpp tells which option sets
// which member, and its default).
#ifndef DE4_CLI_OPTIONS_H
#define DE4_CLI_OPTIONS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/name_style.h"
#include "reader/text_decoder.h"
#include "reader/typed_values.h"

namespace de4cli {

struct CommandSpec;  // command.h

struct Options {
  const CommandSpec *command = nullptr;   // none: de4 itself (--help, --version)
  std::vector<std::string> inputs;        // the definition files and directories of them
  std::optional<std::string> output;      // -o
  std::optional<std::string> outputDir;   // show, csv, tsv, json --output-dir
  bool recursive = false;                 // -r: directories with the ones below
  bool keepGoing = false;                 // --keep-going
  std::optional<unsigned> jobs;           // -j: forms at once (default: the cores)
  std::optional<std::string> dataFile;    // --data
  std::optional<std::string> filterPath;  // --filter
  std::string encoding = de4reader::kDefaultEncoding;  // --encoding
  bool json = false;                      // fields, list --json
  bool lines = false;                     // json --lines
  char delimiter = ',';                   // csv --delimiter
  bool noHeader = false;                  // csv, tsv --no-header
  std::optional<std::string> nullText;    // csv --null
  std::optional<std::string> table;       // sqlite, sql --table
  bool replace = false;                   // sqlite --replace
  int busyTimeoutMs = 5000;               // sqlite --busy-timeout
  std::optional<uint64_t> limit;          // --limit
  std::optional<std::string> columns;     // --columns
  bool skipDamaged = false;               // --skip-damaged
  bool postgresql = true;                 // sql --dialect postgresql|sqlite
  bool schemaOnly = false;                // sql --schema-only
  bool dataOnly = false;                  // sql --data-only
  // Typed values, for every command that writes records.
  bool isoDates = false;                  // --dates iso
  de4typed::DateSettings dates;           // --date-order, --century-pivot
  bool ieeeNumbers = false;               // --numbers ieee
  bool strict = false;                    // --strict
  bool trim = false;                      // --trim
  bool blankNull = false;                 // --blank-null
  std::vector<std::string> types;         // --type NAME=KIND, in the order given
  de4reader::NameStyle names = de4reader::NameStyle::AsIs;  // --names
  bool bom = false;                       // csv --bom
  bool crlf = true;                       // csv --line-end crlf|lf
  bool quiet = false;                     // -q
  bool help = false;                      // -h (of the command, if one is given)
  bool version = false;                   // --version
};

}  // namespace de4cli

#endif
