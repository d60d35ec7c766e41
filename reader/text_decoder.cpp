#include "text_decoder.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "code_pages.h"
#include "reader_error.h"
#include "system_files.h"

namespace de4reader {

namespace {
constexpr char kReplacement[] = "\xEF\xBF\xBD";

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
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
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
  handle_ = OpenConversion(encoding);
  if (handle_ == nullptr)
    throw Error(Cause::Usage, "unknown encoding '" + encoding + "' (try " + kSuggestedEncodings +
                                  ", auto or raw)");
  byTable_ = BuildTable();
}

TextDecoder::TextDecoder(const TextDecoder &other)
    : encoding_(other.encoding_),
      raw_(other.raw_),
      byTable_(other.byTable_),
      asciiAsIs_(other.asciiAsIs_),
      table_(other.table_) {
  if (other.handle_ == nullptr) return;
  handle_ = OpenConversion(encoding_);
  // It opened once, so it opens again unless the system runs out of memory.
  if (handle_ == nullptr)
    throw Error(Cause::Failure, "cannot convert from " + encoding_ + " once more");
}

TextDecoder::~TextDecoder() {
  if (handle_ != nullptr) CloseConversion(handle_);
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

// The encoding is single-byte when every byte, converted alone, gives one
// character at once or is refused outright.
bool TextDecoder::BuildTable() {
  for (std::size_t b = 0; b < 256; ++b) {
    Character &c = table_[b];
    switch (ConvertByte(handle_, static_cast<unsigned char>(b), c.bytes, c.length)) {
      case ByteConversion::kCharacter: c.unconvertible = 0; break;
      case ByteConversion::kRefused:
        std::memcpy(c.bytes, kReplacement, 3);
        c.length = 3;
        c.unconvertible = 1;
        break;
      case ByteConversion::kNotSingleByte: return false;
    }
  }
  MarkAsciiAsIs();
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
  const std::size_t start = out.size();
  AppendConverted(handle_, stored, out, unconvertible_);
  ReplaceIllFormed(out, start, unconvertible_);
}

}  // namespace de4reader
