// What a command line asks de4 to do: the command, its files and the
// value of every option (de4/option_table.cpp tells which option sets
// which member, and its default).  What every export is asked for is the
// reader's own ExportOptions, filled by the option table and handed to the
// pipeline as it is.
#ifndef DE4_CLI_OPTIONS_H
#define DE4_CLI_OPTIONS_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "reader/export_pipeline.h"
#include "reader/encoding_ranking.h"
#include "reader/text_decoder.h"

namespace de4cli {

struct CommandSpec;  // command.h
struct OptionSpec;   // option_table.h

// An option as the command line gave it: its row of the option table and
// its value ("" for a flag).
struct GivenOption {
  const OptionSpec *option;
  std::string value;
};

struct Options {
  const CommandSpec *command = nullptr;             // none: de4 itself (--help, --version)
  std::vector<std::string> inputs;                  // the definition files and directories of them
  std::optional<std::string> output;                // -o
  std::optional<std::string> outputDir;             // show, csv, tsv, json --output-dir
  bool recursive = false;                           // -r: directories with the ones below
  bool keepGoing = false;                           // --keep-going
  std::optional<unsigned> jobs;                     // -j: forms at once (default: the cores)
  std::optional<std::string> filterPath;            // --filter
  std::string encoding = de4reader::kAutoEncoding;  // --encoding
  bool json = false;                                // fields, list --json
  bool lines = false;                               // json --lines
  char delimiter = ',';                             // csv --delimiter
  bool noHeader = false;                            // csv, tsv --no-header
  std::optional<std::string> nullText;              // csv --null
  std::optional<std::string> table;                 // sqlite, sql --table
  bool replace = false;                             // sqlite --replace
  int busyTimeoutMs = 5000;                         // sqlite --busy-timeout
  bool postgresql = true;                           // sql --dialect postgresql|sqlite
  bool schemaOnly = false;                          // sql --schema-only
  bool dataOnly = false;                            // sql --data-only
  // What every export is asked for (--data, --limit, --columns, --type,
  // the typed values, ...), as the pipeline takes it.  The observers, the
  // cancel flag and the hand-off are the run's, not the command line's
  // (export_run.h).
  de4reader::ExportOptions pipeline;
  bool bom = false;      // csv --bom
  bool crlf = true;      // csv --line-end crlf|lf
  bool quiet = false;    // -q
  bool help = false;     // -h (of the command, if one is given)
  bool version = false;  // --version
  // Every option given, in the table's order (a repeatable one's values in
  // the order of the command line), for what says the command line over in
  // other words.
  std::vector<GivenOption> given;

  // Set by RunCommand (forms.h) once `inputs` holds the forms found: the
  // directories among them that could not be listed, each with its
  // message.
  std::map<std::string, std::string> unlisted;
};

}  // namespace de4cli

#endif
