// The export pipeline: the survey, the columns and the typed values put in
// front of a writer in one order, for every host.
#include <gtest/gtest.h>

#ifndef DE4_READER
// Runs a small document built in memory through the pipeline and checks what reaches a writer:
// which columns, in what order, with which values and how many misfits. The pipeline refuses wrong
// columns and types when it is made; its Read then surveys the records to find the columns that
// hold dates and passes the typed records to the writer, once per pipeline. Lines keeps what the
// writer was given and CountMisfits what did not fit, so both can be held against the outcome.
// Without DE4_READER a single skipped test takes their place.
TEST(ExportPipeline, IsNotBuilt) { GTEST_SKIP() << "the reader library is not part of this build"; }
#else

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "reader/export_pipeline.h"
#include "reader/memory_files.h"
#include "reader/reader_error.h"
#include "support/database_builder.h"
#include "support/linked_filter.h"

using namespace de4reader;
using de4test::Bytes;
using de4test::DatabaseBuilder;
using de4test::Le16;
using de4test::LinkedFilter;
using de4test::Text;

namespace {

// A date column whose third value is no date, a text column of the same
// width whose values are no dates, and a number.
DatabaseBuilder DatesDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "CODE", .kind = 1, .displayLength = 8, .width = 8})
      .Field({.name = "N", .kind = 3, .width = 2});
  // Read as month, day, year, the first two dates are 25 December 1999 and 2 January 2000, while
  // 133199 would need a month 13. In CODE, ab/cd/ef has the outline of a date but no digits;
  // 12345678 and x lack even the outline, so over all three records the column stays text.
  db.AddRecord(0, {Text("122599"), Text("ab/cd/ef"), Le16(1)})
      .AddRecord(0, {Text("010200"), Text("12345678"), Le16(2)})
      .AddRecord(0, {Text("133199"), Text("x"), Le16(3)})
      .AddRaw({0x1A});
  return db;
}

class Document {
 public:
  explicit Document(const DatabaseBuilder &db) : definition_(db.Definition()), data_(db.data) {
    files.Add("DOC.DBS", definition_);
    files.Add("DOC.dbm", data_);
  }
  MemoryFiles files;

 private:
  Bytes definition_;
  Bytes data_;
};

// The field names, then each record's values as text (N for null).
class Lines : public RecordSink {
 public:
  void Begin(const DocumentInfo &info) override {
    std::string line;
    // A space follows each name, the last included, and Record does the same with values, so the
    // expected lines end in one.
    for (const Field &field : info.fields) line += field.name + " ";
    lines.push_back(line);
  }
  bool Record(const RecordView &record) override {
    std::string line;
    for (const ValueView &value : record.values)
      line += value.kind == ValueKind::Null      ? "N "
              : value.kind == ValueKind::Integer ? std::to_string(value.integer) + " "
                                                 : std::string(value.text) + " ";
    lines.push_back(line);
    return true;
  }
  void End(const ReadOutcome &) override { ended = true; }
  std::vector<std::string> lines;
  bool ended = false;
};

class CountMisfits : public de4reader::MisfitObserver {
 public:
  void DoesNotFit(const de4reader::Misfit &misfit) override { fields.push_back(misfit.field); }
  // One call stands for many misfits, so the field is added once for each: after two calls of
  // DoesNotFit, a count of 3 brings the list to five. Its size can then be compared with the total
  // in the outcome.
  void MoreDidNotFit(const std::string &, const std::string &field, uint64_t more,
                     std::string_view) override {
    fields.insert(fields.end(), more, field);
  }
  std::vector<std::string> fields;
};

constexpr de4reader::Target kText{de4reader::kTextTarget, "text"};

ExportOptions IsoDates() {
  ExportOptions options;
  options.typed.dateForm = de4reader::DateForm::Iso;
  return options;
}

ExportOptions StoredDates() {
  ExportOptions options;
  options.typed.dateForm = de4reader::DateForm::Stored;
  return options;
}

TEST(ExportPipeline, TypesOnlyTheColumnsWhoseValuesAreDatesAfterTheColumnsChosen) {
  struct Case {
    const char *name;
    ExportOptions options;
    std::vector<std::string> lines;
    uint64_t misfits;
  };
  ExportOptions chosen = IsoDates();
  // Names match whatever their case, and the list sets the order: N comes first though WHEN is the
  // first field, and CODE is left out.
  chosen.columns = "n,WHEN";
  ExportOptions limited = IsoDates();
  // The third record, which holds the only value of WHEN that is no date, lies past this limit, so
  // no misfit is expected.
  limited.limit = 2;
  const Case cases[] = {
      {"as stored",
       StoredDates(),
       {"WHEN CODE N ", "12/25/99 ab/cd/ef 1 ", "01/02/00 12345678 2 ", "13/31/99 x 3 "},
       0},
      {"iso dates",
       IsoDates(),
       {"WHEN CODE N ", "1999-12-25 ab/cd/ef 1 ", "2000-01-02 12345678 2 ", "N x 3 "},
       1},
      {"chosen columns", chosen, {"N WHEN ", "1 1999-12-25 ", "2 2000-01-02 ", "3 N "}, 1},
      // The survey sees the records the read delivers, no more.
      {"limit", limited, {"WHEN CODE N ", "1999-12-25 ab/cd/ef 1 ", "2000-01-02 12345678 2 "}, 0},
  };
  for (const Case &c : cases)
    for (bool handOff : {false, true}) {
      SCOPED_TRACE(c.name + std::string(handOff ? ", handed over" : ""));
      Document document(DatesDatabase());
      TextDecoder decoder("cp437");
      CountMisfits misfits;
      // A copy for each pass, because the observer is new each time and every case runs both with
      // and without the hand-over.
      ExportOptions options = c.options;
      options.misfitObserver = &misfits;
      options.handOff = handOff;
      ExportPipeline pipeline(LinkedFilter(), document.files, "DOC.DBS", decoder, options);
      // The pipeline's info() tells the fields of the document, so it gives three even where only
      // two columns were chosen.
      EXPECT_EQ(pipeline.info().fields.size(), 3u);
      Lines writer;
      ExportOutcome outcome = pipeline.Read(writer, kText);
      EXPECT_EQ(writer.lines, c.lines);
      EXPECT_TRUE(writer.ended);
      EXPECT_EQ(outcome.misfits, c.misfits);
      EXPECT_EQ(misfits.fields.size(), c.misfits);
      // The first line holds the names, so the records are one fewer than the lines.
      EXPECT_EQ(outcome.read.recordsDelivered, c.lines.size() - 1);
      // A pipeline can be read once; a second Read throws.
      EXPECT_THROW(pipeline.Read(writer, kText), Error);
    }
}

