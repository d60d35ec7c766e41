#include "open_errors.h"

#include <string_view>
#include <utility>
#include <vector>

#include "filter_entries.h"
#include "reader_error.h"
#include "unique_names.h"

namespace de4reader {

namespace {

// True for a name whose extension is dbm in any case.
bool IsDataFileName(const std::string &path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return FoldedName(std::string_view(path).substr(dot + 1)) == "dbm";
}

// `path` with its extension replaced by `extension`.
std::string WithExtension(const std::string &path, const std::string &extension) {
  return path.substr(0, path.find_last_of('.') + 1) + extension;
}

}  // namespace

std::string NamesInOtherCase(FileProvider &files, const std::string &path) {
  std::string unlisted;
  const std::vector<std::string> like = files.NamesLike(path, unlisted);
  if (like.empty())
    return unlisted.empty() ? std::string() : "; not looked for in other cases: " + unlisted;
  std::string names;
  for (std::size_t i = 0; i < like.size(); ++i) names += (i > 0 ? ", " : "") + like[i];
  return "; " + names + (like.size() == 1 ? " differs" : " differ") + " from it only in case";
}

void RefuseDataFileAsDefinition(const std::string &path, FileProvider &files) {
  if (!IsDataFileName(path)) return;
  // Its data file would be itself: the filter always asks for NAME.dbm.
  std::string unlisted;
  std::vector<std::string> definitions = files.NamesLike(WithExtension(path, "DBS"), unlisted);
  throw Error(Cause::NotDataEase,
              path +
                  ": looks like a data file (its name ends in .dbm), not a definition "
                  "file: " +
                  (definitions.empty() ? "no NAME.DBS lies beside it"
                                       : "give its definition file " + definitions.front()),
              path);
}

std::string FilterResultText(int16_t opened) {
  return " (the filter's result " + std::to_string(opened) + ")";
}

void ThrowOpenFailure(int16_t opened, const std::string &path, HostFiles &host,
                      const std::optional<std::string> &dataFile) {
  switch (opened) {
    case DE4_OPEN_NOT_READABLE:
      throw Error(Cause::NotDataEase,
                  path +
                      ": not a DataEase 4.x definition file, or it "
                      "cannot be read" +
                      FilterResultText(opened),
                  path);
    case DE4_OPEN_BAD_DEFINITION:
      throw Error(Cause::DamagedDefinition,
                  path +
                      ": damaged DataEase 4.x definition file, or "
                      "not one at all" +
                      FilterResultText(opened),
                  path);
    case DE4_OPEN_NO_DATA_FILE: {
      std::vector<std::string> tried = host.TriedNames();
      // A data file that is there but could not be opened (no descriptor
      // left, no permission, a FIFO, a loop of links) is not a missing one.
      if (HostFiles::OpenRefusal refusal = host.Refusal(); !refusal.path.empty())
        throw Error(Cause::Failure,
                    path + ": cannot open the data file " + refusal.path + ": " + refusal.why,
                    refusal.path, std::move(tried), refusal.error);
      std::string message = path + ": data file not found";
      if (const std::vector<std::string> &like = host.AmbiguousNames(); !like.empty()) {
        message += "; several files match " + tried.front() + " but for case: ";
        for (std::size_t i = 0; i < like.size(); ++i) message += (i > 0 ? ", " : "") + like[i];
        message += " (rename all but one, or name one outright" +
                   Mention(Words().Setting(Option::DataFile), " with ") + ")";
      } else if (dataFile) {
        message += "; the data file named cannot be opened: " + *dataFile +
                   NamesInOtherCase(host.provider(), *dataFile);
      } else if (!tried.empty()) {
        message += "; tried ";
        for (std::size_t i = 0; i < tried.size(); ++i) message += (i > 0 ? ", " : "") + tried[i];
        // Found in no other case only as far as the directory could be
        // looked into (one that can be searched but not read).
        if (!host.UnlistedDirectory().empty())
          message += "; not looked for in other cases: " + host.UnlistedDirectory();
      } else {
        message +=
            "; the name has no extension to replace with .dbm, or it "
            "is longer than 1023 characters";
      }
      // The filter's own word for it last: the reason is what the user acts on.
      throw Error(Cause::NoDataFile, message + FilterResultText(opened), path, std::move(tried));
    }
    default:
      throw Error(Cause::Failure,
                  path + ": the filter's open gave the unknown result " + std::to_string(opened),
                  path);
  }
}

}  // namespace de4reader
