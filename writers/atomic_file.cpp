// What the output files of every platform refuse, in the same words.
#include "atomic_file.h"

#include "reader/reader_error.h"

namespace de4writers {

namespace {

[[noreturn]] void FailSaying(const std::string &message, const std::string &path) {
  throw de4reader::Error(de4reader::Cause::Failure, message, path);
}

}  // namespace

// Windows has no sockets among its files.
void RefuseUnwritable(const TargetFile &target, const std::string &given) {
  if (target.kind == TargetFile::Kind::Socket)
    FailSaying("cannot write to " + given + ": it is a socket", given);
  if (target.kind == TargetFile::Kind::Directory)
    FailSaying("cannot write to " + given + ": it is a directory", given);
}

void RefuseToOverwrite(const TargetFile &target, const std::string &given,
                       const std::string &input) {
  if (IsTargetFile(target, input)) FailOverwriting(given, input);
}

void FailOverwriting(const std::string &given, const std::string &input) {
  FailSaying("cannot write to " + given + ": it is " + input +
                 ", which de4 reads (write the output elsewhere)",
             given);
}

}  // namespace de4writers
