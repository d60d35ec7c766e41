// The forms a command line names: each PATH is a definition file, or a
// directory that stands for the *.DBS in it (in any case), in the order of
// their names compared without regard to case; with -r the directories
// below follow, each after the forms above it.
#ifndef DE4_CLI_FORMS_H
#define DE4_CLI_FORMS_H

#include <string>
#include <vector>

namespace de4cli {

struct Form {
  std::string path;  // the definition file
  // The directory it lies in below the directory given ("" for one given
  // as a file, or at the top), which --output-dir mirrors.
  std::string below;
};

// Throws CliError (failure) for a directory that cannot be listed or that
// holds no form.  A PATH that is no directory is taken as it is: opening it
// tells what is wrong with it.
std::vector<Form> FindForms(const std::vector<std::string> &paths, bool recursive);

std::vector<std::string> PathsOf(const std::vector<Form> &forms);

}  // namespace de4cli

#endif
