// The first read of a form: the ranking of the code pages and the survey
// of the values in one pass, and the same findings when a data file is read
// in parts at once as when it is read from the first record to the last.
#include <gtest/gtest.h>

#ifndef DE4_READER
// Surveys generated documents of 600 records, with one thread and with several, and requires the
// same findings on dates, numbers and code pages. Database builds the records and lets each test
// change some of them through a callback, Survey sets up and runs the request, and
// ExpectSameFindings compares two results. Where a single read would end before the data does,
// parts cannot be added up and the survey must report one part. Further tests cover deleted,
// damaged and cancelled reads. Without DE4_READER a single skipped test takes their place.
TEST(FormSurvey, IsNotBuilt) { GTEST_SKIP() << "the reader library is not part of this build"; }
#else

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/export_pipeline.h"
#include "reader/form_survey.h"
#include "reader/memory_files.h"
#include "support/database_builder.h"
#include "support/linked_filter.h"

using namespace de4reader;
using de4test::Bytes;
using de4test::DatabaseBuilder;
using de4test::LeDouble;
using de4test::LeFloat;
using de4test::LinkedFilter;
using de4test::Text;

namespace {

// What record i holds; its status byte first (1: deleted).
struct RecordValues {
  uint8_t status = 0;
  std::string when = "010203";                    // a date field: fits every order
  std::string code = "12:00:00";                  // a text of 8 that may hold dates or times
  Bytes amount = LeDouble(12.5);                  // 8 stored bytes
  Bytes rate = LeFloat(0.25f);                    // 4 stored bytes
  std::string name = "\x8c\xae\xe1\xaa\xa2\xa0";  // Москва in cp866
  uint8_t pick = 0;                               // 1 spoils the record: its list is empty
};

constexpr int kRecords = 600;

DatabaseBuilder Database(const std::function<void(int, RecordValues &)> &change) {
  DatabaseBuilder db;
  const uint8_t none = db.AddChoiceList({}, 0);
  db.Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "CODE", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "AMOUNT", .kind = 3, .displayLength = 12, .width = 8, .subtype = 1})
      .Field({.name = "RATE", .kind = 3, .displayLength = 8, .width = 4, .subtype = 1})
      .Field({.name = "NAME", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = none});
  for (int i = 0; i < kRecords; ++i) {
    RecordValues r;
    // The names are varied before the test's own change, so that change can override any value.
    // Record 7 meets both name rules and becomes plain, since the second overwrites the first.
    if (i % 3 == 1) r.name = "\x8f\xa5\xe2\xe0\xae\xa2";  // Петров
    if (i % 5 == 2) r.name = "plain";
    change(i, r);
    db.AddRecord(r.status,
                 {Text(r.when), Text(r.code), r.amount, r.rate, Text(r.name), Bytes{r.pick}});
  }
  db.AddRaw({0x1A});
  return db;
}

class Document {
 public:
  explicit Document(const DatabaseBuilder &db) : definition_(db.Definition()), data_(db.data) {}
  // Builds a new provider on each call, so that parts read at the same time need not share one.
  // The bytes held here are only read.
  std::unique_ptr<FileProvider> Files() const {
    auto files = std::make_unique<MemoryFiles>();
    files->Add("DOC.DBS", definition_);
    files->Add("DOC.dbm", data_);
    return files;
  }
  std::size_t dataSize() const { return data_.size(); }

 private:
  Bytes definition_;
  Bytes data_;
};

// The survey of every date and number column, with the ranking.
FormSurvey Survey(const Document &document, unsigned threads, bool skipDamaged = false,
                  DeletedRecords deleted = DeletedRecords::Skip) {
  ExportOptions options;
  options.typed.dateForm = DateForm::Auto;
  options.typed.numberForm = NumberForm::Auto;
  options.skipDamaged = skipDamaged;
  options.deleted = deleted;
  FormSurveyRequest request = SurveyRequestFor(options);
  request.rankTexts = true;
  request.threads = threads;
  request.moreFiles = [&document] { return document.Files(); };
  // Small enough for this data to be split: the field widths alone come to 37 bytes a record,
  // 22,200 for 600 records, so each of five threads can get a part.
  request.partBytes = 1000;
  std::unique_ptr<FileProvider> files = document.Files();
  return SurveyForm(LinkedFilter(), *files, "DOC.DBS", request);
}

