// Why a document could not be read.  Front ends map the cause to their own
// way of failing (de4: an exit code; a binding: an exception class).
#ifndef DE4_READER_READER_ERROR_H
#define DE4_READER_READER_ERROR_H

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "option_words.h"

namespace de4reader {

enum class Cause {
  Failure,            // a file, the module or the filter could not be used
  Usage,              // a request the reader cannot follow (bad option value)
  NotDataEase,        // VwStreamOpen -3
  DamagedDefinition,  // VwStreamOpen -2
  NoDataFile,         // VwStreamOpen -5
};

class Error : public std::runtime_error {
 public:
  Error(Cause cause, const std::string &message, std::string path = {},
        std::vector<std::string> tried = {}, int systemError = 0)
      : std::runtime_error(message),
        cause_(cause),
        path_(std::move(path)),
        tried_(std::move(tried)),
        systemError_(systemError) {}
  Cause cause() const { return cause_; }
  // The file the error is about, when there is one.
  const std::string &path() const { return path_; }
  // NoDataFile: the names under which the data file was looked for.
  const std::vector<std::string> &tried() const { return tried_; }
  // The errno behind a file that could not be opened; 0 when none.
  int systemError() const { return systemError_; }

  // A Usage error about the value of one option: which option, and what
  // of its value was wrong (the entry of a column list, the field of a
  // type), in the library's own terms.  The message names the option in
  // the host's words (option_words.h).
  Error &About(Option option, std::string value) {
    option_ = option;
    value_ = std::move(value);
    return *this;
  }
  const std::optional<Option> &option() const { return option_; }
  const std::string &value() const { return value_; }

 private:
  Cause cause_;
  std::string path_;
  std::vector<std::string> tried_;
  int systemError_;
  std::optional<Option> option_;
  std::string value_;
};

}  // namespace de4reader

#endif
