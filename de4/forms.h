// The forms a command line names: each PATH is a definition file, or a
// directory that stands for the *.DBS in it (in any case), in the order of
// their names compared without regard to case; with -r the directories
// below follow, each after the forms above it.  A directory that cannot be
// listed stands where its forms would, as one more form that cannot be
// read: the run stops there, or passes it over with --keep-going.
#ifndef DE4_CLI_FORMS_H
#define DE4_CLI_FORMS_H

#include <string>
#include <vector>

#include "cli_error.h"
#include "options.h"

namespace de4cli {

struct Form {
  std::string path;  // the definition file
  // The directory it lies in below the directory given ("" for one given
  // as a file, or at the top), which --output-dir mirrors.
  std::string below;
  // Not empty for a directory that could not be listed: the message.
  std::string unlisted;
};

// Throws CliError (failure) for a directory that holds no form.  A PATH
// that is no directory is taken as it is: opening it tells what is wrong
// with it.
std::vector<Form> FindForms(const std::vector<std::string> &paths, bool recursive);

// The paths of `forms`, the directories that could not be listed among
// them; those go to `options` (Options::unlisted), for RefuseUnlisted.
std::vector<std::string> PathsOf(const std::vector<Form> &forms);
void NoteUnlisted(const std::vector<Form> &forms, Options &options);

// Throws UnlistedDirectory when `path`, one of the inputs of `options`, is
// a directory that could not be listed: where the run opens a form, it
// asks this first.
class UnlistedDirectory : public CliError {
 public:
  using CliError::CliError;
};
void RefuseUnlisted(const Options &options, const std::string &path);

}  // namespace de4cli

#endif