// Compares by position, so the order of fields and candidates counts as well as their content. A
// failed ASSERT leaves only this helper, before an index or an empty optional could go wrong; the
// test that called it goes on.
void ExpectSameFindings(const FormSurvey &parts, const FormSurvey &whole) {
  EXPECT_EQ(parts.plan, whole.plan);
  ASSERT_EQ(parts.dates.size(), whole.dates.size());
  for (std::size_t i = 0; i < whole.dates.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i + 1));
    const DateColumnFinding &a = parts.dates[i];
    const DateColumnFinding &b = whole.dates[i];
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.verdict, b.verdict);
    EXPECT_EQ(a.orders, b.orders);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.values, b.values);
    EXPECT_EQ(a.misfit.view(), b.misfit.view());
    // Record numbers must count from the start of the document; a part that counted from its own
    // first record would differ here.
    EXPECT_EQ(a.misfit.record, b.misfit.record);
  }
  ASSERT_EQ(parts.numbers.size(), whole.numbers.size());
  for (std::size_t i = 0; i < whole.numbers.size(); ++i) {
    SCOPED_TRACE("field " + std::to_string(i + 1));
    const NumberFormFinding &a = parts.numbers[i];
    const NumberFormFinding &b = whole.numbers[i];
    EXPECT_EQ(a.verdict, b.verdict);
    EXPECT_EQ(a.encoding, b.encoding);
    ASSERT_EQ(a.tallyCount, b.tallyCount);
    for (std::size_t t = 0; t < a.tallyCount; ++t) {
      EXPECT_EQ(a.tallies[t].plausible, b.tallies[t].plausible);
      EXPECT_EQ(a.tallies[t].zeros, b.tallies[t].zeros);
      EXPECT_EQ(a.tallies[t].implausible, b.tallies[t].implausible);
      EXPECT_EQ(a.tallies[t].firstImplausibleRecord, b.tallies[t].firstImplausibleRecord);
    }
  }
  ASSERT_TRUE(parts.ranking && whole.ranking);
  EXPECT_EQ(parts.ranking->texts, whole.ranking->texts);
  EXPECT_EQ(parts.ranking->bytesBeyondAscii, whole.ranking->bytesBeyondAscii);
  ASSERT_EQ(parts.ranking->candidates.size(), whole.ranking->candidates.size());
  for (std::size_t c = 0; c < whole.ranking->candidates.size(); ++c) {
    const EncodingCandidate &a = parts.ranking->candidates[c];
    const EncodingCandidate &b = whole.ranking->candidates[c];
    EXPECT_EQ(a.encoding, b.encoding);
    EXPECT_EQ(a.score, b.score);
    EXPECT_EQ(a.alphabet, b.alphabet);
    EXPECT_EQ(a.sameAs, b.sameAs) << a.encoding;
    EXPECT_EQ(a.sample, b.sample);
  }
}

Bytes Garbage() { return Bytes{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}; }

