// Whether a text is well-formed UTF-8: no overlong forms, no surrogates,
// nothing past U+10FFFF.
#ifndef DE4_TESTS_SUPPORT_VALID_UTF8_H
#define DE4_TESTS_SUPPORT_VALID_UTF8_H

#include <string_view>

namespace de4test {

bool ValidUtf8(std::string_view text);

}  // namespace de4test

#endif
