// The reader library on its own: the filter linked in, files served from
// memory, records caught by a sink.
#include <gtest/gtest.h>

#ifndef DE4_READER
// Built without the command-line program and its library (DE4_BUILD_CLI off).
TEST(Reader, IsNotBuilt) { GTEST_SKIP() << "the reader library is not part of this build"; }
#else

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "reader/code_pages.h"
#include "reader/document_reader.h"
#include "reader/filter_entries.h"
#include "reader/memory_files.h"
#include "reader/read_end.h"
#include "reader/reader_error.h"
#include "reader/text_decoder.h"
#include "support/database_builder.h"
#include "support/linked_filter.h"

using namespace de4reader;
using de4test::Bytes;
using de4test::DatabaseBuilder;
using de4test::Le16;
using de4test::LinkedFilter;
using de4test::Text;

namespace {

// What iconv itself makes of `bytes`, converted whole; nullopt when it
// refuses them.
std::optional<std::string> ByIconv(const std::string &encoding, const std::string &bytes) {
  iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  // The output gets its full room up front, because there is no loop to go on after a full buffer:
  // running out would come back as nullopt, just like a refused byte.
  std::string out(bytes.size() * 8 + 16, '\0');
  char *in = const_cast<char *>(bytes.data());
  std::size_t inLeft = bytes.size();
  char *to = out.data();
  std::size_t toLeft = out.size();
  std::size_t result = iconv(cd, &in, &inLeft, &to, &toLeft);
  // The call without input makes iconv write what it still holds back, such as a CP1258 letter
  // waiting for its mark. It runs only after a success, so that it cannot overwrite the first
  // call's failure.
  if (result != static_cast<std::size_t>(-1)) result = iconv(cd, nullptr, nullptr, &to, &toLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) return std::nullopt;
  // iconv has moved `to` past the last byte written; what lies behind it is unused room.
  out.resize(static_cast<std::size_t>(to - out.data()));
  return out;
}

// The code pages kept in the tree, and two that get a table from iconv.
std::vector<std::string> SingleByteEncodings() {
  std::vector<std::string> encodings;
  for (const CodePage &page : CodePages()) encodings.push_back(page.name);
  // FindCodePage does not know latin1, so a decoder for it cannot go by a table from the tree.
  encodings.push_back("latin1");
  encodings.push_back("koi8-r");
  return encodings;
}

TEST(TextDecoder, TheTableOfASingleByteCodePageGivesWhatIconvGivesForEveryByte) {
  for (const std::string &encoding : SingleByteEncodings()) {
    SCOPED_TRACE(encoding);
    // One decoder serves all the bytes of an encoding, as its count of unconvertible bytes runs on
    // from call to call and is compared with the total at the end.
    TextDecoder decoder(encoding);
    ASSERT_TRUE(decoder.byTable());
    std::size_t refused = 0;
    std::string all;
    for (int b = 1; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      std::optional<std::string> expected = ByIconv(encoding, byte);
      if (!expected) {
        ++refused;
        // U+FFFD in UTF-8, which the decoder puts where iconv gives nothing.
        expected = "\xEF\xBF\xBD";
      }
      EXPECT_EQ(decoder.ToUtf8(byte), *expected) << "byte " << b;
      all += byte;
    }
    EXPECT_EQ(decoder.unconvertibleBytes(), refused);
    // A whole text is the same as its bytes one by one.
    if (refused == 0) {
      // A single refused byte would make ByIconv give nullopt for the whole text, so this
      // comparison needs a code page that has a character for every byte tried.
      EXPECT_EQ(decoder.ToUtf8(all), ByIconv(encoding, all));
    }
  }
}

TEST(TextDecoder, ACodePageKeptInTheTreeGoesByItsUsualNames) {
  // The number may stand alone or follow "cp", "IBM" or "windows-", and the case of the letters
  // does not matter.
  for (const char *name : {"cp866", "CP866", "IBM866", "866"})
    EXPECT_STREQ(FindCodePage(name)->name, "cp866") << name;
  for (const char *name : {"windows-1251", "Windows-1251", "1251", "cp1251"})
    EXPECT_STREQ(FindCodePage(name)->name, "cp1251") << name;
  // None of these may find a page: a prefix without a number, an empty name, an unknown number, a
  // known number with a digit too many, and "ibm" joined by a hyphen. latin1 is a valid encoding
  // for a TextDecoder, but not a page kept in the tree.
  for (const char *name : {"cp", "", "cp9999", "latin1", "cp8666", "ibm-866"})
    EXPECT_EQ(FindCodePage(name), nullptr) << name;
}

TEST(TextDecoder, Cp858IsCp850WithTheEuroSignAtD5) {
  const CodePage *cp850 = FindCodePage("cp850");
  const CodePage *cp858 = FindCodePage("cp858");
  ASSERT_NE(cp850, nullptr);
  ASSERT_NE(cp858, nullptr);
  // The pointers are compared, not the contents: every name must lead to the same table.
  for (const char *name : {"CP858", "IBM858", "858"}) EXPECT_EQ(FindCodePage(name), cp858) << name;
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(cp858->characters[b], b == 0xD5 ? 0x20ACu : cp850->characters[b]) << "byte " << b;
  TextDecoder decoder("cp858");
  EXPECT_TRUE(decoder.byTable());
  // Both kinds of byte in one text: 0xD5 is the euro sign, where cp858 differs, and 0x81 is
  // U+00FC, which it shares with cp850.
  EXPECT_EQ(decoder.ToUtf8("12,50 \xD5 M\x81ller"), "12,50 \xE2\x82\xAC M\xC3\xBCller");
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
    // CP1258 also stores one byte per unit, yet cannot go by a table: 'a' followed by 0xEC, the
    // combining acute, becomes the one character U+00E1, so what a byte gives depends on its
    // neighbour.
    EXPECT_FALSE(decoder.byTable());
    EXPECT_EQ(decoder.ToUtf8(c.stored), c.utf8);
  }
  TextDecoder raw("raw");
  EXPECT_EQ(raw.ToUtf8("\x81\x00\xFF"), std::string("\x81\x00\xFF"));
  // An unknown name fails in the constructor, before there is any text to convert.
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
    // A fresh decoder for each case, since the count of replaced bytes is never set back between
    // texts.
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
    // A record becomes its offset, a colon and its values, such as "18: 'a' 1". The views are
    // copied into the string, so the line does not depend on the reader's buffers after the call.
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
    // The record is kept before the throw, so with throwAt = 2 the sink holds two records when the
    // exception leaves it.
    if (throwAt && records.size() == *throwAt) throw std::runtime_error("sink full");
    return true;
  }
  void End(const ReadOutcome &outcome) override { ended = outcome; }

  DocumentInfo info;
  std::vector<std::string> records;
  // Stays empty unless End was called, which is how a test tells a finished read from one broken
  // off.
  std::optional<ReadOutcome> ended;
  std::optional<std::size_t> throwAt;
};