TEST(FormSurvey, ReadInPartsItFindsWhatOneReadFinds) {
  struct Case {
    const char *name;
    std::function<void(int, RecordValues &)> change;
    bool partsRead;  // the parts added up, no second read
  } cases[] = {
      {"every column decided",
       [](int i, RecordValues &r) {
         // With 25 as no month and 99 as no day, only day first fits: 25 June 1999. Parts without
         // this record still leave every order open, so adding them up has to carry the decision
         // over.
         if (i == 420) r.when = "250699";  // day first, late in the form
         r.code = i % 2 ? "12:00:00" : "23:59:59";
         r.amount = LeDouble(i * 1.25);
       },
       true},
      {"orders ruled out part by part, then none left",
       [](int i, RecordValues &r) {
         // The value 130299 reads only as 13 February 1999 and 011399 only as 13 January 1999, so
         // each leaves one order and together they leave none. Cut evenly into 120 records each,
         // the parts holding 250, 451 and 520 are three different ones, and no single part finds
         // the contradiction.
         if (i == 250) r.when = "130299";  // not month first
         if (i == 451) r.when = "011399";  // nor day first, nor year first
         if (i == 520) r.when = "140299";
       },
       true},
      {"times, then a date in a later part",
       [](int i, RecordValues &r) {
         if (i >= 380) r.code = i == 381 ? "01/02/03" : "ab";
       },
       true},
      {"numbers that make no sense here and there",
       [](int i, RecordValues &r) {
         if (i == 100 || i == 333 || i == 599) r.amount = Garbage();
         // Zeros are tallied apart from plausible values, so the later parts have almost nothing
         // but zeros to judge RATE by. The line for record 598 has to follow this one, or its
         // bytes would be overwritten with zeros.
         if (i > 300) r.rate = Bytes{0, 0, 0, 0};
         if (i == 598) r.rate = Bytes{0x00, 0x00, 0x80, 0xff};
       },
       true},
      {"deleted records at every seventh place",
       [](int i, RecordValues &r) {
         // Deleted records are passed over by default, so neither their amounts nor their
         // impossible dates may show in the findings.
         if (i % 7 == 0) {
           r.status = 1;
           r.amount = Garbage();
           r.when = "999999";
         }
       },
       true},
      {"a record that cannot be read in the middle",
       [](int i, RecordValues &r) {
         // The one read ends at record 300 and never sees the amount at 400. A later part would
         // count it, so the parts cannot be added up and the result must come from a single read.
         if (i == 300) r.pick = 1;
         if (i == 400) r.amount = Garbage();
       },
       false},
      {"an end marker in the middle, records after it",
       [](int i, RecordValues &r) {
         // The marker in the status byte ends the one read at record 310, so 133199 at 500, which
         // fits no order, must not count.
         if (i == 310) r.status = 0x1A;
         if (i == 500) r.when = "133199";
       },
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Document document(Database(c.change));
    ASSERT_GT(document.dataSize(), 10000u);
    const FormSurvey whole = Survey(document, 1);
    EXPECT_EQ(whole.parts, 1u);
    const FormSurvey parts = Survey(document, 5);
    EXPECT_EQ(parts.parts, c.partsRead ? 5u : 1u);
    ExpectSameFindings(parts, whole);
  }
}

// With the deleted records written, the survey looks at them too, in parts
// as in one read; their values decide the columns they spoil.
TEST(FormSurvey, TheDeletedRecordsWrittenAreSurveyedInPartsAsInOneRead) {
  const Document document(Database([](int i, RecordValues &r) {
    if (i % 7 == 0) {
      r.status = 1;
      r.amount = Garbage();
    }
  }));
  const FormSurvey live = Survey(document, 5);
  // Findings are placed by field, counted from 0, so 2 is AMOUNT, the third field.
  EXPECT_EQ(live.numbers[2].verdict, NumberVerdict::Typed);
  EXPECT_EQ(live.numbers[2].encoding, NumberEncoding::IeeeDouble);
  // With Only, every amount looked at is garbage; with Include it is 86 of 600, records 0, 7 and
  // so on up to 595.
  for (DeletedRecords deleted : {DeletedRecords::Include, DeletedRecords::Only}) {
    SCOPED_TRACE(deleted == DeletedRecords::Include ? "include" : "only");
    const FormSurvey whole = Survey(document, 1, false, deleted);
    const FormSurvey parts = Survey(document, 5, false, deleted);
    EXPECT_EQ(parts.parts, 5u);
    ExpectSameFindings(parts, whole);
    // Not the doubles of the live records.
    EXPECT_FALSE(whole.numbers[2].verdict == NumberVerdict::Typed &&
                 whole.numbers[2].encoding == NumberEncoding::IeeeDouble);
    EXPECT_EQ(whole.plan.size(), 7u);  // the fields and _deleted
  }
}

TEST(FormSurvey, TheFindingsAreThoseOfTheRecordsTheExportReads) {
  // The read stops at the record that cannot be read: the misfit after it
  // is not seen, unless damaged records are passed over.
  const Document document(Database([](int i, RecordValues &r) {
    if (i == 300) r.pick = 1;
    if (i == 400) r.when = "133199";
  }));
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skip damaged" : "stop at the damage");
    const FormSurvey found = Survey(document, 5, skip);
    // Stopping at 300, the survey has seen only 010203, which fits every order, hence Several.
    // Passing over the damage it reaches 133199 at 400; neither 13 nor 31 is a month, so no order
    // is left.
    EXPECT_EQ(found.dates[0].verdict, skip ? DateVerdict::None : DateVerdict::Several);
    EXPECT_EQ(found.numbers[2].verdict, NumberVerdict::Typed);
    EXPECT_EQ(found.numbers[2].encoding, NumberEncoding::IeeeDouble);
    ASSERT_TRUE(found.ranking);
    EXPECT_EQ(found.ranking->candidates.front().encoding, "cp866");
  }
}

TEST(FormSurvey, ACalledOffSurveyEndsAtTheNextRecordOfEachPart) {
  const Document document(Database([](int, RecordValues &) {}));
  std::atomic<bool> cancel{true};
  ExportOptions options;
  options.typed.numberForm = NumberForm::Auto;
  options.cancel = &cancel;
  FormSurveyRequest request = SurveyRequestFor(options);
  request.threads = 4;
  request.moreFiles = [&document] { return document.Files(); };
  request.partBytes = 1000;
  std::unique_ptr<FileProvider> files = document.Files();
  const FormSurvey found = SurveyForm(LinkedFilter(), *files, "DOC.DBS", request);
  EXPECT_EQ(found.parts, 4u);
  // Each of the four parts tallies one record, whose amount of 12.5 is plausible, before the flag
  // ends it: 4 times 1.
  EXPECT_EQ(found.numbers[2].tallies[0].plausible, 4u);
}

}  // namespace

#endif
