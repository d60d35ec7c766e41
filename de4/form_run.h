// One command over many forms: which forms a command line names, where
// the output of each goes, and what happens when one cannot be read.
//
// Without --keep-going the run stops at the first form that cannot be
// read, and what was written before stays written.  With it the form is
// named on stderr with its reason and passed over.  Either way a form
// whose records were only partly read (exit 6) never stops the run, and the
// run's exit code is that of the first form that could not be read, else
// 6 when any was partly read.
#ifndef DE4_CLI_FORM_RUN_H
#define DE4_CLI_FORM_RUN_H

#include <cstddef>
#include <functional>
#include <string>

#include "command.h"
#include "options.h"

namespace de4cli {

class FormFailures {
 public:
  // `keepGoing`: pass over forms that cannot be read instead of stopping.
  explicit FormFailures(bool keepGoing) : keepGoing_(keepGoing) {}

  // Runs `step` for the form at `path`; it returns the form's exit code (0
  // or 6, or the failure of a form written all the same).  A failure is
  // rethrown, or with keepGoing said on stderr and counted; false then.
  bool Run(const std::string &path, const std::function<int()> &step);
  // As Run, for a step that is only part of the form's work: the caller
  // tells Finished itself.
  bool Attempt(const std::string &path, const std::function<void()> &step);
  // A form that was read, with its exit code (0 or 6; another counts as a
  // failure, but the form as written).
  void Finished(int exitCode);
  // A form that could not be read, with its exit code.
  void Failed(int exitCode);

  std::size_t written() const { return written_; }
  std::size_t passedOver() const { return passedOver_; }
  int exitCode() const;
  // The closing line, with --keep-going: how many forms were written and
  // passed over.  Always when some were passed over, else unless `quiet`.
  void Close(bool quiet) const;

 private:
  bool keepGoing_;
  std::size_t written_ = 0;
  std::size_t passedOver_ = 0;
  std::size_t unlistedDirectories_ = 0;  // of passedOver_
  int firstFailure_ = 0;
  bool incomplete_ = false;
};

// Runs the command of `options` over every form its paths name.
int RunCommand(const Options &options, RunContext &context);

}  // namespace de4cli

#endif