class MemoryDocument {
 public:
  explicit MemoryDocument(const DatabaseBuilder &db)
      : definition_(db.Definition()), data_(db.data) {
    files_.Add("DOC.DBS", definition_);
    // The data file is found through the definition's name: "DOC.dbm" is the first name the reader
    // tries for "DOC.DBS".
    files_.Add("DOC.dbm", data_);
  }
  FileProvider &files() { return files_; }

 private:
  // The bytes are declared ahead of files_, so they exist before they are added to it and are
  // destroyed after it.
  Bytes definition_;
  Bytes data_;
  MemoryFiles files_;
};

// Records of 4 + 2 + 3 = 9 bytes.
DatabaseBuilder NumberedDatabase(const std::string &prefix) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  // The first argument is the record's flag: the odd ones here (1, 3 and 5) mark deleted records,
  // while 0 and 2 are live. The records start at 0, 9, 18, 27, 36 and 45, so the live ones lie at
  // 18, 27 and 45, and the end marker 0x1A at 54.
  db.AddRecord(1, {Text("x"), Le16(0)})
      .AddRecord(3, {Text("y"), Le16(0)})
      .AddRecord(0, {Text(prefix + "a"), Le16(1)})
      .AddRecord(2, {Text(prefix + "b"), Le16(2)})
      .AddRecord(5, {Text("z"), Le16(0)})
      .AddRecord(0, {Text(prefix + "c"), Le16(3)})
      .AddRaw({0x1A});
  return db;
}

