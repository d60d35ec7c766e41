// The first module of a list that loads, on every platform.
#include "filter_module.h"
#include "reader_error.h"

namespace de4reader {

std::unique_ptr<FilterModule> FilterModule::LoadFirst(const std::vector<std::string> &candidates) {
  std::string why;
  for (const std::string &candidate : candidates) {
    try {
      return std::make_unique<FilterModule>(candidate);
    } catch (const Error &error) {
      // A candidate that fails with Error adds its reason and the search goes on; an exception of
      // another type ends it.
      why += std::string(why.empty() ? "" : "; ") + error.what();
    }
  }
  // An empty list also ends here, with nothing in why, hence the separate wording.
  throw Error(Cause::Failure, "no filter module could be loaded (" +
                                  (why.empty() ? std::string("no place to look") : why) + ")" +
                                  Mention(Words().Name(Option::Filter), "; give one with "));
}

}  // namespace de4reader
