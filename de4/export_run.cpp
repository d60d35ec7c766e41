/*
 * Takes one form from its path to an output that is written and put in place, and says on stderr
 * what was chosen on the way. ExportDocument drives it: options become a pipeline, the survey is
 * made and reported, and then the Destination is opened, the records are read into the writer and
 * the file is completed or held. The order matters, since the pipeline keeps pointers to the
 * reporters and the writer works on the Destination's sink. Forms that run at once share the run's
 * date orders, and may share one Destination that takes a block from each. The Report functions at
 * the end explain table and column names that differ from what was asked for.
 */
#include "export_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include "cli_error.h"
#include "form_choices.h"
#include "form_encodings.h"
#include "messages.h"
#include "platform.h"
#include "reader/name_style.h"
#include "reader/printable_text.h"
#include "reader/system_files.h"
#include "reader/text_decoder.h"
#include "reader/unique_names.h"
#include "reader/utf8_paths.h"

namespace de4cli {

// A path given by the user is the only one tried; the search below is for when none was given. The
// candidates are gathered first and handed over in order, so the directory beside the program
// comes before the install directories.
std::unique_ptr<de4reader::FilterModule> LoadFilter(const Options &options, const char *argv0) {
  if (options.filterPath) return std::make_unique<de4reader::FilterModule>(*options.filterPath);
  std::vector<std::string> candidates;
  auto add = [&candidates](const std::string &directory) {
    // Paths are UTF-8 (on Windows too, where a plain string would be taken
    // in the code page).
    std::string path = de4reader::Utf8FromPath(
        (de4reader::PathFromUtf8(directory) / de4reader::kModuleFileName).lexically_normal());
    // The same directory can come up twice, as when the program already sits in an install
    // directory. Because the paths are normalised as text, "/opt/x/../lib" and "/opt/lib" count as
    // one; symbolic links are not resolved, so two links to one place stay two candidates.
    if (std::find(candidates.begin(), candidates.end(), path) == candidates.end())
      candidates.push_back(path);
  };
  // Beside de4 (the build tree), then where the platform installs it.
  std::string here = de4reader::ExecutableDirectory(argv0);
  // Without a known program directory the install directories are still searched, and are asked
  // for with the empty string.
  if (!here.empty()) add(here);
  for (const std::string &directory : InstallLibraryDirectories(here)) add(directory);
  return de4reader::FilterModule::LoadFirst(candidates);
}

Destination::Destination(const std::optional<std::string> &path, de4writers::LinkAtName links) {
  // "-" counts as no path at all. From here on an empty file_ is what marks standard output, and
  // the other methods test that rather than the path.
  const bool toFile = path && *path != "-";
  if (toFile) file_.emplace(*path, links);
  // The sink writes to the descriptor of file_, so file_ has to be set first. The members are
  // declared in the same order, which has the sink destroyed before the file it writes to.
  out_.emplace(toFile ? file_->fd() : STDOUT_FILENO, toFile ? *path : "standard output");
}

// Standard output is not checked, as there is no target file to compare with the input.
void Destination::RefuseToOverwrite(const std::string &input) const {
  if (file_) de4writers::RefuseToOverwrite(file_->target(), file_->path(), input);
}

void Destination::Complete() {
  out_->Flush();
  Commit();
}

void Destination::Prepare() {
  // The flush must come before the reset, while there is still a sink to flush. After Prepare the
  // Destination can be synced and committed, but out(), StartBlock and Complete need the sink and
  // must not be called again.
  out_->Flush();
  out_.reset();
}

void Destination::Sync() {
  if (file_) file_->Sync();
}

void Destination::Commit() {
  if (!file_) return;
  // The file is put in place before anything is said, so a commit that throws leaves no message
  // claiming that the link was replaced.
  file_->Commit();
  const de4writers::TargetFile &target = file_->target();
  if (target.kind != de4writers::TargetFile::Kind::Link) return;
  // Windows does not tell where a link points.
  if (target.linkedTo.empty())
    SayFormatted(
        "de4: %s was a symbolic link: the link is replaced by the file written, and what it "
        "pointed to is left as it was\n",
        file_->path().c_str());
  else
    SayFormatted(
        "de4: %s was a symbolic link to %s: the link is replaced by the file written, "
        "and %s is left as it was\n",
        file_->path().c_str(), target.linkedTo.c_str(), target.linkedTo.c_str());
}

// Progress is one line for one read: forms that run at once hold their
// messages, and the run shows how many forms are done instead.
Reporters::Reporters(const Options &options)
    : read(!options.quiet && StderrIsTerminal() && CurrentBlock() == nullptr),
      quiet(options.quiet),
      readingsSaid(options.command == nullptr || options.command->writesValues) {}

de4reader::RunDateOrders &TheRunDateOrders() {
  // The static is built on the first call, which the language guards against threads arriving
  // together, and every later call returns that same object.
  static de4reader::RunDateOrders orders;
  return orders;
}

de4reader::ExportOptions ExportOptionsFor(const Options &options, Reporters &reporters,
                                          const std::atomic<bool> *cancel) {
  // The options are copied, but the observers and `cancel` go in as pointers. The reporters and
  // the flag must therefore outlive both the options and the pipeline made of them.
  // `options.command` must be set here, while Reporters also accepts a null one.
  de4reader::ExportOptions exportOptions = options.pipeline;
  exportOptions.readObserver = &reporters.read;
  exportOptions.misfitObserver = &reporters.misfits;
  exportOptions.cancel = cancel;
  exportOptions.handOff = options.command->handOff;
  exportOptions.runDateOrders = &TheRunDateOrders();
  // Forms read at once leave the cores to one another.
  SurveyInParts(exportOptions, CurrentBlock() != nullptr ? std::thread::hardware_concurrency() : 1);
  return exportOptions;
}

void SurveyAndReport(de4reader::ExportPipeline &pipeline, const Reporters &reporters,
                     const de4reader::EncodingChoice &encoding) {
  FormChoices choices{.encoding = &encoding};
  // The readings are asked for before the test below, so this step is the same whether or not the
  // command has them said; the test decides only what goes into the line.
  const std::vector<de4reader::ColumnReading> &readings = pipeline.readings();
  if (reporters.readingsSaid) {
    choices.fields = &pipeline.columnFields();
    choices.readings = &readings;
  }
  ReportFormChoices(pipeline.info().path, choices, reporters.quiet);
}

de4reader::ExportOutcome ReadShowingProgress(de4reader::ExportPipeline &pipeline,
                                             Reporters &reporters, de4reader::RecordSink &writer,
                                             de4reader::Target target) {
  reporters.read.Start(pipeline.info());
  de4reader::ExportOutcome outcome = pipeline.Read(writer, target);
  reporters.read.Finish();
  return outcome;
}

int ReportExport(const de4reader::DocumentInfo &info, const de4reader::ExportOutcome &outcome,
                 bool quiet) {
  // Both reports are made before the codes are compared, so a bad reading does not hide the
  // misfits. The larger code wins: 0 from the reading and 2 from the misfits give 2.
  const int exitCode = ReportReading(info, outcome.read, quiet);
  return std::max(exitCode, ReportMisfits(info, outcome.misfits));
}

// Exports the first of `options.inputs` and no other, so a run over several forms has to call this
// with options narrowed to one form each time. The result is the largest exit code of the reading,
// the misfits and the missing data file.
int ExportDocument(const Options &options, RunContext &context, de4reader::Target target,
                   const WriterMaker &makeWriter) {
  de4reader::SystemFiles files;
  de4reader::TextDecoder decoder(context.encodings.DecoderFor(options.inputs.front()));
  Reporters reporters(options);
  // The columns are checked, and the dates surveyed, before an output file
  // is begun.
  de4reader::ExportOptions exportOptions = ExportOptionsFor(options, reporters, context.cancel);
  // The survey made when the forms were first read, or null when there is none for this path. It
  // has to be set before the options are moved into the pipeline.
  exportOptions.survey = context.encodings.SurveyFor(options.inputs.front());
  de4reader::ExportPipeline pipeline(context.filter, files, options.inputs.front(), decoder,
                                     std::move(exportOptions));
  ReportDataFile(pipeline.info(), options);
  ReportPositionLimit(pipeline.info());
  SurveyAndReport(pipeline, reporters, context.encodings.ChoiceFor(options.inputs.front()));
  if (options.command->reportsColumnNames) ReportColumnNames(pipeline, de4reader::kUnlimitedName);
  std::unique_ptr<Destination> destination;
  // Without a shared output the form owns its Destination and finishes it below. With one, it adds
  // a block and leaves flushing and committing to whoever owns the shared output.
  if (context.shared == nullptr)
    destination = std::make_unique<Destination>(options.output,
                                                context.ownOutputName
                                                    ? de4writers::LinkAtName::kReplaced
                                                    : de4writers::LinkAtName::kFollowed);
  const Destination &output = destination ? *destination : *context.shared;
  // Both files the form is read from are checked, the form itself and its data file, before the
  // writer is made and can put out a byte.
  output.RefuseToOverwrite(options.inputs.front());
  output.RefuseToOverwrite(pipeline.info().dataFile);
  // StartBlock counts the block and writes the separator at once, so it is called as late as this:
  // a form that fails in its survey or in the checks above leaves no stray separator in the shared
  // output.
  std::unique_ptr<de4reader::RecordSink> writer = makeWriter(destination
                                                                 ? destination->out()
                                                                 : context.shared->StartBlock());
  const de4reader::ExportOutcome outcome = ReadShowingProgress(pipeline, reporters, *writer,
                                                               target);
  // The writer was given a reference to the sink, and Prepare destroys that sink. It has to go
  // first, which also puts whatever it writes while being destroyed ahead of the last flush.
  writer.reset();
  // What was delivered is written, also when reading stopped early.
  if (destination && context.held != nullptr) {
    // A form called off is not put in place: nothing is synced for it.
    if (context.cancel == nullptr || !context.cancel->load()) {
      // The buffer is written out on this thread, so that the sync started below finds all of the
      // form's bytes already handed to the file.
      destination->Prepare();
      HeldFile &held = *context.held;
      held.destination = std::move(destination);
      try {
        // The task gets a bare pointer, and the HeldFile keeps the Destination alive for it. A
        // failed sync is stored in the future and thrown by its get(). If the HeldFile is dropped
        // instead, the future is destroyed before the Destination, and a future from std::async
        // waits there for its task.
        held.synced = std::async(std::launch::async,
                                 [file = held.destination.get()] { file->Sync(); });
      } catch (const std::system_error &) {
        held.destination->Sync();  // no thread to be had: here, then
      }
      // Marks how long the form's held messages are at this point; the closing lines that
      // ReportExport adds below come after the mark.
      held.saidBefore = CurrentBlock() != nullptr ? CurrentBlock()->Length() : 0;
    }
  } else if (destination) {
    destination->Complete();
  }
  return std::max(ReportExport(pipeline.info(), outcome,
                               options.quiet || options.command->outputTellsReading),
                  ReportMissingDataFile(pipeline.info(), true, options.quiet));
}

void ReportDataFile(const de4reader::DocumentInfo &info, const Options &options) {
  if (options.quiet || options.pipeline.dataFile || info.dataFileAskedFor.empty()) return;
  NoteDataFileFoundByCase(info);
}

// The first three lists run side by side: entry i of each belongs to the same document. `tables`
// holds the names in use, `wanted` those asked for.
void ReportTableNames(const std::vector<std::string> &inputs,
                      const std::vector<std::string> &wanted,
                      const std::vector<std::string> &tables, std::size_t maxBytes,
                      de4reader::NameStyle style) {
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::string stem = de4reader::Utf8FromPath(de4reader::PathFromUtf8(inputs[i]).stem());
    // Mending changes only a stem that is not valid UTF-8, so the two differ just then. The wanted
    // name must equal the mended stem, which leaves out a table named in some other way.
    if (wanted[i] != stem && wanted[i] == de4reader::MendUtf8(stem))
      SayFormatted(
          "de4: %s: the file name is not UTF-8, so each byte of it that is not "
          "became U+FFFD in the table name %s (--table NAME names the table)\n",
          inputs[i].c_str(), tables[i].c_str());
    if (tables[i] == wanted[i]) {
      if (de4reader::EndsAfterReservedWord(tables[i], style))
        SayFormatted("de4: %s: written to the table %s: %s is a word SQL keeps for itself\n",
                     inputs[i].c_str(), tables[i].c_str(), stem.c_str());
      continue;
    }
    SayFormatted("de4: %s: written to the table %s: %s\n", inputs[i].c_str(), tables[i].c_str(),
                 de4reader::RenamingReason(wanted[i], maxBytes, "file").c_str());
  }
}

