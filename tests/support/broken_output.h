// How an output check fails: its reason on stderr, then abort, so that the
// fuzzer keeps the input and a replay stops at the first fault.
#ifndef DE4_TESTS_SUPPORT_BROKEN_OUTPUT_H
#define DE4_TESTS_SUPPORT_BROKEN_OUTPUT_H

namespace de4test {

[[noreturn]] __attribute__((format(printf, 1, 2))) void Broken(const char *format, ...);

}  // namespace de4test

#endif
