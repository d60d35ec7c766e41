// The files a run reads, for the rule that no output of the run replaces
// one of them: every output is checked against every input of the run, not
// only against the form that writes it, and before anything is written.
#ifndef DE4_CLI_RUN_INPUTS_H
#define DE4_CLI_RUN_INPUTS_H

#include <map>
#include <string>
#include <vector>

#include "command.h"
#include "options.h"
#include "writers/atomic_file.h"

namespace de4cli {

class RunInputs {
 public:
  // The definition files `paths` and the data file the filter finds for
  // each (the one --data names, when given).  A form that cannot be opened
  // counts with its definition file alone: its own turn says what is wrong
  // with it.
  RunInputs(const std::vector<std::string> &paths, const Options &options,
            const RunContext &context);

  // The input, as it was given, that writing `target` would replace: the
  // same file by whatever path, or the very link an input was given as.
  // Null when there is none.
  const std::string *Replaced(const de4writers::TargetFile &target) const;

 private:
  void Add(const std::string &path);

  // Each input by the file it is, with its links followed and without.
  std::map<de4writers::FileIdentity, std::string> files_;
};

// Refuses (de4reader::Error, Failure) the one output -o names when it
// would replace an input of any of the forms `options.inputs`, before
// anything is written: every form writes into it, so passing one over
// would not keep that form's file.
void RefuseOutputOntoInputs(const Options &options, const RunContext &context);

}  // namespace de4cli

#endif
