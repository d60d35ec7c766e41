/*
 * Names the number forms and lists those that fit a column's width.
 */
#include "reader/stored_numbers.h"

namespace de4reader {

const char *NumberEncodingName(NumberEncoding encoding) {
  const char *name = de4reader::NameIn(kNumberEncodingNames, encoding);
  return name != nullptr ? name : "?";
}

EncodingsOfWidth EncodingsFor(std::size_t width) {
  if (width == 8)
    return {{NumberEncoding::IeeeDouble, NumberEncoding::MbfDouble, NumberEncoding::Int64}, 3};
  // The third slot stays zero, which equals IeeeDouble: read only `count` entries.
  if (width == 4) return {{NumberEncoding::IeeeSingle, NumberEncoding::MbfSingle}, 2};
  return {{}, 0};
}

}  // namespace de4reader
