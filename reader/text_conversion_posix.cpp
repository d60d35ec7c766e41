// Conversions by the system on POSIX systems: iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "system_files.h"

namespace de4reader {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";

iconv_t AsIconv(void *conversion) { return static_cast<iconv_t>(conversion); }
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
}  // namespace

const char *const kSuggestedEncodings = "cp437, cp850, latin1";

void *OpenConversion(const std::string &encoding) {
  iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  return handle == kNoIconv ? nullptr : handle;
}

void CloseConversion(void *conversion) { iconv_close(AsIconv(conversion)); }

// A byte that iconv keeps waiting for more after (a lead byte, a shift, a
// base letter that may combine) makes the encoding no single-byte one.
ByteConversion ConvertByte(void *conversion, unsigned char byte, char (&out)[4], uint8_t &length) {
  iconv_t cd = AsIconv(conversion);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in = static_cast<char>(byte);
  char *from = &in;
  std::size_t fromLeft = 1;
  char converted[16];
  char *to = converted;
  std::size_t toLeft = sizeof converted;
  std::size_t result = iconv(cd, &from, &fromLeft, &to, &toLeft);
  ByteConversion outcome = ByteConversion::kNotSingleByte;
  if (result == static_cast<std::size_t>(-1)) {
    if (errno == EILSEQ) outcome = ByteConversion::kRefused;
  } else {
    std::size_t size = static_cast<std::size_t>(to - converted);
    // Nothing flushed afterwards: the character was complete.
    std::size_t flushed = iconv(cd, nullptr, nullptr, &to, &toLeft);
    if (flushed != static_cast<std::size_t>(-1) &&
        static_cast<std::size_t>(to - converted) == size && size > 0 && size <= sizeof out) {
      std::memcpy(out, converted, size);
      length = static_cast<uint8_t>(size);
      outcome = ByteConversion::kCharacter;
    }
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return outcome;
}

void AppendConverted(void *conversion, std::string_view stored, std::string &out,
                     std::size_t &unconvertible) {
  iconv_t cd = AsIconv(conversion);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  // Converted a chunk at a time: E2BIG only means the chunk is full.
  char chunk[1024];
  char *in = const_cast<char *>(stored.data());
  std::size_t inLeft = stored.size();
  while (inLeft > 0) {
    char *to = chunk;
    std::size_t toLeft = sizeof chunk;
    std::size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
    out.append(chunk, static_cast<std::size_t>(to - chunk));
    if (result != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut off at the end): give the byte a
    // stand-in and go on after it.
    out.append(kReplacement, 3);
    ++unconvertible;
    ++in;
    --inLeft;
  }
  char *to = chunk;
  std::size_t toLeft = sizeof chunk;
  iconv(cd, nullptr, nullptr, &to, &toLeft);
  out.append(chunk, static_cast<std::size_t>(to - chunk));
}

}  // namespace de4reader
