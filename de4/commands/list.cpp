// de4 list: the forms a directory holds, one line each: the definition
// file, its data file, how many fields and records, the deleted records
// passed over and how reading ended.  Every form is listed, also when some
// cannot be read, and so is a directory that cannot be listed; the exit
// code is then the first failure's.
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "de4/cli_error.h"
#include "de4/export_run.h"
#include "de4/form_encodings.h"
#include "de4/form_jobs.h"
#include "de4/form_run.h"
#include "de4/forms.h"
#include "de4/messages.h"
#include "de4/platform.h"
#include "reader/system_files.h"
#include "reader/printable_text.h"
#include "reader/read_end.h"
#include "writers/json_writer.h"
#include "writers/text_table.h"

namespace de4cli {

namespace {

// Counts; the records themselves go nowhere.
class NoSink : public de4reader::RecordSink {
 public:
  void Begin(const de4reader::DocumentInfo &) override {}
  // Drops the record and answers true each time. The counts that list shows come from the outcome
  // ReadInto returns, not from here.
  bool Record(const de4reader::RecordView &) override { return true; }
  void End(const de4reader::ReadOutcome &) override {}
};

// What ListForm learnt of one form, for WriteText and WriteJson. Where error is set, fields and
// outcome may be defaults or half filled, and neither writer shows them.
struct Listed {
  std::string path;
  std::string dataPath;  // empty: none found
  // Found by a name that differs in case from the ones the filter asks for.
  bool dataPathByCase = false;
  std::size_t fields = 0;
  std::string encoding;  // the code page of its texts
  de4reader::ReadOutcome outcome;
  std::optional<std::string> error;  // the form could not be read
  // Lets the text table say "none" for a data file that is missing, and "-" for other errors.
  bool noDataFile = false;
  int exitCode = kExitOk;
};

// Reads one form to its end to count its records. What is thrown inside the try block becomes the
// error and exit code of this form's line, so the other forms are still listed.
Listed ListForm(const Options &options, RunContext &context, const std::string &path,
                const std::atomic<bool> *cancel) {
  Listed listed;
  listed.path = path;
  listed.encoding = context.encodings.ChoiceFor(path).encoding;
  de4reader::SystemFiles files;
  de4reader::TextDecoder decoder(context.encodings.DecoderFor(path));
  Reporters reporters(options);
  try {
    // Stands inside the try block, so that a refusal becomes this form's line.
    RefuseUnlisted(options, path);
    de4reader::ExportPipeline pipeline(context.filter, files, path, decoder,
                                       ExportOptionsFor(options, reporters, cancel));
    ReportDataFile(pipeline.info(), options);
    // Set before the records are read: a form that fails later can still show its data file in the
    // JSON.
    listed.dataPath = pipeline.info().dataFile;
    // A data file named by the options is not counted as found by case.
    listed.dataPathByCase = !options.pipeline.dataFile && !pipeline.info().dataFileAskedFor.empty();
    listed.fields = pipeline.info().fields.size();
    NoSink sink;
    reporters.read.Start(pipeline.info());
    listed.outcome = pipeline.ReadInto(sink);
    reporters.read.Finish();
    // Records missed are not an error here: the line keeps its counts and tells how reading ended,
    // and only the exit code says it is incomplete.
    listed.exitCode = de4reader::MissedRecords(listed.outcome) ? kExitIncomplete : kExitOk;
  } catch (const CliError &error) {
    // The handlers go from the errors that give an exit code of their own to the general one,
    // which has only kExitFailure.
    listed.error = error.what();
    listed.exitCode = error.exitCode();
  } catch (const de4reader::Error &error) {
    listed.error = error.what();
    listed.noDataFile = error.cause() == de4reader::Cause::NoDataFile;
    listed.exitCode = ExitCodeOf(error.cause());
  } catch (const std::exception &error) {
    // Puts the path in front, in the form that WithoutPath takes off again for the table; the JSON
    // keeps the whole message.
    listed.error = path + ": " + error.what();
    listed.exitCode = kExitFailure;
  }
  return listed;
}

// The message without the form's path in front, which its line shows.
std::string WithoutPath(const std::string &message, const std::string &path) {
  const std::string prefix = path + ": ";
  // With path "a/b", the message "a/b: no access" becomes "no access". A message that is shorter
  // than the prefix or begins otherwise is returned unchanged.
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

void WriteText(const std::vector<Listed> &forms, de4writers::ByteSink &out) {
  de4writers::TextTable table;
  table.headers = {"FORM", "DATA FILE", "FIELDS", "RECORDS", "DELETED", "ENDED"};
  table.alignRight = {false, false, true, true, true, false};
  for (const Listed &form : forms) {
    // A failed form still fills all six columns, with the message in the one for how reading
    // ended.
    if (form.error) {
      table.rows.push_back({de4reader::Printable(form.path), form.noDataFile ? "none" : "-", "-",
                            "-", "-",
                            "error: " + de4reader::Printable(WithoutPath(*form.error, form.path))});
      continue;
    }
    // A negative count means the number of deleted records is unknown: "?" here, null in the JSON.
    const int64_t deleted = form.outcome.deletedRecords;
    table.rows.push_back(
        {de4reader::Printable(form.path),
         de4reader::Printable(form.dataPath) + (form.dataPathByCase ? " (by case)" : ""),
         std::to_string(form.fields), std::to_string(form.outcome.recordsDelivered),
         deleted < 0 ? "?" : std::to_string(deleted),
         de4reader::ReadEndName(de4reader::EndOf(form.outcome))});
  }
  // The table writes to a standard stream, so its text is gathered in a string and then put to the
  // sink.
  std::ostringstream text;
  table.Write(text);
  out.Put(text.str());
}

// Writes an array with one object per form. Both branches below give the same keys in the same
// order, so a key added to one belongs in the other too.
void WriteJson(const std::vector<Listed> &forms, de4writers::ByteSink &out) {
  out.Put("[");
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const Listed &form = forms[i];
    // The separator goes before each object, so the last has no comma after it. Two forms give
    // "[", newline, first object, comma, newline, second object.
    out.Put(i > 0 ? ",\n " : "\n ");
    out.Put("{\"path\": ");
    de4writers::PutJsonString(out, form.path);
    out.Put(", \"data_path\": ");
    if (form.dataPath.empty())
      out.Put("null");
    else
      de4writers::PutJsonString(out, form.dataPath);
    out.Put(", \"encoding\": ");
    de4writers::PutJsonString(out, form.encoding);
    if (form.error) {
      out.Put(
          ", \"data_path_by_case\": false, \"fields\": null, \"records\": null, "
          "\"deleted\": null, \"ended\": null, \"error\": ");
      de4writers::PutJsonString(out, *form.error);
      out.Put("}");
      continue;
    }
    out.Put(", \"data_path_by_case\": ");
    out.Put(form.dataPathByCase ? "true" : "false");
    out.Put(", \"fields\": ");
    out.PutInteger(static_cast<int64_t>(form.fields));
    out.Put(", \"records\": ");
    out.PutInteger(static_cast<int64_t>(form.outcome.recordsDelivered));
    out.Put(", \"deleted\": ");
    if (form.outcome.deletedRecords < 0)
      out.Put("null");
    else
      out.PutInteger(form.outcome.deletedRecords);
    out.Put(", \"ended\": ");
    de4writers::PutJsonString(out, de4reader::ReadEndName(de4reader::EndOf(form.outcome)));
    out.Put(", \"error\": null}");
  }
  // Without forms the opening bracket is closed on the same line, giving "[]".
  out.Put(forms.empty() ? "]\n" : "\n]\n");
}

int RunList(const Options &options, RunContext &context) {
  // Always true, whatever --keep-going says: a form that fails does not end the list.
  FormFailures failures(true);
  // Sized before the jobs start: each job writes only its own slot, the vector never grows under
  // them, and the lines keep the order of the inputs whichever form is finished first.
  std::vector<Listed> forms(options.inputs.size());
  FormJobs run;
  run.count = forms.size();
  run.jobs = JobsFor(options, forms.size());
  run.progress = !options.quiet && StderrIsTerminal();
  run.work = [&](std::size_t i, const std::atomic<bool> &cancel) {
    // A single job gets no cancel flag. run.jobs is read when the job runs, so it must be set
    // before RunFormJobs.
    forms[i] = ListForm(options, context, options.inputs[i], run.jobs > 1 ? &cancel : nullptr);
  };
  run.takeUp = [&](std::size_t i, const std::string &said) {
    PassOn(said);
    // An incomplete reading counts as finished, with its own exit code; only a form with an error
    // counts as failed.
    if (forms[i].error)
      failures.Failed(forms[i].exitCode);
    else
      failures.Finished(forms[i].exitCode);
  };
  // Must return before anything is written, since the writers read every slot of forms.
  RunFormJobs(run);
  Destination destination(options.output);
  if (options.json)
    WriteJson(forms, destination.out());
  else
    WriteText(forms, destination.out());
  destination.Complete();
  return failures.exitCode();
}

}  // namespace

// Registered in de4/commands.cpp.
extern const CommandSpec kListCommand = {
    .name = "list",
    .synopsis = "list PATH... [--json]",
    .summary =
        "one line per form: data file, fields, records, deleted records passed "
        "over, how reading ended",
    // Every form is listed, also one that cannot be read: --keep-going is
    // taken, and changes nothing.
    .writesValues = false,
    .surveysValues = false,
    .options = {"--keep-going", "--limit", "--skip-damaged", "--json", "--jobs"},
    .names = de4reader::NameStyle::AsIs,
    .oneOutput = true,
    .blockPerForm = false,
    .extension = nullptr,
    .needsOutput = false,
    .outputName = "OUT",
    .utf8Output = [](const Options &options) -> const char * {
      return options.json ? "JSON" : nullptr;
    },
    .handOff = false,
    .reportsColumnNames = false,
    .outputTellsReading = false,
    .run = RunList,
};

}  // namespace de4cli