TEST(ReadEnd, EachOutcomeHasOneTokenAndEachTokenNamesOneWay) {
  // Builds an outcome from a read that stopped exactly at the file's end, so each case states only
  // what differs from that.
  auto outcome = [](auto change) {
    ReadOutcome o;
    o.dataFileSize = 1000;
    o.stoppedAt = 1000;
    o.recordLength = 10;
    change(o);
    return o;
  };
  struct Case {
    const char *token;
    ReadOutcome outcome;
  } cases[] = {
      {"end_of_file", outcome([](ReadOutcome &) {})},
      {"end_marker", outcome([](ReadOutcome &o) { o.stoppedAt = 500; })},
      {"end_marker", outcome([](ReadOutcome &o) { o.dataFileSize = -1; })},
      {"end_marker_data_follows", outcome([](ReadOutcome &o) {
         // The same stop at 500 as a plain end marker; the flag alone makes the difference.
         o.stoppedAt = 500;
         o.dataAfterEndMarker = true;
       })},
      {"damaged_record", outcome([](ReadOutcome &o) {
         o.stoppedAt = 500;
         o.endedEarly = true;
       })},
      {"read_error", outcome([](ReadOutcome &o) {
         // endedEarly is set here and for the limit as well, so EndOf must look at the more
         // specific flags before it takes an early end for a damaged record.
         o.readError = true;
         o.endedEarly = true;
       })},
      {"limit", outcome([](ReadOutcome &o) {
         o.limitReached = true;
         o.endedEarly = true;
       })},
      {"position_limit", outcome([](ReadOutcome &o) {
         // The file is larger than the position reached, so this is no end of file. The stop lies
         // 5 bytes short of the last position, less than one record of 10, and that is what tells
         // it from a damaged record.
         o.dataFileSize = int64_t{3} << 30;
         o.stoppedAt = kLastFilterPosition - 5;
         o.endedEarly = true;
       })},
      {"cancelled", outcome([](ReadOutcome &o) {
         o.stoppedAt = 500;
         // A stop at 500 without this flag would count as an end marker, so cancelled has to be
         // asked first.
         o.cancelled = true;
       })},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_STREQ(ReadEndName(EndOf(c.outcome)), c.token);
    EXPECT_EQ(ReadEndFromName(c.token), EndOf(c.outcome));
  }
  // Goes through the enumerators by number, so kLastReadEnd must stay the last one for a new value
  // to be covered here.
  for (int i = 0; i <= static_cast<int>(kLastReadEnd); ++i)
    EXPECT_EQ(ReadEndFromName(ReadEndName(static_cast<ReadEnd>(i))), static_cast<ReadEnd>(i));
  EXPECT_FALSE(ReadEndFromName("end"));
}

TEST(Reader, ReadsALinkedFilterFromMemoryAndTellsWhereEachRecordLies) {
  MemoryDocument document(NumberedDatabase(""));
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
  EXPECT_EQ(reader.info().formatName, "DataEase 4.x");
  EXPECT_EQ(reader.info().dataFile, "DOC.dbm");
  // Six records of 9 bytes and the end marker: 55 bytes.
  EXPECT_EQ(reader.info().dataFileSize, 6 * 9 + 1);

  Collect sink;
  ReadOutcome outcome = reader.Read(sink);
  // Each record's own offset, also for the first, which the read reached
  // past two deleted records: the definition gives the record length.
  EXPECT_EQ(sink.records, (std::vector<std::string>{"18: 'a' 1", "27: 'b' 2", "45: 'c' 3"}));
  ASSERT_TRUE(sink.ended.has_value());
  EXPECT_EQ(outcome.recordsDelivered, 3u);
  EXPECT_EQ(outcome.recordLength, 9);
  EXPECT_EQ(outcome.deletedRecords, 3);
  // The offset of the end marker itself, 6 * 9, not the file's size of 55.
  EXPECT_EQ(outcome.stoppedAt, 54);
  EXPECT_FALSE(outcome.endedEarly);
  // A DocumentReader reads once; another pass takes a new reader.
  EXPECT_THROW(reader.Read(sink), Error);
}

