// The short-text fast paths: a text read sixteen bytes at once where those
// bytes lie in one page, read in pieces where they would cross into the
// next, must come out as the plain byte-by-byte way makes it, whatever its
// length, its characters and where it lies.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "reader/text_decoder.h"
#include "writers/csv_writer.h"
#include "writers/byte_sink.h"
#include "writers/tsv_writer.h"

namespace {

using de4reader::ValueKind;
using de4reader::ValueView;

// Two pages, the second inaccessible: a read past the first faults.
class PageEnd {
 public:
  PageEnd() {
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void *map = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                     0);
    EXPECT_NE(map, MAP_FAILED);
    base_ = static_cast<char *>(map);
    EXPECT_EQ(mprotect(base_ + page_, page_, PROT_NONE), 0);
  }
  ~PageEnd() { munmap(base_, 2 * page_); }
  // `bytes` placed to end `gap` bytes before the inaccessible page.
  char *Place(const std::string &bytes, std::size_t gap) {
    char *at = base_ + page_ - gap - bytes.size();
    std::memcpy(at, bytes.data(), bytes.size());
    return at;
  }

 private:
  std::size_t page_ = 0;
  char *base_ = nullptr;
};

std::string Quoted(const std::string &text, const std::string &nullText) {
  bool quote = text.empty() || text == nullText ||
               text.find_first_of(std::string(",\"\r\n", 4)) != std::string::npos;
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string ReadAll(std::FILE *file) {
  std::fflush(file);
  std::rewind(file);
  std::string all;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) all.append(chunk, n);
  return all;
}

// Texts of 0 to 40 bytes with a character that needs quotes, or none, at
// each place, every one at the end of a page and a little before it.
TEST(ShortText, CsvQuotesAsTheCharacterByCharacterRuleDoes) {
  PageEnd memory;
  for (const std::string &nullText : {std::string(), std::string("NA")}) {
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::string expected;
    {
      de4writers::ByteSink out(fileno(file), "the test file");
      de4writers::CsvWriter writer(out, {.delimiter = ',', .header = false, .nullText = nullText});
      std::vector<std::string> texts = {"NA", "N", "NAN"};
      for (std::size_t length = 0; length <= 40; ++length) {
        const std::string plain(length, 'x');
        texts.push_back(plain);
        for (std::size_t at = 0; at < length; ++at)
          for (char special : {',', '"', '\r', '\n'}) {
            std::string text = plain;
            text[at] = special;
            texts.push_back(text);
          }
      }
      for (const std::string &text : texts)
        for (std::size_t gap : {0u, 1u, 7u, 15u, 16u, 17u, 64u}) {
          ValueView value;
          value.kind = ValueKind::Text;
          value.text = std::string_view(memory.Place(text, gap), text.size());
          writer.Record({.values = {&value, 1}});
          expected += Quoted(text, nullText) + "\r\n";
        }
      writer.End({});
    }
    EXPECT_EQ(ReadAll(file), expected) << "--null " << nullText;
    std::fclose(file);
  }
}

std::string Escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out;
}

TEST(ShortText, TsvEscapesAsTheCharacterByCharacterRuleDoes) {
  PageEnd memory;
  std::FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    de4writers::ByteSink out(fileno(file), "the test file");
    de4writers::TsvWriter writer(out, false);
    for (std::size_t length = 0; length <= 20; ++length)
      for (std::size_t at = 0; at <= length; ++at)
        for (char special : {'\t', '\n', '\r', '\\', ','}) {
          std::string text(length, 'x');
          if (at < length) text[at] = special;
          for (std::size_t gap : {0u, 1u, 15u, 16u}) {
            ValueView value;
            value.kind = ValueKind::Text;
            value.text = std::string_view(memory.Place(text, gap), text.size());
            writer.Record({.values = {&value, 1}});
            expected += Escaped(text) + "\n";
          }
        }
    writer.End({});
  }
  EXPECT_EQ(ReadAll(file), expected);
  std::fclose(file);
}

// Texts with their NUL, ASCII or with bytes above 127 at each place (one
// that cp1252 has no character for among them), in cp437, cp1252 and raw:
// the sixteen-byte ways give what the table gives, and count the same.
TEST(ShortText, DecodedAsTheTableDoes) {
  PageEnd memory;
  for (const char *encoding : {"cp437", "cp1252", "raw"}) {
    const bool raw = std::string(encoding) == "raw";
    de4reader::TextDecoder decoder(encoding);
    de4reader::TextDecoder mixed(encoding);
    for (std::size_t length = 0; length <= 20; ++length)
      for (std::size_t high = 0; high <= length; ++high)
        for (bool more : {false, true}) {
          std::string text(length, 'a');
          if (high < length) text[high] = '\x81';
          if (more && length > 0) text[length - 1] = '\xE9';
          if (more && length > 4) text[length / 2] = '\x8D';
          for (std::size_t gap : {0u, 1u, 8u, 15u, 16u, 30u}) {
            SCOPED_TRACE(std::string(encoding) + " length " + std::to_string(length) + " high at " +
                         std::to_string(high) + " gap " + std::to_string(gap));
            const char *stored = memory.Place(text + '\0', gap);
            char table[4 * 21 + 4];
            const std::size_t tableBefore = decoder.unconvertibleBytes();
            char *tableEnd = decoder.WriteByTable(text, table);
            const std::string expected(table, tableEnd);
            const std::size_t refused = decoder.unconvertibleBytes() - tableBefore;

            char fast[32];
            char *end = decoder.WriteShortText(stored, fast);
            if (end != nullptr) {
              EXPECT_EQ(std::string(fast, end), expected);
            }
            char mixedOut[de4reader::TextDecoder::kShortMixedRoom];
            const std::size_t mixedBefore = mixed.unconvertibleBytes();
            char *mixedEnd = mixed.WriteShortMixed(stored, mixedOut);
            if (mixedEnd != nullptr) {
              EXPECT_EQ(std::string(mixedOut, mixedEnd), expected);
              EXPECT_EQ(mixed.unconvertibleBytes() - mixedBefore, refused);
            } else {
              EXPECT_EQ(mixed.unconvertibleBytes(), mixedBefore);
            }
            // Taken whenever they can be: the test then covers them.
            const bool fits = length < 16 && gap + length + 1 >= 16;
            const bool ascii = text.find_first_of("\x81\xE9\x8D") == std::string::npos;
            if (fits && (ascii || raw)) {
              EXPECT_NE(end, nullptr);
            }
            if (fits && !raw) {
              EXPECT_NE(mixedEnd, nullptr);
            }
          }
        }
  }
}

TEST(ShortText, IntegersInDecimal) {
  std::FILE *file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  {
    de4writers::ByteSink out(fileno(file), "the test file");
    std::vector<int64_t> values = {0, std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
    for (int64_t power = 1;; power *= 10) {
      for (int64_t value : {power - 1, power, power + 1}) {
        values.push_back(value);
        values.push_back(-value);
      }
      if (power > std::numeric_limits<int64_t>::max() / 10) break;
    }
    for (int64_t value : values) {
      out.PutInteger(value);
      out.Put(' ');
      expected += std::to_string(value) + ' ';
    }
    out.Flush();
  }
  EXPECT_EQ(ReadAll(file), expected);
  std::fclose(file);
}

}  // namespace
