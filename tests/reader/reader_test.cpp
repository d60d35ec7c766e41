// The reader library on its own: the filter linked in, files served from
// memory, records caught by a sink.
#include <gtest/gtest.h>

#ifndef DE4_READER
// Built without the command-line program and its library (DE4_BUILD_CLI off).
TEST(Reader, IsNotBuilt) { GTEST_SKIP() << "the reader library is not part of this build"; }
#else

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

#include "reader/code_pages.h"
#include "reader/document_reader.h"
#include "reader/filter_entries.h"
#include "reader/memory_files.h"
#include "reader/reader_error.h"
#include "reader/text_decoder.h"
#include "support/database_builder.h"

using namespace de4reader;
using de4test::Bytes;
using de4test::DatabaseBuilder;
using de4test::Le16;
using de4test::Text;

namespace {

// What iconv itself makes of `bytes`, converted whole; nullopt when it
// refuses them.
std::optional<std::string> ByIconv(const std::string &encoding, const std::string &bytes) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(bytes.size() * 8 + 16, '\0');
  char *in = const_cast<char *>(bytes.data());
  std::size_t inLeft = bytes.size();
  char *to = out.data();
  std::size_t toLeft = out.size();
  std::size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
  if (result != static_cast<std::size_t>(-1)) result = iconv(cd, nullptr, nullptr, &to, &toLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

// The code pages kept in the tree, and two that get a table from iconv.
std::vector<std::string> SingleByteEncodings() {
  std::vector<std::string> encodings;
  for (const CodePage &page : CodePages()) encodings.push_back(page.name);
  encodings.push_back("latin1");
  encodings.push_back("koi8-r");
  return encodings;
}

TEST(TextDecoder, TheTableOfASingleByteCodePageGivesWhatIconvGivesForEveryByte) {
  for (const std::string &encoding : SingleByteEncodings()) {
    SCOPED_TRACE(encoding);
    TextDecoder decoder(encoding);
    ASSERT_TRUE(decoder.byTable());
    std::size_t refused = 0;
    std::string all;
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      std::optional<std::string> expected = ByIconv(encoding, byte);
      if (!expected) {
        ++refused;
        expected = "\xEF\xBF\xBD";
      }
      EXPECT_EQ(decoder.ToUtf8(byte), *expected) << "byte " << b;
      all += byte;
    }
    EXPECT_EQ(decoder.unconvertibleBytes(), refused);
    // A whole text is the same as its bytes one by one.
    if (refused == 0) {
      EXPECT_EQ(decoder.ToUtf8(all), ByIconv(encoding, all));
    }
  }
}

TEST(TextDecoder, ACodePageKeptInTheTreeGoesByItsUsualNames) {
  for (const char *name : {"cp866", "CP866", "IBM866", "866"})
    EXPECT_STREQ(FindCodePage(name)->name, "cp866") << name;
  for (const char *name : {"windows-1251", "Windows-1251", "1251", "cp1251"})
    EXPECT_STREQ(FindCodePage(name)->name, "cp1251") << name;
  for (const char *name : {"cp", "", "cp9999", "latin1", "cp8666", "ibm-866"})
    EXPECT_EQ(FindCodePage(name), nullptr) << name;
}

TEST(TextDecoder, EncodingsOfMoreThanOneByteACharacterGoThroughIconvWhole) {
  struct Case {
    const char *encoding;
    std::string stored;
    std::string utf8;
  } cases[] = {
      {"UTF-8", "J\xC3\xBCrgen", "J\xC3\xBCrgen"},
      {"SHIFT_JIS", "\x82\xA0-\x93\xFA", "\xE3\x81\x82-\xE6\x97\xA5"},
      // A base letter waits for a combining mark that may follow.
      {"CP1258", "a\xEC", "\xC3\xA1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.encoding);
    TextDecoder decoder(c.encoding);
    EXPECT_FALSE(decoder.byTable());
    EXPECT_EQ(decoder.ToUtf8(c.stored), c.utf8);
  }
  TextDecoder raw("raw");
  EXPECT_EQ(raw.ToUtf8("\x81\x00\xFF"), std::string("\x81\x00\xFF"));
  EXPECT_THROW(TextDecoder("no-such-code-page"), Error);
}

TEST(TextDecoder, AUtf8SourceNeverHandsOnWhatNoUtf8ReaderTakes) {
  // iconv from UTF-8 passes sequences past U+10FFFF through unchanged.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    const char *name;
    std::string stored;
    std::string utf8;
    std::size_t replaced;
  } cases[] = {
      {"past U+10FFFF", "a\xF4\xB5\xB5\xB5z", "a" + r + r + r + r + "z", 4},
      {"lead byte F5", "\xF5\x80\x80\x80", r + r + r + r, 4},
      {"surrogate", "\xED\xA0\x80.", r + r + r + ".", 3},
      {"overlong", "\xC0\xAF", r + r, 2},
      {"the largest there is", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TextDecoder decoder("UTF-8");
    EXPECT_EQ(decoder.ToUtf8(c.stored), c.utf8);
    EXPECT_EQ(decoder.unconvertibleBytes(), c.replaced);
  }
}


// Keeps everything, as text.
class Collect : public RecordSink {
 public:
  void Begin(const DocumentInfo &begun) override { info = begun; }
  bool Record(const RecordView &record) override {
    std::string line = std::to_string(record.offset) + ":";
    for (const ValueView &v : record.values) {
      switch (v.kind) {
        case ValueKind::Null: line += " null"; break;
        case ValueKind::Text: line += " '" + std::string(v.text) + "'"; break;
        case ValueKind::Integer: line += " " + std::to_string(v.integer); break;
        case ValueKind::Bytes: line += " bytes" + std::to_string(v.bytes.size()); break;
        // Typed kinds come only from a typed sink, never from the reader.
        default: line += " typed '" + std::string(v.text) + "'"; break;
      }
    }
    records.push_back(line);
    if (throwAt && records.size() == *throwAt) throw std::runtime_error("sink full");
    return true;
  }
  void End(const ReadOutcome &outcome) override { ended = outcome; }

  DocumentInfo info;
  std::vector<std::string> records;
  std::optional<ReadOutcome> ended;
  std::optional<std::size_t> throwAt;
};

class MemoryDocument {
 public:
  explicit MemoryDocument(const DatabaseBuilder &db)
      : definition_(db.Definition()), data_(db.data) {
    files_.Add("DOC.DBS", definition_);
    files_.Add("DOC.dbm", data_);
  }
  FileProvider &files() { return files_; }

 private:
  Bytes definition_;
  Bytes data_;
  MemoryFiles files_;
};

// Records of 4 + 2 + 3 = 9 bytes.
DatabaseBuilder NumberedDatabase(const std::string &prefix) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  db.AddRecord(1, {Text("x"), Le16(0)})
      .AddRecord(3, {Text("y"), Le16(0)})
      .AddRecord(0, {Text(prefix + "a"), Le16(1)})
      .AddRecord(2, {Text(prefix + "b"), Le16(2)})
      .AddRecord(5, {Text("z"), Le16(0)})
      .AddRecord(0, {Text(prefix + "c"), Le16(3)})
      .AddRaw({0x1A});
  return db;
}

const FilterEntries &LinkedFilter() {
  static const FilterEntries entries = FilterEntries::FromGetRtns(&VwGetRtns);
  return entries;
}

TEST(Reader, ReadsALinkedFilterFromMemoryAndTellsWhereEachRecordLies) {
  MemoryDocument document(NumberedDatabase(""));
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
  EXPECT_EQ(reader.info().formatName, "DataEase 4.x");
  EXPECT_EQ(reader.info().dataFile, "DOC.dbm");
  EXPECT_EQ(reader.info().dataFileSize, 6 * 9 + 1);

  Collect sink;
  ReadOutcome outcome = reader.Read(sink);
  // The first read began at 0 and passed over two deleted records before
  // the length was known; from then on each record's own offset.
  EXPECT_EQ(sink.records, (std::vector<std::string>{"0: 'a' 1", "27: 'b' 2", "45: 'c' 3"}));
  ASSERT_TRUE(sink.ended.has_value());
  EXPECT_EQ(outcome.recordsDelivered, 3u);
  EXPECT_EQ(outcome.recordLength, 9);
  EXPECT_EQ(outcome.deletedRecords, 3);
  EXPECT_EQ(outcome.stoppedAt, 54);
  EXPECT_FALSE(outcome.endedEarly);
  EXPECT_THROW(reader.Read(sink), Error);
}

TEST(Reader, AFailingSinkEndsTheReadWithItsOwnException) {
  MemoryDocument document(NumberedDatabase(""));
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
  Collect sink;
  sink.throwAt = 2;
  EXPECT_THROW(reader.Read(sink), std::runtime_error);
  EXPECT_EQ(sink.records.size(), 2u);
  EXPECT_FALSE(sink.ended.has_value());
}

TEST(Reader, TwoDocumentsReadOnTwoThreadsAtOnceKeepTheirOwnFiles) {
  std::vector<std::string> results[2];
  auto read = [&](int n) {
    MemoryDocument document(NumberedDatabase(n == 0 ? "L" : "R"));
    TextDecoder decoder("cp437");
    for (int pass = 0; pass < 200; ++pass) {
      DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
      Collect sink;
      reader.Read(sink);
      results[n] = sink.records;
    }
  };
  std::thread left(read, 0);
  std::thread right(read, 1);
  left.join();
  right.join();
  EXPECT_EQ(results[0], (std::vector<std::string>{"0: 'La' 1", "27: 'Lb' 2", "45: 'Lc' 3"}));
  EXPECT_EQ(results[1], (std::vector<std::string>{"0: 'Ra' 1", "27: 'Rb' 2", "45: 'Rc' 3"}));
}

TEST(Reader, ADocumentThatCannotBeOpenedSaysWhyAndWhatWasTried) {
  DatabaseBuilder db = NumberedDatabase("");
  Bytes definition = db.Definition();
  MemoryFiles files;
  files.Add("DOC.DBS", definition);
  TextDecoder decoder("cp437");
  try {
    DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
    ADD_FAILURE() << "opened without a data file";
  } catch (const Error &error) {
    EXPECT_EQ(error.cause(), Cause::NoDataFile);
    EXPECT_EQ(error.tried(), (std::vector<std::string>{"DOC.dbm", "DOC.DBM"}));
  }
  try {
    DocumentReader reader(LinkedFilter(), files, "NONE.DBS", decoder);
    ADD_FAILURE() << "opened a file that is not there";
  } catch (const Error &error) {
    EXPECT_EQ(error.cause(), Cause::Failure);
    EXPECT_EQ(error.path(), "NONE.DBS");
  }
}

}  // namespace

#endif
