// de4 xlsx: a workbook of typed cells.  With -o every form is a sheet of
// the one workbook, in the order of the forms; with --output-dir each form
// is a workbook of its own (NAME.xlsx), as the other exports write theirs.
#include <string>
#include <vector>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_encodings.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "de4/messages.h"
#include "de4/platform.h"
#include "reader/system_files.h"
#include "writers/table_name.h"
#include "writers/xlsx_writer.h"

namespace de4cli {

namespace {

// A workbook holds every number but NaN and the infinities, which the sheet
// writer leaves empty and counts.
constexpr de4reader::Target kXlsxValues{de4reader::kTextTarget, "xlsx"};

// Says on stderr what the sheet writer did to the form's records besides
// writing them: sheets renamed or gone on with, values left empty or
// written as text.
void ReportSheets(const std::string &path, const de4writers::XlsxNotes &notes) {
  for (std::size_t i = 0; i < notes.sheets.size(); ++i) {
    const de4writers::XlsxNotes::Sheet &sheet = notes.sheets[i];
    if (i > 0)
      SayFormatted(
          "de4: %s: the records from record %llu on went on to the sheet %s: a sheet holds "
          "%u records below its header\n",
          path.c_str(), static_cast<unsigned long long>(sheet.firstRecord + 1),
          sheet.name.name.c_str(), static_cast<unsigned>(de4writers::kRecordsPerSheet));
    if (!sheet.name.reason.empty())
      SayFormatted("de4: %s: written to the sheet %s: %s\n", path.c_str(), sheet.name.name.c_str(),
                   sheet.name.reason.c_str());
  }
  for (const de4writers::XlsxNotes::Column &column : notes.columns) {
    const char *field = column.field.c_str();
    if (column.nonFinite > 0)
      SayFormatted(
          "de4: %s: field \"%s\": %llu NaN or infinite numbers written as empty cells "
          "(a spreadsheet holds neither)\n",
          path.c_str(), field, static_cast<unsigned long long>(column.nonFinite));
    if (column.bigIntegers > 0)
      SayFormatted(
          "de4: %s: field \"%s\": %llu integers beyond 2^53 written as text (a spreadsheet's "
          "number would round them)\n",
          path.c_str(), field, static_cast<unsigned long long>(column.bigIntegers));
    if (column.earlyDates > 0)
      SayFormatted(
          "de4: %s: field \"%s\": %llu dates before 1900-03-01 written as text (a "
          "spreadsheet's dates begin there)\n",
          path.c_str(), field, static_cast<unsigned long long>(column.earlyDates));
  }
}

// One form's workbook of its own (--output-dir): the workbook is written
// into the form's output when the read ends.
class WorkbookOfOne : public de4reader::RecordSink {
 public:
  WorkbookOfOne(de4writers::ByteSink &out, std::string sheet)
      : book_(out), sheet_(book_, std::move(sheet)) {}
  void Begin(const de4reader::DocumentInfo &info) override {
    path_ = info.path;
    sheet_.Begin(info);
  }
  bool Record(const de4reader::RecordView &record) override { return sheet_.Record(record); }
  void End(const de4reader::ReadOutcome &outcome) override {
    sheet_.End(outcome);
    ReportSheets(path_, sheet_.notes());
    book_.Close();
  }

 private:
  de4writers::XlsxWorkbook book_;
  de4writers::XlsxSheetWriter sheet_;
  std::string path_;
};

// Every form a sheet of the workbook -o names.
int ExportSheets(const Options &options, RunContext &context) {
  Destination destination(options.output);
  for (const std::string &input : options.inputs) destination.RefuseToOverwrite(input);
  de4writers::XlsxWorkbook book(destination.out());
  de4reader::SystemFiles files;
  Reporters reporters(options);
  FormFailures failures(options.keepGoing);
  for (const std::string &input : options.inputs) {
    failures.Run(input, [&] {
      RefuseUnlisted(options, input);
      de4reader::TextDecoder decoder(context.encodings.DecoderFor(input));
      de4reader::ExportOptions exportOptions = ExportOptionsFor(options, reporters);
      exportOptions.survey = context.encodings.SurveyFor(input);
      de4reader::ExportPipeline pipeline(context.filter, files, input, decoder,
                                         std::move(exportOptions));
      destination.RefuseToOverwrite(pipeline.info().dataFile);
      ReportDataFile(pipeline.info(), options);
      ReportPositionLimit(pipeline.info());
      SurveyAndReport(pipeline, reporters, context.encodings.ChoiceFor(input));
      de4writers::XlsxSheetWriter sheet(book, de4writers::DefaultTableName(input));
      const de4reader::ExportOutcome outcome = ReadShowingProgress(pipeline, reporters, sheet,
                                                                   kXlsxValues);
      ReportSheets(pipeline.info().path, sheet.notes());
      return std::max(ReportExport(pipeline.info(), outcome, options.quiet),
                      ReportMissingDataFile(pipeline.info(), true, options.quiet));
    });
  }
  book.Close();
  destination.Complete();
  if (options.keepGoing) failures.Close(options.quiet);
  return failures.exitCode();
}

int RunXlsx(const Options &options, RunContext &context) {
  if (!options.output)
    Usage("xlsx needs -o OUT.xlsx or --output-dir DIR: a workbook is not for a terminal");
  if (*options.output == "-" && StdoutIsTerminal())
    throw CliError(kExitUsage,
                   "xlsx will not write a workbook to a terminal: -o - is for a pipe or a file");
  if (!context.ownOutputName) return ExportSheets(options, context);
  const std::string sheet = de4writers::DefaultTableName(options.inputs.front());
  return ExportDocument(options, context, kXlsxValues, [&sheet](de4writers::ByteSink &out) {
    return std::make_unique<WorkbookOfOne>(out, sheet);
  });
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kXlsxCommand = {
    .name = "xlsx",
    .synopsis = "xlsx PATH... -o OUT.xlsx | --output-dir DIR",
    .summary = "a workbook of typed cells, a sheet per form (-o) or a workbook per form",
    .writesValues = true,
    .surveysValues = true,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--columns", "--output-dir", "--jobs"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = true,
    .blockPerForm = false,
    .extension = [](const Options &) { return ".xlsx"; },
    .needsOutput = false,
    .outputName = "OUT.xlsx",
    .utf8Output = [](const Options &) -> const char * { return "xlsx"; },
    .handOff = true,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunXlsx,
};

}  // namespace de4cli
