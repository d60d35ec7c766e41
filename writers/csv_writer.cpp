#include "csv_writer.h"

#include <algorithm>
#include <cstring>

#include "reader/byte_words.h"

namespace de4writers {

using de4reader::ValueKind;

CsvWriter::CsvWriter(ByteSink &out, CsvOptions options)
    : out_(out), options_(std::move(options)), plain_(options_.delimiter, '"', '\r', '\n') {
  std::memcpy(lineEnd_, options_.lineEnd.data(),
              std::min(options_.lineEnd.size(), sizeof lineEnd_));
  special_.fill(false);
  std::size_t i = 0;
  for (char c : {options_.delimiter, '"', '\r', '\n'}) {
    special_[static_cast<unsigned char>(c)] = true;
    spread_[i++] = de4reader::kEveryByteLow * static_cast<unsigned char>(c);
  }
}

namespace {

// Sixteen bytes of text, the bytes past its end zero.
struct Block {
  uint64_t low;
  uint64_t high;
};

inline Block LoadBlock(const char *at, std::size_t count) {
  if (count >= 16) return {de4reader::LoadWord(at), de4reader::LoadWord(at + 8)};
  if (count >= 8) return {de4reader::LoadWord(at), de4reader::LoadShortWord(at + 8, count - 8)};
  return {de4reader::LoadShortWord(at, count), 0};
}

inline char *StoreBlock(char *out, Block block, std::size_t count) {
  if (count >= 16) {
    std::memcpy(out, &block.low, 8);
    std::memcpy(out + 8, &block.high, 8);
    return out + 16;
  }
  if (count >= 8) {
    std::memcpy(out, &block.low, 8);
    return de4reader::StoreShortWord(out + 8, block.high, count - 8);
  }
  return de4reader::StoreShortWord(out, block.low, count);
}

}  // namespace


// Whether one of the first `count` (at most 16) bytes of `low` and `high` is a
// special character.
inline bool CsvWriter::HasSpecial(uint64_t low, uint64_t high, std::size_t count) const {
#if defined(__SSE2__)
  const __m128i bytes = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  return (plain_.Found(bytes) & ((uint32_t{1} << count) - 1)) != 0;
#else
  // A byte equal to c makes (word ^ c...) hold a zero byte.  Past `count`
  // the bytes are zero: only a delimiter of 0 could match there.
  auto any = [this](uint64_t word, std::size_t n) {
    uint64_t found = 0;
    for (uint64_t spread : spread_) found |= de4reader::BytesEqual(word, spread);
    const uint64_t read = n >= 8 ? ~uint64_t{0} : n == 0 ? 0 : ~uint64_t{0} >> (64 - 8 * n);
    return (found & read) != 0;
  };
  return any(low, count) || (count > 8 && any(high, count - 8));
#endif
}

// Quoted when it holds the delimiter, a quote or a line break, when it is
// empty, and when it reads like the text given for a missing value.
void CsvWriter::Text(std::string_view text) {
  const std::size_t size = text.size();
  if (2 * size + 16 > ByteSink::kSize) {
    // Longer than any value the filter hands over: the plain way.
    bool quote = !options_.nullText.empty() && text == options_.nullText;
    for (char c : text) quote = quote || special_[static_cast<unsigned char>(c)];
    if (quote) out_.Put('"');
    for (char c : text) {
      if (quote && c == '"') out_.Put('"');
      out_.Put(c);
    }
    if (quote) out_.Put('"');
    return;
  }
  // Room for the text quoted, every character doubled; copied as it is
  // while looking for a character that needs quotes, sixteen at a time,
  // and written again quoted when one turns up.
  char *const start = out_.Reserve(2 * size + 16);
  if (size > 0 && (options_.nullText.empty() || text != options_.nullText)) {
    char *at = start;
    const char *in = text.data();
    for (std::size_t left = size;;) {
      const std::size_t count = left < 16 ? left : 16;
      const Block block = LoadBlock(in, count);
      if (HasSpecial(block.low, block.high, count)) break;
      at = StoreBlock(at, block, count);
      in += count;
      left -= count;
      if (left == 0) {
        out_.Commit(at);
        return;
      }
    }
  }
  char *at = start;
  *at++ = '"';
  for (char c : text) {
    if (c == '"') *at++ = '"';
    *at++ = c;
  }
  *at++ = '"';
  out_.Commit(at);
}

void CsvWriter::Begin(const de4reader::DocumentInfo &info) {
  if (options_.bom) out_.Put("\xEF\xBB\xBF");
  if (!options_.header) return;
  for (std::size_t i = 0; i < info.fields.size(); ++i) {
    if (i > 0) out_.Put(options_.delimiter);
    Text(info.fields[i].name);
  }
  out_.Put(options_.lineEnd);
}

bool CsvWriter::Record(const de4reader::RecordView &record) {
  // Written through a pointer of its own while the buffer has room for
  // the largest of the short values; a long value, one that needs quotes
  // and a missing value with a text for it go the general way.
  constexpr std::ptrdiff_t kValueRoom = 32;  // a delimiter, 24 for a number
  const bool nullText = !options_.nullText.empty();
  const char delimiter = options_.delimiter;
  // A copy that the stores through `at` cannot touch: it stays in
  // registers.
  const PlainText plain = plain_;
  char *at = out_.Reserve(kValueRoom);
  char *limit = out_.Limit();
  // A text that is not the missing value's, short and plain, written at
  // `at`: its end, or null.
  auto shortText = [&](std::string_view text) -> char * {
    return !nullText || text != options_.nullText ? plain.WriteShortAt(text, at) : nullptr;
  };
  const de4reader::ValueView *const begin = record.values.data();
  const de4reader::ValueView *const end = begin + record.values.size();
  for (const de4reader::ValueView *value = begin; value != end; ++value) {
    if (limit - at < kValueRoom) {
      out_.Commit(at);
      at = out_.Reserve(kValueRoom);
    }
    // The first value writes over it.
    *at = delimiter;
    at += value != begin;
    // Texts first: most values are.
    if (value->kind == ValueKind::Text) {
      if (char *written = shortText(value->text)) {
        at = written;
        continue;
      }
    }
    switch (value->kind) {
      case ValueKind::Null:
        if (!nullText) break;
        out_.Commit(at);
        out_.Put(options_.nullText);
        at = out_.Reserve(kValueRoom);
        break;
      case ValueKind::Integer:
      case ValueKind::Boolean:  // 1 and 0
        at = ByteSink::WriteDecimal(value->integer, at);
        break;
      case ValueKind::Bytes:
        if (value->bytes.size() <= 8) {
          at = de4reader::WriteHex(value->bytes, at);
          break;
        }
        out_.Commit(at);
        out_.PutHex(value->bytes);
        at = out_.Reserve(kValueRoom);
        break;
      case ValueKind::Text:
      default:
        if (value->kind != ValueKind::Text) {
          if (char *written = shortText(value->text)) {
            at = written;
            break;
          }
        }
        out_.Commit(at);
        Text(value->text);
        at = out_.Reserve(kValueRoom);
        break;
    }
  }
  const std::size_t lineEnd = options_.lineEnd.size();
  if (lineEnd <= sizeof lineEnd_ && limit - at >= static_cast<std::ptrdiff_t>(sizeof lineEnd_)) {
    // A fixed copy: cheaper than one of the line end's own length.
    std::memcpy(at, lineEnd_, sizeof lineEnd_);
    out_.Commit(at + lineEnd);
    return true;
  }
  out_.Commit(at);
  out_.Put(options_.lineEnd);
  return true;
}

}  // namespace de4writers
