// de4's commands.  Each is a record in a file of its own (de4/commands/
// NAME.cpp) that tells everything the command is: its name and usage, the
// options it takes, how it runs over several forms, the file it writes per
// form, what its export tells, and its run function.  commands.cpp
// registers them; nothing else lists commands or asks which one runs.
#ifndef DE4_CLI_COMMAND_H
#define DE4_CLI_COMMAND_H

#include <atomic>
#include <span>
#include <string_view>
#include <vector>

#include "options.h"
#include "reader/name_style.h"
#include "reader/filter_entries.h"
#include "reader/text_decoder.h"

namespace de4cli {

class Destination;    // export_run.h
class FormEncodings;  // form_encodings.h
struct HeldFile;      // export_run.h
struct OptionSpec;    // option_table.h

// What every command runs with: the filter and the code page of each
// form's texts (each form reads with a copy of its decoder), and the output that several
// forms share, when there is one.  While forms run at once: where a form's
// output file waits to be put in place, and the flag that calls reading
// off.  Below --output-dir, where de4 names the files, a link at -o's name
// is replaced rather than followed (writers/atomic_file.h).
struct RunContext {
  const de4reader::FilterEntries &filter;
  const FormEncodings &encodings;
  Destination *shared = nullptr;
  HeldFile *held = nullptr;
  const std::atomic<bool> *cancel = nullptr;
  bool ownOutputName = false;
};

// Every member is given: a new command says each of these.
struct CommandSpec {
  const char *name;
  const char *synopsis;  // "csv PATH... [-o OUT]"
  const char *summary;   // one line of the help, without the full stop

  // The options it takes besides those of every command (option_table.h):
  // the options of typed values when it writes values, and those its
  // record names, by their long names, in any order (the help lists them in
  // the table's).
  bool writesValues;
  // Reads each form's values before its output to tell how each column is
  // read (the survey): the commands that write values, and fields.
  bool surveysValues;
  std::vector<std::string_view> options;
  // How it names columns and tables unless --names is given: in snake case
  // where they become SQL names, so that they need no quotes there; as
  // stored where they are only read (a command that writes no values
  // names none).
  de4reader::NameStyle names;

  // How it runs over several forms.  Reads every form into its one output
  // itself (sqlite, sql, list, encodings; xlsx unless --output-dir is
  // given); else it runs once per form, and
  // several forms need --output-dir unless `blockPerForm`: each form's
  // output a block of one output (info, fields).
  bool oneOutput;
  bool blockPerForm;
  // The ending of each form's file with --output-dir ("NAME.csv"); null
  // when the command takes no --output-dir.
  const char *(*extension)(const Options &options);

  bool needsOutput;        // -o is required
  const char *outputName;  // what -o names, for the messages ("OUT.db")
  // The name of an output whose texts must be UTF-8 ("JSON"), which
  // --encoding raw cannot give; null when raw bytes are fine.
  const char *(*utf8Output)(const Options &options);

  // Reads on one thread and writes on another: worth it for a writer whose
  // share of the work is large; one that writes little per record loses
  // more to handing the records over than it gains.
  bool handOff;
  // What the export of a document (export_run.h) tells on stderr besides:
  // each field whose column is not its own name (the JSON keys); none of
  // the closing lines that -q leaves out, since the output itself tells
  // how reading went.
  bool reportsColumnNames;
  bool outputTellsReading;

  // Runs the command; returns the exit code, throws CliError or
  // de4reader::Error.
  int (*run)(const Options &options, RunContext &context);
};

// Every command, in the order the help lists them.
std::span<const CommandSpec *const> Commands();
// Null when `name` is no command.
const CommandSpec *FindCommand(std::string_view name);

// Whether `command` takes `option`.
bool Takes(const CommandSpec &command, const OptionSpec &option);

}  // namespace de4cli

#endif
