// The few C library routines the module needs, for the Windows build only:
// the module links nothing but the kernel library and libgcc, so these
// stand in for the C runtime's, and the loader enters the module straight
// at DllMain (see the link options).
//
// The compiler turns struct copies and some loops into calls of memcpy and
// memset by itself, so these must exist even where no code names them.
// This file is built with -fno-builtin and without loop-pattern
// replacement, or the loops below would become calls of themselves.
#include <cstddef>

extern "C" {

void *memcpy(void *target, const void *source, std::size_t count) {
  auto *to = static_cast<unsigned char *>(target);
  const auto *from = static_cast<const unsigned char *>(source);
  while (count-- != 0) *to++ = *from++;
  return target;
}

void *memmove(void *target, const void *source, std::size_t count) {
  auto *to = static_cast<unsigned char *>(target);
  const auto *from = static_cast<const unsigned char *>(source);
  if (to < from) {
    while (count-- != 0) *to++ = *from++;
  } else {
    while (count-- != 0) to[count] = from[count];
  }
  return target;
}

void *memset(void *target, int value, std::size_t count) {
  auto *to = static_cast<unsigned char *>(target);
  while (count-- != 0) *to++ = static_cast<unsigned char>(value);
  return target;
}

std::size_t strlen(const char *text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

}  // extern "C"
