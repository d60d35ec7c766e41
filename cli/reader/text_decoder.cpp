#include "text_decoder.h"

#include <iconv.h>

#include <cerrno>

#include "reader_error.h"

namespace de4reader {

namespace {
iconv_t AsIconv(void *handle) { return static_cast<iconv_t>(handle); }
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
constexpr char kReplacement[] = "\xEF\xBF\xBD";
}  // namespace

TextDecoder::TextDecoder(const std::string &encoding) : encoding_(encoding) {
  if (encoding == kRawEncoding) {
    raw_ = true;
    return;
  }
  iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  if (handle == kNoIconv)
    throw Error(Cause::Usage, "unknown encoding '" + encoding +
                                  "' (try cp437, cp850, latin1 or raw)");
  handle_ = handle;
  byTable_ = BuildTable();
}

TextDecoder::~TextDecoder() {
  if (handle_ != nullptr) iconv_close(AsIconv(handle_));
}

// The encoding is single-byte when every byte, converted alone, gives one
// character at once or is refused outright.  A byte that iconv keeps
// waiting for more (a lead byte, a shift, a base letter that may combine)
// means texts must go through iconv whole.
bool TextDecoder::BuildTable() {
  iconv_t cd = AsIconv(handle_);
  for (int b = 0; b < 256; ++b) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(b);
    char *from = &in;
    std::size_t fromLeft = 1;
    char out[16];
    char *to = out;
    std::size_t toLeft = sizeof out;
    std::size_t result = iconv(cd, &from, &fromLeft, &to, &toLeft);
    Character &c = table_[static_cast<std::size_t>(b)];
    if (result == static_cast<std::size_t>(-1)) {
      if (errno != EILSEQ) return false;
      std::memcpy(c.bytes, kReplacement, 3);
      c.length = 3;
      c.unconvertible = 1;
      continue;
    }
    std::size_t length = static_cast<std::size_t>(to - out);
    // Nothing flushed afterwards: the character was complete.
    std::size_t flushed = iconv(cd, nullptr, nullptr, &to, &toLeft);
    if (flushed == static_cast<std::size_t>(-1) ||
        static_cast<std::size_t>(to - out) != length || length == 0 ||
        length > sizeof c.bytes)
      return false;
    for (std::size_t i = 0; i < length; ++i) c.bytes[i] = out[i];
    c.length = static_cast<uint8_t>(length);
    c.unconvertible = 0;
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return true;
}

void TextDecoder::AppendUtf8(std::string_view stored, std::string &out) {
  if (!byTable_ && !raw_) {
    AppendByIconv(stored, out);
    return;
  }
  std::size_t size = out.size();
  out.resize(size + kMaxBytesPerByte * stored.size() + 4);
  char *end = WriteByTable(stored, out.data() + size);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void TextDecoder::AppendByIconv(std::string_view stored, std::string &out) {
  iconv_t cd = AsIconv(handle_);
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
    ++unconvertible_;
    ++in;
    --inLeft;
  }
  char *to = chunk;
  std::size_t toLeft = sizeof chunk;
  iconv(cd, nullptr, nullptr, &to, &toLeft);
  out.append(chunk, static_cast<std::size_t>(to - chunk));
}

}  // namespace de4reader