// The definition file that the reader reads the record length from is the
// filter's, and every move of the filter is held to that length: were they
// to differ, stepping past a record would land where no record starts.
TEST(Reader, AFilterThatMovesByAnotherRecordLengthThanTheDefinitionGivesIsAFailure) {
  class LaterDefinition : public FileProvider {
   public:
    LaterDefinition(FileProvider &first, FileProvider &later) : first_(first), later_(later) {}
    std::unique_ptr<FileSource> Open(const std::string &path, std::string &why,
                                     int &error) override {
      // The counter moves only when the definition is asked for: the first opening gets the
      // original, each later one the wider definition. The data file always comes from the first
      // provider.
      if (path == "DOC.DBS" && definitionsOpened_++ > 0) return later_.Open(path, why, error);
      return first_.Open(path, why, error);
    }

   private:
    FileProvider &first_;
    FileProvider &later_;
    int definitionsOpened_ = 0;
  };
  DatabaseBuilder wider = NumberedDatabase("");
  // 4 + 3 + 3 bytes, against 9 in the data file and in the definition opened first.
  wider.fields[1].width = 3;  // records of 10 bytes
  MemoryDocument document(NumberedDatabase(""));
  MemoryDocument widerDocument(wider);
  LaterDefinition files(document.files(), widerDocument.files());
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
  Collect sink;
  try {
    // The filter steps by 9: past two deleted records and over the first live one it reaches 27.
    // That is no multiple of the 10 the reader expects, and the message shows both numbers.
    reader.Read(sink);
    ADD_FAILURE() << "the read went on";
  } catch (const Error &error) {
    EXPECT_STREQ(error.what(),
                 "DOC.DBS: the filter's reading position went from 0 to 27 (records of 10 bytes)");
  }
  // The position is checked before the record is handed on, so the sink gets nothing that was read
  // at a doubtful offset.
  EXPECT_TRUE(sink.records.empty());
}

// Texts that outgrow the reader's text buffer within one record: those
// delivered before it moved must still read as they came.
TEST(Reader, ARecordWhoseTextsOutgrowTheBufferKeepsEveryText) {
  DatabaseBuilder db;
  constexpr int kFields = 8;
  for (int i = 0; i < kFields; ++i)
    db.Field({.name = "T" + std::to_string(i), .kind = 1, .displayLength = 250, .width = 250});
  std::vector<std::string> expected;
  // The second record's texts are one character shorter, so that anything left over from the first
  // would show.
  for (int record = 0; record < 2; ++record) {
    std::vector<Bytes> fields;
    std::string line = ":";
    for (int i = 0; i < kFields; ++i) {
      // 0xC4 is U+2500 in cp437: three bytes of UTF-8 each.
      const std::string lead(1, static_cast<char>('A' + i));
      // The lead letter differs from field to field, so swapped texts are noticed. In the first
      // record a text takes 1 + 249 * 3 = 748 bytes of UTF-8, and the eight together 5984.
      fields.push_back(Text(lead + std::string(static_cast<std::size_t>(249 - record), '\xC4')));
      std::string utf8 = lead;
      for (int k = 0; k < 249 - record; ++k) utf8 += "\xE2\x94\x80";
      line += " '" + utf8 + "'";
    }
    db.AddRecord(0, fields);
    expected.push_back(line);
  }
  db.AddRaw({0x1A});
  MemoryDocument document(db);
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
  Collect sink;
  reader.Read(sink);
  ASSERT_EQ(sink.records.size(), 2u);
  for (std::size_t r = 0; r < 2; ++r)
    EXPECT_EQ(sink.records[r].substr(sink.records[r].find(':')),
              expected[r].substr(expected[r].find(':')));
}

