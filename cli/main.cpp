// de4: shows and exports a DataEase 4.x database by driving the filter
// module as a document-viewing host does.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli_error.h"
#include "command_line.h"
#include "document_reader.h"
#include "exports.h"
#include "filter_library.h"
#include "report.h"
#include "text_encoding.h"

using namespace de4cli;

namespace {

void WriteTo(const Options &options, const Document &document,
             void (*write)(const Document &, std::ostream &)) {
  if (!options.output) {
    write(document, std::cout);
    std::cout.flush();
    if (!std::cout) throw CliError(kExitFailure, "cannot write to standard output");
    return;
  }
  std::ofstream out(*options.output, std::ios::binary | std::ios::trunc);
  if (!out) throw CliError(kExitFailure, "cannot create " + *options.output);
  write(document, out);
  out.close();
  if (!out) throw CliError(kExitFailure, "cannot write " + *options.output);
}

int Run(const std::vector<std::string> &arguments, const char *argv0) {
  Options options = ParseCommandLine(arguments);
  if (options.command == Command::Help) {
    std::cout << kUsage;
    return kExitOk;
  }
  TextDecoder decoder(options.encoding);
  FilterLibrary filter(options.filterPath.value_or(DefaultFilterPath(argv0)));
  const bool readRecords = options.command != Command::Fields;
  Document document = ReadDocument(filter, options.input, decoder, readRecords);

  switch (options.command) {
    case Command::Fields: WriteTo(options, document, &WriteFieldList); break;
    case Command::Show: WriteTo(options, document, &WriteTableView); break;
    case Command::Csv: WriteTo(options, document, &WriteCsv); break;
    case Command::Json: WriteTo(options, document, &WriteJson); break;
    case Command::Sqlite: WriteSqlite(document, *options.output); break;
    case Command::Help: break;
  }
  return ReportReading(document, readRecords, std::cerr);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    return Run(arguments, argc > 0 ? argv[0] : nullptr);
  } catch (const CliError &error) {
    std::cerr << "de4: " << error.what() << "\n";
    if (error.exitCode() == kExitUsage && arguments.empty()) std::cerr << kUsage;
    return error.exitCode();
  } catch (const std::exception &error) {
    std::cerr << "de4: " << error.what() << "\n";
    return kExitFailure;
  }
}
