#include "text_encoding.h"

#include <iconv.h>

#include <cerrno>

#include "cli_error.h"

namespace de4cli {

namespace {
iconv_t AsIconv(void *handle) { return static_cast<iconv_t>(handle); }
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
}  // namespace

TextDecoder::TextDecoder(const std::string &encoding) : encoding_(encoding) {
  if (encoding == kRawEncoding) return;
  iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  if (handle == kNoIconv)
    throw CliError(kExitUsage, "unknown encoding '" + encoding +
                                   "' (try cp437, cp850, latin1 or raw)");
  handle_ = handle;
}

TextDecoder::~TextDecoder() {
  if (handle_ != nullptr) iconv_close(AsIconv(handle_));
}

std::string TextDecoder::ToUtf8(std::string_view stored) {
  if (handle_ == nullptr) return std::string(stored);
  iconv_t cd = AsIconv(handle_);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state

  std::string out;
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
    out += "\xEF\xBF\xBD";
    ++unconvertible_;
    ++in;
    --inLeft;
  }
  char *to = chunk;
  std::size_t toLeft = sizeof chunk;
  iconv(cd, nullptr, nullptr, &to, &toLeft);
  out.append(chunk, static_cast<std::size_t>(to - chunk));
  return out;
}

}  // namespace de4cli
