#include "text_decoder.h"

#ifdef DE4_WITH_ICONV
#include <iconv.h>
#endif

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "code_pages.h"
#include "reader_error.h"

namespace de4reader {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";
#ifdef DE4_WITH_ICONV
iconv_t AsIconv(void *handle) { return static_cast<iconv_t>(handle); }
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);
#endif

// The length of the well-formed UTF-8 sequence at `at`, 0 when there is
// none: no overlong form, no surrogate, nothing past U+10FFFF.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length;
  uint32_t code;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return 0;
  return length;
}

// iconv's UTF-8 lets through what no UTF-8 reader takes (F4 90 80 80 and
// above, when the source is UTF-8 itself): every byte of such a sequence
// from `from` on gets a stand-in, counted in `unconvertible`.
void ReplaceIllFormed(std::string &out, std::size_t from, std::size_t &unconvertible) {
  std::size_t at = from;
  while (at < out.size() && Utf8SequenceAt(out, at) > 0) at += Utf8SequenceAt(out, at);
  if (at == out.size()) return;  // the usual case: nothing to mend
  std::string mended(out, 0, at);
  while (at < out.size()) {
    const std::size_t length = Utf8SequenceAt(out, at);
    if (length == 0) {
      mended.append(kReplacement, 3);
      ++unconvertible;
      ++at;
      continue;
    }
    mended.append(out, at, length);
    at += length;
  }
  out.swap(mended);
}
}  // namespace

std::string MendUtf8(std::string_view text) {
  std::string out(text);
  std::size_t replaced = 0;
  ReplaceIllFormed(out, 0, replaced);
  return out;
}

TextDecoder::TextDecoder(const std::string &encoding) : encoding_(encoding) {
  if (encoding == kRawEncoding) {
    raw_ = true;
    return;
  }
  if (const CodePage *page = FindCodePage(encoding)) {
    FillTable(*page);
    byTable_ = true;
    return;
  }
#ifdef DE4_WITH_ICONV
  iconv_t handle = iconv_open("UTF-8", encoding.c_str());
  if (handle == kNoIconv)
    throw Error(Cause::Usage, "unknown encoding '" + encoding +
                                  "' (try cp437, cp850, latin1, auto or raw)");
  handle_ = handle;
  byTable_ = BuildTable();
#else
  // Without iconv (Windows) the code pages of the tables are all there is.
  throw Error(Cause::Usage, "unknown encoding '" + encoding +
                                "' (try cp437, cp850, cp1252, auto or raw)");
#endif
}

TextDecoder::TextDecoder(const TextDecoder &other)
    : encoding_(other.encoding_),
      raw_(other.raw_),
      byTable_(other.byTable_),
      asciiAsIs_(other.asciiAsIs_),
      table_(other.table_) {
#ifdef DE4_WITH_ICONV
  if (other.handle_ == nullptr) return;
  iconv_t handle = iconv_open("UTF-8", encoding_.c_str());
  // It opened once, so it opens again unless iconv runs out of memory.
  if (handle == kNoIconv)
    throw Error(Cause::Failure, "cannot convert from " + encoding_ + " once more");
  handle_ = handle;
#endif
}

TextDecoder::~TextDecoder() {
#ifdef DE4_WITH_ICONV
  if (handle_ != nullptr) iconv_close(AsIconv(handle_));
#endif
}

void TextDecoder::FillTable(const CodePage &page) {
  for (std::size_t b = 0; b < 256; ++b) {
    Character &c = table_[b];
    const uint32_t code = page.characters[b];
    if (code == kUnmapped) {
      std::memcpy(c.bytes, kReplacement, 3);
      c.length = 3;
      c.unconvertible = 1;
      continue;
    }
    c.length = static_cast<uint8_t>(EncodeUtf8(code, c.bytes));
    c.unconvertible = 0;
  }
  MarkAsciiAsIs();
}

void TextDecoder::MarkAsciiAsIs() {
  asciiAsIs_ = true;
  for (int b = 1; b < 128; ++b) {
    const Character &c = table_[static_cast<std::size_t>(b)];
    asciiAsIs_ = asciiAsIs_ && c.length == 1 && c.bytes[0] == static_cast<char>(b);
  }
}

#ifdef DE4_WITH_ICONV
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
  MarkAsciiAsIs();
  return true;
}
#endif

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

#ifdef DE4_WITH_ICONV
void TextDecoder::AppendByIconv(std::string_view stored, std::string &out) {
  const std::size_t start = out.size();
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
  ReplaceIllFormed(out, start, unconvertible_);
}
#else
// Never called: without iconv every decoder is by table or raw.
void TextDecoder::AppendByIconv(std::string_view stored, std::string &out) {
  out.append(stored);
}
#endif

}  // namespace de4reader