void ReportColumnNames(const de4reader::ExportPipeline &pipeline, std::size_t maxBytes) {
  // `chosen` holds indexes into these fields, in the order of the columns. With the choice {4, 0},
  // column 0 is fields[4] and is reported as field 5, since messages count from 1.
  const std::vector<de4reader::Field> &fields = pipeline.info().fields;
  std::vector<std::size_t> chosen;
  if (pipeline.columns()) {
    chosen = *pipeline.columns();
  } else {
    for (std::size_t i = 0; i < fields.size(); ++i) chosen.push_back(i);
  }
  std::vector<std::string> names;
  for (std::size_t index : chosen)
    names.push_back(de4reader::StyledFieldName(fields[index], pipeline.options().names));
  const std::vector<std::string> columns = de4reader::UniqueNames(names, maxBytes);
  const de4reader::NameStyle style = pipeline.options().names;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // The column is compared with the styled name, not with this stored one, so a change made by
    // the style alone is not reported as a renaming. The stored name serves the messages.
    const std::string &stored = fields[chosen[i]].name;
    if (columns[i] == names[i]) {
      if (de4reader::EndsAfterReservedWord(columns[i], style))
        SayFormatted(
            "de4: %s: field %zu written as the column %s: %s is a word SQL keeps for "
            "itself\n",
            pipeline.info().path.c_str(), chosen[i] + 1, columns[i].c_str(),
            de4reader::Printable(stored).c_str());
      continue;
    }
    // Only snake case leaves nothing of a name ("??").
    const std::string reason = names[i].empty() && !stored.empty()
                                   ? "the name " + stored +
                                         " keeps no letter or digit in snake case"
                                   : de4reader::RenamingReason(names[i], maxBytes, "field");
    SayFormatted("de4: %s: field %zu written as the column %s: %s\n", pipeline.info().path.c_str(),
                 chosen[i] + 1, columns[i].c_str(), reason.c_str());
  }
}

}  // namespace de4cli