// The filter reads record after record within one call; a limit stops it
// at the record, and past an end marker the read goes on where it should.
TEST(Reader, ALimitedReadGivesThePrefixOfTheWholeReadAlsoPastAnEndMarker) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "N", .kind = 3, .width = 2});
  // The fourth record is a whole record whose flag is 0x1A: an end marker at 27 with live data
  // behind it. The live records lie at 0, 18, 36 and 54, and the final marker at 63.
  db.AddRecord(0, {Text("a"), Le16(1)})
      .AddRecord(1, {Text("x"), Le16(0)})
      .AddRecord(0, {Text("b"), Le16(2)})
      .AddRecord(0x1A, {Text("m"), Le16(0)})
      .AddRecord(0, {Text("c"), Le16(3)})
      .AddRecord(3, {Text("y"), Le16(0)})
      .AddRecord(0, {Text("d"), Le16(4)})
      .AddRaw({0x1A});
  const std::vector<std::string> all{"0: 'a' 1", "18: 'b' 2", "36: 'c' 3", "54: 'd' 4"};
  MemoryDocument document(db);
  TextDecoder decoder("cp437");
  for (std::size_t limit = 0; limit <= all.size() + 1; ++limit) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
    Collect sink;
    // With skipDamaged the read goes on past the marker at 27 instead of ending there.
    ReadOptions options{.skipDamaged = true};
    // The last round, 5, sets no limit at all and is the whole read that the others are prefixes
    // of.
    if (limit <= all.size()) options.limit = limit;
    ReadOutcome outcome = reader.Read(sink, options);
    const std::size_t expected = std::min(limit, all.size());
    EXPECT_EQ(sink.records, std::vector<std::string>(
                                all.begin(), all.begin() + static_cast<std::ptrdiff_t>(expected)));
    // A limit of 4 is reported as reached although there are just four live records: the read
    // stops at its limit before it can see the end of the data.
    EXPECT_EQ(outcome.limitReached, limit <= all.size());
    // The marker lies between 'b' and 'c', so it is passed only by a read that gets to the third
    // record: a limit of 2 gives 0, a limit of 3 gives 1.
    EXPECT_EQ(outcome.endMarkersPassed, expected >= 3 || limit > all.size() ? 1u : 0u);
    if (limit > all.size()) {
      EXPECT_EQ(outcome.stoppedAt, 63);
      // The records flagged 1 and 3; the one flagged 0x1A counts as a marker passed, not as
      // deleted.
      EXPECT_EQ(outcome.deletedRecords, 2);
    }
  }
}

TEST(Reader, AFailingSinkEndsTheReadWithItsOwnException) {
  MemoryDocument document(NumberedDatabase(""));
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), document.files(), "DOC.DBS", decoder);
  Collect sink;
  sink.throwAt = 2;
  EXPECT_THROW(reader.Read(sink), std::runtime_error);
  EXPECT_EQ(sink.records.size(), 2u);
  // End is not called after a failure, so a sink can take End as the sign that the read was
  // completed.
  EXPECT_FALSE(sink.ended.has_value());
}

TEST(Reader, TwoDocumentsReadOnTwoThreadsAtOnceKeepTheirOwnFiles) {
  std::vector<std::string> results[2];
  auto read = [&](int n) {
    // Both threads use the same file names, so only the prefix in the texts shows whose file was
    // read. Each has its own document, decoder and element of `results`, which is read after the
    // joins.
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
  EXPECT_EQ(results[0], (std::vector<std::string>{"18: 'La' 1", "27: 'Lb' 2", "45: 'Lc' 3"}));
  EXPECT_EQ(results[1], (std::vector<std::string>{"18: 'Ra' 1", "27: 'Rb' 2", "45: 'Rc' 3"}));
}

// The data file's bytes from `failAt` on cannot be read, as on a disk
// with a bad sector there.
class FailingFrom : public FileProvider {
 public:
  FailingFrom(FileProvider &files, int64_t failAt) : files_(files), failAt_(failAt) {}
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why, int &error) override {
    std::unique_ptr<FileSource> file = files_.Open(path, why, error);
    // The definition passes through unchanged, and so does a failed opening, with the reason and
    // error the inner provider set.
    if (file == nullptr || path.find(".dbm") == std::string::npos) return file;
    return std::make_unique<Source>(std::move(file), failAt_);
  }

 private:
  class Source : public FileSource {
   public:
    Source(std::unique_ptr<FileSource> file, int64_t failAt)
        : file_(std::move(file)), failAt_(failAt) {}
    bool Read(void *buffer, std::size_t size, std::size_t &count) override {
      uint64_t at = 0;
      if (!file_->Tell(at)) return false;
      const auto at64 = static_cast<int64_t>(at);
      // A read that starts before failAt_ is cut short there and succeeds; only one that starts at
      // or after it fails. With failAt_ = 27, a large read at 18 gives 9 bytes at most and the
      // next one, at 27, fails. This check also keeps the difference below positive for the cast.
      if (at64 >= failAt_) return false;
      return file_->Read(buffer,
                         std::min<std::size_t>(size, static_cast<std::size_t>(failAt_ - at64)),
                         count);
    }
    // Moving past failAt_ is allowed; only reading there fails.
    bool Seek(uint64_t offset) override { return file_->Seek(offset); }
    bool Tell(uint64_t &position) override { return file_->Tell(position); }
    int64_t Size() override { return file_->Size(); }

   private:
    std::unique_ptr<FileSource> file_;
    int64_t failAt_;
  };
  FileProvider &files_;
  int64_t failAt_;
};