TEST(ExportPipeline, DescribeGivesTheColumnsAsTheRecordsWouldWithoutARecord) {
  Document document(DatesDatabase());
  TextDecoder decoder("cp437");
  ExportOptions options = IsoDates();
  options.columns = "WHEN";
  ExportPipeline pipeline(LinkedFilter(), document.files, "DOC.DBS", decoder, options);
  class Types : public RecordSink {
   public:
    void Begin(const DocumentInfo &info) override {
      for (const Field &field : info.fields) types.push_back(field.type);
    }
    bool Record(const RecordView &) override { return ++records, true; }
    void End(const ReadOutcome &) override {}
    std::vector<ValueType> types;
    int records = 0;
  } writer;
  pipeline.Describe(writer, kText);
  // WHEN is a date column although its third value is no date: a misfit does not undo the type of
  // the column.
  EXPECT_EQ(writer.types, std::vector<ValueType>{ValueType::Date});
  EXPECT_EQ(writer.records, 0);
}

// The error says which option and which entry of it, and names the
// option in the library's own words when no host gave its own.
TEST(ExportPipeline, AColumnOrATypeThatNamesNoFieldIsRefusedAtTheOpen) {
  // Fields go by name or by number from 1, so 4 is one past the last of three. The value expected
  // is the entry as the host wrote it, n in the last case, while the message gives the field's own
  // name, N.
  const struct Case {
    const char *name;
    std::optional<std::string> columns;
    std::vector<de4reader::TypeRequest> types;
    Option option;
    const char *value;
    const char *message;
  } cases[] = {
      {"a column not there",
       "WHEN,NOPE",
       {},
       Option::Columns,
       "NOPE",
       "columns: no field is called 'NOPE'; the fields are WHEN, CODE, N (or their numbers, 1 to 3)"},
      {"a column past the last",
       "4",
       {},
       Option::Columns,
       "4",
       "columns: there is no field 4 (the file has 3)"},
      {"a type for no field",
       std::nullopt,
       {{"NOPE", de4reader::ColumnKind::Date}},
       Option::Types,
       "NOPE",
       "types NOPE=date: no field is called 'NOPE'; the fields are WHEN, CODE, N (or their numbers, 1 to 3)"},
      {"a type the field cannot take",
       std::nullopt,
       {{"n", de4reader::ColumnKind::Date}},
       Option::Types,
       "n",
       "types n=date: the field N holds integers (text or stored)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Document document(DatesDatabase());
    TextDecoder decoder("cp437");
    ExportOptions options;
    options.columns = c.columns;
    options.types = c.types;
    try {
      ExportPipeline pipeline(LinkedFilter(), document.files, "DOC.DBS", decoder, options);
      // Reached only if the constructor did not throw; without this line a case that opened would
      // pass unnoticed.
      ADD_FAILURE() << "opened with a field that is not there";
    } catch (const Error &error) {
      EXPECT_EQ(error.cause(), Cause::Usage);
      EXPECT_EQ(error.option(), c.option);
      EXPECT_EQ(error.value(), c.value);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

TEST(ExportPipeline, ACancelledReadEndsAtTheNextRecord) {
  for (bool handOff : {false, true}) {
    SCOPED_TRACE(handOff ? "handed over" : "one thread");
    Document document(DatesDatabase());
    TextDecoder decoder("cp437");
    // Set before the pipeline is made, so the survey and the read both find it raised from the
    // start. One record still goes through before the flag ends each of them, which is why one is
    // delivered and not none.
    std::atomic<bool> cancel{true};
    ExportOptions options = IsoDates();
    options.cancel = &cancel;
    options.handOff = handOff;
    ExportPipeline pipeline(LinkedFilter(), document.files, "DOC.DBS", decoder, options);
    Lines writer;
    ExportOutcome outcome = pipeline.Read(writer, kText);
    EXPECT_EQ(outcome.read.recordsDelivered, 1u);
    EXPECT_TRUE(outcome.read.cancelled);
    // The survey ended after one record as well: it saw only the first
    // value of CODE, which has a date's shape, and took the column for dates.
    EXPECT_EQ(writer.lines, (std::vector<std::string>{"WHEN CODE N ", "1999-12-25 N 1 "}));
  }
}

}  // namespace

#endif
