#include "form_run.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli_error.h"
#include "export_run.h"
#include "form_encodings.h"
#include "form_jobs.h"
#include "forms.h"
#include "messages.h"
#include "platform.h"
#include "reader/unique_names.h"
#include "reader/utf8_paths.h"
#include "run_inputs.h"

namespace de4cli {

namespace fs = std::filesystem;
using de4reader::PathFromUtf8;
using de4reader::Utf8FromPath;

// Attempt has already counted a step that threw, so a form is added to one of the two totals, not
// both.
bool FormFailures::Run(const std::string &path, const std::function<int()> &step) {
  int code = kExitOk;
  if (!Attempt(path, [&] { code = step(); })) return false;
  Finished(code);
  return true;
}

bool FormFailures::Attempt(const std::string &path, const std::function<void()> &step) {
  std::string message;
  int code = kExitFailure;
  try {
    step();
    return true;
  } catch (const UnlistedDirectory &error) {
    if (!keepGoing_) throw;
    message = error.what();
    ++unlistedDirectories_;
  } catch (const CliError &error) {
    if (!keepGoing_) throw;
    message = error.what();
    code = error.exitCode();
  } catch (const de4reader::Error &error) {
    if (!keepGoing_) throw;
    message = error.what();
    code = ExitCodeOf(error.cause());
  } catch (const std::exception &error) {
    if (!keepGoing_) throw;
    message = path + ": " + error.what();
  }
  std::fflush(stdout);
  Say("de4: passed over: " + message + "\n");
  Failed(code);
  return false;
}

void FormFailures::Finished(int exitCode) {
  ++written_;
  if (exitCode == kExitIncomplete) incomplete_ = true;
  // Written whole, and a failure all the same (info without its data
  // file).
  if (exitCode != kExitOk && exitCode != kExitIncomplete && firstFailure_ == kExitOk)
    firstFailure_ = exitCode;
}

void FormFailures::Failed(int exitCode) {
  ++passedOver_;
  if (firstFailure_ == kExitOk) firstFailure_ = exitCode;
}

// A failure outranks an incomplete read, whichever came first: one form incomplete and a later one
// passed over gives the failure's code.
int FormFailures::exitCode() const {
  if (firstFailure_ != kExitOk) return firstFailure_;
  return incomplete_ ? kExitIncomplete : kExitOk;
}

void FormFailures::Close(bool quiet) const {
  if (quiet && passedOver_ == 0) return;
  std::string line = "de4: " + std::to_string(written_) + " form" + (written_ == 1 ? "" : "s") +
                     " written, " + std::to_string(passedOver_) + " passed over";
  std::string notes;
  if (unlistedDirectories_ > 0)
    notes = unlistedDirectories_ == passedOver_
                ? (passedOver_ == 1 ? "a directory" : "directories") +
                      std::string(" that could not be listed")
                : std::to_string(unlistedDirectories_) + " of them " +
                      (unlistedDirectories_ == 1 ? "a directory" : "directories") +
                      " that could not be listed";
  // A failure in a form written whole (info without its data file) is
  // the run's exit code as well.
  if (firstFailure_ != kExitOk)
    notes += (notes.empty() ? "" : "; ") + std::string("exit ") + std::to_string(firstFailure_) +
             ": the first failure's";
  Say(line + (notes.empty() ? "" : " (" + notes + ")") + "\n");
}

namespace {

// What keeps each form's output below --output-dir from being written,
// looked at before any is (null for none): a directory on its way there
// that is a link, since de4 makes the directories below --output-dir
// itself and follows no link among them; its name being a directory, one
// that is there or one that another form's output goes into; or an input of
// the run at its name.  Whatever else is wrong with it, its own turn tells.
std::vector<std::exception_ptr> RefusedOutputs(
    const Options &options, const std::vector<Form> &forms, const std::vector<fs::path> &outputs,
    const std::vector<std::string> &names, const RunContext &context) {
  const fs::path top = PathFromUtf8(*options.outputDir);
  // The directories the outputs go into, by their folded names below the
  // top, each with the first form whose output goes there.
  std::map<std::string, std::size_t> folders;
  for (std::size_t j = 0; j < names.size(); ++j)
    for (std::size_t slash = names[j].find('/'); slash != std::string::npos;
         slash = names[j].find('/', slash + 1))
      folders.emplace(de4reader::FoldedName(names[j].substr(0, slash)), j);
  const std::string extension = options.command->extension(options);
  std::optional<RunInputs> inputs;
  std::vector<std::exception_ptr> refused(forms.size());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (!forms[i].unlisted.empty()) continue;  // writes nothing
    const std::string given = Utf8FromPath(outputs[i]);
    try {
      fs::path directory = top;
      for (const fs::path &part : PathFromUtf8(names[i]).parent_path()) {
        directory /= part;
        std::error_code ignored;
        if (fs::is_symlink(fs::symlink_status(directory, ignored)))
          throw CliError(kExitFailure, "cannot write into " + Utf8FromPath(directory) +
                                           ": it is a symbolic link, and de4 follows none below "
                                           "--output-dir (it makes the directories there itself)");
      }
      if (const auto folder = folders.find(de4reader::FoldedName(names[i] + extension));
          folder != folders.end())
        throw CliError(kExitFailure, "cannot write to " + given + ": the output of " +
                                         forms[folder->second].path +
                                         " goes into a directory of that name");
      de4writers::TargetFile target;
      try {
        target = de4writers::ExamineTarget(given, de4writers::LinkAtName::kReplaced);
      } catch (const de4reader::Error &) {
        continue;
      }
      de4writers::RefuseUnwritable(target, given);
      if (target.kind == de4writers::TargetFile::Kind::Missing) continue;
      if (!inputs) inputs.emplace(PathsOf(forms), options, context);
      if (const std::string *input = inputs->Replaced(target))
        de4writers::FailOverwriting(given, *input);
    } catch (...) {
      refused[i] = std::current_exception();
    }
  }
  return refused;
}

// Each form into a file of its own below --output-dir.
int RunIntoDirectory(const Options &options, const std::vector<Form> &forms, RunContext &context) {
  const CommandSpec &command = *options.command;
  const fs::path top = PathFromUtf8(*options.outputDir);
  const std::string extension = command.extension(options);
  // A directory that could not be listed writes nothing and takes no name.
  std::vector<std::size_t> writing;
  std::vector<std::string> wanted;
  for (std::size_t i = 0; i < forms.size(); ++i) {
    if (!forms[i].unlisted.empty()) continue;
    const std::string stem = Utf8FromPath(PathFromUtf8(forms[i].path).stem());
    writing.push_back(i);
    wanted.push_back((forms[i].below.empty() ? "" : forms[i].below + "/") + stem);
  }
  const std::vector<std::string> unique = de4reader::UniqueNames(wanted);
  std::vector<std::string> names(forms.size());
  std::vector<fs::path> outputs(forms.size());
  for (std::size_t k = 0; k < writing.size(); ++k) {
    const std::size_t i = writing[k];
    names[i] = unique[k];
    outputs[i] = top / PathFromUtf8(names[i] + extension);
    if (unique[k] != wanted[k])
      SayFormatted(
          "de4: %s: written to %s: %s\n", forms[i].path.c_str(), Utf8FromPath(outputs[i]).c_str(),
          de4reader::RenamingReason(wanted[k] + extension, de4reader::kUnlimitedName, "form")
              .c_str());
  }
  // Refused before anything is written; with --keep-going each such form
  // is passed over at its turn.
  const std::vector<std::exception_ptr> refused = RefusedOutputs(options, forms, outputs, names,
                                                                 context);
  if (!options.keepGoing)
    for (const std::exception_ptr &refusal : refused)
      if (refusal) std::rethrow_exception(refusal);

  // Each form's file is put in place once the forms before it are done,
  // in their order: what is written, and what stops the run, is the same
  // whatever the number of jobs.
  struct Done {
    HeldFile held;
    int exitCode = kExitOk;
    std::exception_ptr failure;
    std::vector<fs::path> made;  // the directories it made, the deepest first
  };
  std::vector<Done> done(forms.size());
  std::mutex making;
  FormFailures failures(options.keepGoing);
  FormJobs run;
  run.count = forms.size();
  run.jobs = JobsFor(options, forms.size());
  run.progress = !options.quiet && StderrIsTerminal();
  run.work = [&](std::size_t i, const std::atomic<bool> &cancel) {
    // However the form ends, the forms after it no longer wait for its
    // date orders.
    struct Settled {
      std::size_t form;
      ~Settled() { TheRunDateOrders().Settle(form, {}); }
    } settled{i};
    const bool atOnce = run.jobs > 1;
    RunContext own{context.filter,
                   context.encodings,
                   nullptr,
                   atOnce ? &done[i].held : nullptr,
                   atOnce ? &cancel : nullptr,
                   true};
    if (refused[i]) {
      done[i].failure = refused[i];
      return;
    }
    try {
      RefuseUnlisted(options, forms[i].path);
      const fs::path &output = outputs[i];
      // One form at a time makes directories: two that need the same one
      // never race, and each knows the ones it made.
      std::unique_lock<std::mutex> lock(making);
      std::error_code missing;
      for (fs::path p = output.parent_path();
           !p.empty() && p != p.parent_path() && !fs::exists(p, missing); p = p.parent_path())
        done[i].made.push_back(p);
      std::error_code error;
      fs::create_directories(output.parent_path(), error);
      if (error)
        throw CliError(kExitFailure, "cannot make the directory " +
                                         Utf8FromPath(output.parent_path()) + ": " +
                                         error.message());
      Options one = options;
      one.inputs = {forms[i].path};
      one.output = Utf8FromPath(output);
      one.outputDir.reset();
      one.pipeline.runForm = i;
      lock.unlock();
      done[i].exitCode = command.run(one, own);
    } catch (...) {
      done[i].failure = std::current_exception();
    }
  };
  run.takeUp = [&](std::size_t i, const std::string &said) {
    Done &form = done[i];
    form.made.clear();
    failures.Run(forms[i].path, [&] {
      const std::string_view messages = said;
      const std::size_t before = form.held.destination ? form.held.saidBefore : messages.size();
      PassOn(messages.substr(0, before));
      if (form.held.destination) {
        if (form.held.synced.valid()) form.held.synced.get();
        form.held.destination->Commit();
      }
      PassOn(messages.substr(before));
      if (form.failure) std::rethrow_exception(form.failure);
      return form.exitCode;
    });
    form = Done{};
  };
  try {
    RunFormJobs(run);
  } catch (...) {
    // The forms after the one that stopped the run leave nothing, as when
    // they are never begun: their files, then the directories only they
    // made, once empty.
    for (auto form = done.rbegin(); form != done.rend(); ++form) {
      if (form->held.synced.valid()) form->held.synced.wait();
      form->held.destination.reset();
      std::error_code ignored;
      for (const fs::path &directory : form->made) fs::remove(directory, ignored);
    }
    throw;
  }
  if (options.keepGoing) failures.Close(options.quiet);
  return failures.exitCode();
}

// One block per form into one output (CommandSpec::blockPerForm); with
// --json an array of them.
int RunIntoOneOutput(const Options &options, const std::vector<Form> &forms, RunContext &context) {
  const CommandSpec &command = *options.command;
  const bool array = options.json;
  RefuseOutputOntoInputs(options, context);
  Destination destination(options.output);
  destination.SeparateBlocksWith(array ? ",\n" : "\n");
  RunContext inner{context.filter, context.encodings, &destination};
  FormFailures failures(options.keepGoing);
  if (array) destination.out().Put("[\n");
  try {
    for (const Form &form : forms) {
      Options one = options;
      one.inputs = {form.path};
      failures.Run(form.path, [&] {
        RefuseUnlisted(one, form.path);
        return command.run(one, inner);
      });
    }
  } catch (...) {
    // What was written before the form that stopped the run stays written.
    if (!options.output) destination.Complete();
    throw;
  }
  if (array) destination.out().Put("]\n");
  destination.Complete();
  if (options.keepGoing) failures.Close(options.quiet);
  return failures.exitCode();
}

int RunForms(const Options &options, RunContext &context) {
  const CommandSpec &command = *options.command;
  const std::vector<Form> forms = FindForms(options.inputs, options.recursive);
  const std::string count = std::to_string(forms.size());
  if (forms.size() > 1 && options.pipeline.dataFile)
    Usage("--data names the data file of one form, but " + count + " forms are given");
  if (forms.size() > 1 && options.table)
    Usage("--table names the table of one form, but " + count +
          " forms are given: each table is named after its file");
  Options all = options;
  all.inputs = PathsOf(forms);
  NoteUnlisted(forms, all);
  if (command.oneOutput && !options.outputDir) {
    // Before the command opens its output: sqlite would take an empty
    // data file named as its database for an empty database.
    RefuseOutputOntoInputs(all, context);
    return command.run(all, context);
  }
  if (options.outputDir) return RunIntoDirectory(all, forms, context);
  if (forms.size() > 1 && !command.blockPerForm)
    Usage(std::string(command.name) + " with " + count +
          " forms needs --output-dir DIR (one file per form)");
  if (forms.size() > 1 || options.keepGoing) {
    if (forms.size() > 1) return RunIntoOneOutput(all, forms, context);
    FormFailures failures(true);
    failures.Run(forms.front().path, [&] {
      RefuseUnlisted(all, forms.front().path);
      return command.run(all, context);
    });
    failures.Close(options.quiet);
    return failures.exitCode();
  }
  RefuseUnlisted(all, forms.front().path);
  return command.run(all, context);
}

}  // namespace

int RunCommand(const Options &options, RunContext &context) {
  const int exitCode = RunForms(options, context);
  // Once, for the run that went to its end: a run stopped by a form says
  // its failure last.
  ReportDataFilesFoundByCase(options.quiet);
  return exitCode;
}

}  // namespace de4cli