TEST(Reader, ADataFileThatCannotBeReadPartWayEndsTheReadAsAReadError) {
  MemoryDocument document(NumberedDatabase(""));
  FailingFrom files(document.files(), 27);  // the third record's first byte
  TextDecoder decoder("cp437");
  DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
  Collect sink;
  // skipDamaged must not turn a read error into a record to be stepped over.
  ReadOutcome outcome = reader.Read(sink, {.skipDamaged = true});
  // 'a' takes the bytes 18 to 26, all readable; 'b' begins at 27, where reading fails and the read
  // stops.
  EXPECT_EQ(sink.records, (std::vector<std::string>{"18: 'a' 1"}));
  EXPECT_TRUE(outcome.readError);
  EXPECT_EQ(outcome.stoppedAt, 27);
  EXPECT_EQ(EndOf(outcome), ReadEnd::ReadError);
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
    // Both spellings of the extension, in the order they were tried.
    EXPECT_EQ(error.tried(), (std::vector<std::string>{"DOC.dbm", "DOC.DBM"}));
  }
  try {
    DocumentReader reader(LinkedFilter(), files, "NONE.DBS", decoder);
    ADD_FAILURE() << "opened a file that is not there";
  } catch (const Error &error) {
    // A missing definition is a plain failure that names its path; NoDataFile is kept for a
    // definition whose data file is not there.
    EXPECT_EQ(error.cause(), Cause::Failure);
    EXPECT_EQ(error.path(), "NONE.DBS");
  }
}

// Files from memory, but one name refused with a given errno (0: there, but
// not a file that can be read, such as a FIFO).
class RefusingFiles : public FileProvider {
 public:
  RefusingFiles(FileProvider &inner, std::string refused, int error, std::string why)
      : inner_(inner), refused_(std::move(refused)), error_(error), why_(std::move(why)) {}
  std::unique_ptr<FileSource> Open(const std::string &path, std::string &why, int &error) override {
    // Only the exact name is refused. The reader's other spelling, "DOC.DBM", goes to the inner
    // provider, which does not have it, so the first name's error must outlast the second's "not
    // found".
    if (path != refused_) return inner_.Open(path, why, error);
    why = why_;
    error = error_;
    return nullptr;
  }

 private:
  FileProvider &inner_;
  std::string refused_;
  int error_;
  std::string why_;
};

TEST(Reader, ADataFileThatIsThereButCannotBeOpenedSaysWhyRatherThanNotFound) {
  struct Case {
    const char *name;
    int error;
    std::string why;
  } cases[] = {
      {"no descriptor left", EMFILE, std::strerror(EMFILE)},
      {"no permission", EACCES, std::strerror(EACCES)},
      {"a loop of links", ELOOP, std::strerror(ELOOP)},
      {"a FIFO", 0, "a FIFO, not a regular file"},
  };
  MemoryDocument document(NumberedDatabase(""));
  TextDecoder decoder("cp437");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RefusingFiles files(document.files(), "DOC.dbm", c.error, c.why);
    try {
      DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
      ADD_FAILURE() << "opened";
    } catch (const Error &error) {
      EXPECT_EQ(error.cause(), Cause::Failure);
      // For the FIFO this is 0: no system call failed, and the reason is told by the text alone.
      EXPECT_EQ(error.systemError(), c.error);
      EXPECT_EQ(error.path(), "DOC.dbm");
      EXPECT_EQ(std::string(error.what()), "DOC.DBS: cannot open the data file DOC.dbm: " + c.why);
    }
  }
  // Not there at all: still the missing data file.
  RefusingFiles files(document.files(), "DOC.dbm", ENOENT, std::strerror(ENOENT));
  try {
    DocumentReader reader(LinkedFilter(), files, "DOC.DBS", decoder);
    ADD_FAILURE() << "opened";
  } catch (const Error &error) {
    EXPECT_EQ(error.cause(), Cause::NoDataFile);
  }
}

}  // namespace

#endif
