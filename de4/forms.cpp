/*
 * Turns the paths of a command line into the list of forms a run works through. FindForms takes a
 * path that is no directory as it stands and has AddFormsOf expand a directory, depth first, into
 * its definition files. A directory that cannot be listed becomes an entry with its reason in
 * `unlisted`. NoteUnlisted copies these reasons into the options and RefuseUnlisted throws them at
 * the entry's turn, so NoteUnlisted has to run first.
 */
#include "forms.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli_error.h"
#include "platform.h"
#include "reader/unique_names.h"
#include "reader/utf8_paths.h"

namespace de4cli {

namespace fs = std::filesystem;
using de4reader::PathFromUtf8;
using de4reader::Utf8FromPath;

namespace {

// Directory iteration gives names in no set order. Names that fold alike are ordered by their
// exact spelling, so the list comes out the same from run to run.
bool ByFoldedName(const fs::path &a, const fs::path &b) {
  const std::string fa = de4reader::FoldedName(Utf8FromPath(a.filename()));
  const std::string fb = de4reader::FoldedName(Utf8FromPath(b.filename()));
  return fa != fb ? fa < fb : Utf8FromPath(a.filename()) < Utf8FromPath(b.filename());
}

// A file named just `.dbs` does not match: std::filesystem gives it an empty extension.
bool IsDefinitionName(const fs::path &path) {
  return de4reader::FoldedName(Utf8FromPath(path.extension())) == ".dbs";
}

// `name` inside `directory`, which is as the command line gave it: joined
// with the separator it uses (platform.h).
std::string Inside(const std::string &directory, const std::string &name) {
  return directory + SeparatorAfter(directory) + name;
}

void AddFormsOf(const std::string &directory, const std::string &below, bool recursive,
                std::vector<Form> &forms) {
  std::vector<fs::path> files;
  std::vector<fs::path> directories;
  std::error_code error;
  fs::directory_iterator it(PathFromUtf8(directory), error);
  // A failed increment sets `error` and ends the loop, as a failed opening does before it.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::directory_entry &entry = *it;
    std::error_code ignored;
    // Links to directories are not followed: a link back up would never end.
    if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
      directories.push_back(entry.path());
    } else if (IsDefinitionName(entry.path()) && !entry.is_directory(ignored)) {
      files.push_back(entry.path());
    }
  }
  if (error) {
    // What was listed before the failure is not all there is: the
    // directory is passed over whole.
    forms.push_back({directory, below,
                     "cannot list the directory " + directory + ": " + error.message()});
    return;
  }
  std::sort(files.begin(), files.end(), ByFoldedName);
  for (const fs::path &file : files)
    forms.push_back({Inside(directory, Utf8FromPath(file.filename())), below, ""});
  if (!recursive) return;
  std::sort(directories.begin(), directories.end(), ByFoldedName);
  for (const fs::path &sub : directories) {
    const std::string name = Utf8FromPath(sub.filename());
    // Below `in`, the directory A gets `A` and B inside it `A/B`; the directory given is not part
    // of it.
    AddFormsOf(Inside(directory, name), below.empty() ? name : below + "/" + name, recursive,
               forms);
  }
}

}  // namespace

std::vector<Form> FindForms(const std::vector<std::string> &paths, bool recursive) {
  std::vector<Form> forms;
  for (const std::string &path : paths) {
    std::error_code ignored;
    // A path that does not exist lands here too and is kept as a form.
    if (!fs::is_directory(PathFromUtf8(path), ignored)) {
      forms.push_back({path, "", ""});
      continue;
    }
    const std::size_t before = forms.size();
    AddFormsOf(path, "", recursive, forms);
    // The entry of an unlisted directory counts as well, so this throws only when the listing
    // worked and found nothing.
    if (forms.size() == before)
      throw CliError(kExitFailure, path + ": no definition file (*.DBS) in this directory" +
                                       std::string(recursive ? " or below it" : "") +
                                       (recursive ? "" : " (-r looks in the ones below)"));
  }
  return forms;
}

std::vector<std::string> PathsOf(const std::vector<Form> &forms) {
  std::vector<std::string> paths;
  for (const Form &form : forms) paths.push_back(form.path);
  return paths;
}

// A path given twice keeps its first reason, since emplace replaces nothing.
void NoteUnlisted(const std::vector<Form> &forms, Options &options) {
  for (const Form &form : forms)
    if (!form.unlisted.empty()) options.unlisted.emplace(form.path, form.unlisted);
}

// Thrown as a type of its own, which FormFailures::Attempt catches ahead of CliError to count
// directories apart.
void RefuseUnlisted(const Options &options, const std::string &path) {
  if (auto it = options.unlisted.find(path); it != options.unlisted.end())
    throw UnlistedDirectory(kExitFailure, it->second);
}

}  // namespace de4cli
