// The survey and the readings decided from it: the one order a column's
// dates fit, a tie broken by --date-order, by the other date columns (of
// the form, then of the run) or month-first, a column that fits no order
// kept as stored; --dates iso reading every date column in the order
// asked for; and the survey over the records the export writes.
#include <gtest/gtest.h>

#ifndef DE4_READER
// Without DE4_READER this skipped test is all that is compiled of the file, so a test run reports
// that the survey was not covered instead of passing over it in silence.
TEST(ValueSurvey, IsNotBuilt) { GTEST_SKIP() << "the reader library is not part of this build"; }
#else

#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "reader/export_pipeline.h"
#include "reader/memory_files.h"
#include "reader/value_survey.h"
#include "support/database_builder.h"
#include "support/linked_filter.h"

using namespace de4reader;
using de4test::Bytes;
using de4test::DatabaseBuilder;
using de4test::LinkedFilter;
using de4test::Text;

namespace {

// One text field of the filter's date shape per column.
std::vector<Field> DateFields(std::size_t count) {
  // The names are D1, D2 and so on. Fields and findings are matched by position, so the count must
  // be that of the surveyed columns.
  std::vector<Field> fields;
  for (std::size_t i = 0; i < count; ++i) {
    // Appended, not "D" + ...: GCC 12 at -O3 warns of an overlap there.
    std::string name(1, 'D');
    name += std::to_string(i + 1);
    fields.push_back({name, 8, ValueType::Text, 8});
  }
  return fields;
}

// Runs one column's texts through a survey of its own, in order, and returns what it found. The
// second argument only has to differ from text to text; no test here checks it.
DateColumnFinding Surveyed(const std::vector<const char *> &texts) {
  DateColumnSurvey survey;
  for (std::size_t i = 0; i < texts.size(); ++i) survey.Observe(texts[i], 100 + i);
  return survey.finding();
}

// The defaults let a row name only what matters to it: {ReadAs::Stored} alone expects a column
// that is left as it is and not marked as kept.
struct Expected {
  ReadAs as;
  DateOrder order = DateOrder::Mdy;
  TieBreak tieBreak = TieBreak::Default;
  bool kept = false;
};

// Each entry of columns is the list of texts of one column, and expected has one entry for each in
// the same order. Counts left out of runDecided are zero, which means that no earlier form had a
// say.
struct DecideCase {
  const char *name;
  DateForm form;
  std::optional<DateOrder> asked;
  std::vector<std::vector<const char *>> columns;
  std::vector<Expected> expected;
  std::size_t runDecided[3] = {};  // by DateOrder, before this form
};

constexpr auto Mdy = DateOrder::Mdy, Dmy = DateOrder::Dmy, Ymd = DateOrder::Ymd;

class DecideReadingsTest : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideReadingsTest, ReadsEachColumnAsItsValuesAndTheOptionsSay) {
  const DecideCase &c = GetParam();
  TypedOptions options;
  options.dateForm = c.form;
  if (c.asked) {
    options.dates.order = *c.asked;
    // The order needs this flag beside it, because month-first is also what applies when nobody
    // asked, and a tie has to tell the two apart.
    options.dateOrderGiven = true;
  }
  std::vector<DateColumnFinding> findings;
  for (const auto &texts : c.columns) findings.push_back(Surveyed(texts));
  RunDateOrders run;
  // Puts the counts of earlier forms into the run before the decision, which reads them when
  // neither the options nor the form's own columns break a tie.
  run.Settle(RunDateOrders::kUnordered, c.runDecided);
  const std::vector<ColumnReading> readings = DecideReadings(options, DateFields(c.columns.size()),
                                                             findings, {}, &run);
  // Stops the test here if the sizes differ, as the loop below indexes both lists.
  ASSERT_EQ(readings.size(), c.expected.size());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(readings[i].as, c.expected[i].as);
    EXPECT_EQ(readings[i].keptAsStored, c.expected[i].kept);
    // The order means nothing for a column that is not read as a date, so it is compared only for
    // dates.
    if (c.expected[i].as == ReadAs::Date) {
      EXPECT_EQ(readings[i].dates.order, c.expected[i].order);
      // The fits are a set with one bit for each order. More than one bit is a tie, and only then
      // does the reason for the choice count.
      if (std::popcount(readings[i].fits) > 1) {
        EXPECT_EQ(readings[i].tieBreak, c.expected[i].tieBreak);
      }
    }
  }
}

// 14/07/36 settles it: 14 is no month and 36 is no day, which leaves day-month-year alone. The
// other two texts also fit month-first.
const std::vector<const char *> kDayFirst = {"05/03/25", "14/07/36", "01/02/99"};
// 07/14/36 fits only month-first, as 14 is no month and 36 is no day.
const std::vector<const char *> kMonthFirst = {"05/03/25", "07/14/36"};
// 05/03/25 fits all three orders and 01/02/99 rules out year-first, since 99 is no day.
// Month-first and day-first are left, and the blank date takes nothing away.
const std::vector<const char *> kTied = {"05/03/25", "01/02/99", "  /  /  "};
// The first text fits only day-first and the second only month-first, so no single order is left
// for the column, though every text is a date in some order.
const std::vector<const char *> kNoOrder = {"14/07/36", "07/14/36", "01/01/01"};

// A tie goes to the order asked for, then to the form's other columns, then to the run's earlier
// forms, then to month-first. A column that looks like dates or times but fits none is marked as
// kept: "25:00:00" does this to a time column. One with "Smith" in it was never a candidate, so it
// is stored without the mark.
INSTANTIATE_TEST_SUITE_P(
    Columns, DecideReadingsTest,
    ::testing::Values(
        DecideCase{"OneOrderFitsEachColumn",
                   DateForm::Auto,
                   std::nullopt,
                   {kDayFirst, kMonthFirst, {"99/12/31", "36/07/14"}},
                   {{ReadAs::Date, Dmy}, {ReadAs::Date, Mdy}, {ReadAs::Date, Ymd}}},
        // Under auto the order asked for only breaks ties.
        DecideCase{"AskedOrderBreaksATieOnly",
                   DateForm::Auto,
                   Dmy,
                   {kMonthFirst, kTied},
                   {{ReadAs::Date, Mdy}, {ReadAs::Date, Dmy, TieBreak::Asked}}},
        DecideCase{"TheFormsOtherColumnsBreakATie",
                   DateForm::Auto,
                   std::nullopt,
                   {kTied, kDayFirst},
                   {{ReadAs::Date, Dmy, TieBreak::OtherColumns}, {ReadAs::Date, Dmy}}},
        DecideCase{"TheRunsOtherFormsBreakATie",
                   DateForm::Auto,
                   std::nullopt,
                   {kTied},
                   {{ReadAs::Date, Dmy, TieBreak::OtherColumns}},
                   {0, 2, 0}},
        DecideCase{"ATieWithNothingElseIsMonthFirst",
                   DateForm::Auto,
                   std::nullopt,
                   {kTied, {"  /  /  "}},
                   {{ReadAs::Date, Mdy, TieBreak::Default}, {ReadAs::Date, Mdy}}},
        DecideCase{"AColumnThatFitsNoOrderStaysAsStored",
                   DateForm::Auto,
                   Dmy,
                   {kNoOrder, {"12:00:00", "25:00:00"}, {"12:00:00", "  :  :  "}},
                   {{ReadAs::Stored, Mdy, TieBreak::Default, true},
                    {ReadAs::Stored, Mdy, TieBreak::Default, true},
                    {ReadAs::Time}}},
        DecideCase{"TextsOfAnotherShapeAreNoDates",
                   DateForm::Auto,
                   std::nullopt,
                   {{"05/03/25", "Smith"}},
                   {{ReadAs::Stored}}},
        // --dates iso: the order asked for (mdy unless given), whatever fits.
        DecideCase{"IsoReadsEveryDateColumnInTheOrderAsked",
                   DateForm::Iso,
                   std::nullopt,
                   {kDayFirst, kNoOrder},
                   {{ReadAs::Date, Mdy}, {ReadAs::Date, Mdy}}},
        DecideCase{"IsoWithAnOrder", DateForm::Iso, Ymd, {kDayFirst}, {{ReadAs::Date, Ymd}}},
        DecideCase{
            "StoredReadsNone", DateForm::Stored, std::nullopt, {kDayFirst}, {{ReadAs::Stored}}}),
    [](const ::testing::TestParamInfo<DecideCase> &param) {
      // The case name becomes part of the test name, so it must be unique and made of letters,
      // digits and underscores.
      return std::string(param.param.name);
    });

// The third column is a tie that the first two break, and it must not be counted: the expected
// number is 2, not 3. Otherwise a guess would weigh as much as evidence when later forms break
// their own ties.
TEST(DecideReadings, TheColumnsDecidedAloneAreToldToTheRun) {
  RunDateOrders run;
  TypedOptions options;
  DecideReadings(options, DateFields(3),
                 {Surveyed(kDayFirst), Surveyed(kDayFirst), Surveyed(kTied)}, {}, &run);
  std::size_t decided[3];
  run.Before(RunDateOrders::kUnordered, decided);
  EXPECT_EQ(decided[static_cast<std::size_t>(Dmy)], 2u);
  EXPECT_EQ(decided[static_cast<std::size_t>(Mdy)], 0u);
}

// --type NAME=date: --date-order when given, else the order the values fit,
// else month-first; a misfit is the typed values' to report.
TEST(DecideReadings, ADateTypeTakesTheOrderAskedElseTheOneTheValuesFit) {
  TypedOptions options;
  // One kind for each field, by position. Naming a column a date takes away the choice of leaving
  // it as stored.
  options.columnKinds = {ColumnKind::Date, ColumnKind::Date};
  const std::vector<DateColumnFinding> findings = {Surveyed(kDayFirst), Surveyed(kNoOrder)};
  // No run is passed here, so the decision has to work without one.
  std::vector<ColumnReading> readings = DecideReadings(options, DateFields(2), findings, {},
                                                       nullptr);
  EXPECT_EQ(readings[0].as, ReadAs::Date);
  EXPECT_EQ(readings[0].dates.order, Dmy);
  // No order fits this column, yet it is still read as dates, month-first. Under auto the same
  // values would have been kept as stored.
  EXPECT_EQ(readings[1].as, ReadAs::Date);
  EXPECT_EQ(readings[1].dates.order, Mdy);
  options.dates.order = Ymd;
  options.dateOrderGiven = true;
  readings = DecideReadings(options, DateFields(2), findings, {}, nullptr);
  // The order asked for wins even over values that fit day-first alone, unlike under auto, where
  // it only breaks ties.
  EXPECT_EQ(readings[0].dates.order, Ymd);
  EXPECT_EQ(readings[1].dates.order, Ymd);
}

// A column of stored numbers: 8 or 4 bytes a value.
NumberFormFinding NumbersSurveyed(std::size_t width,
                                  const std::vector<std::vector<uint8_t>> &values) {
  // The width is fixed for the whole survey, so each value passed in must have that many bytes.
  NumberFormSurvey survey(width);
  for (std::size_t i = 0; i < values.size(); ++i) survey.Observe(values[i], i);
  return survey.finding();
}

// Four columns with four outcomes under auto: a double, a single, nothing but zeros, and letters
// that are taken for no number. The other cases run on the same findings, so a difference in the
// result comes from the options alone.
TEST(DecideReadings, NumbersAsTheSurveyFindsUnlessTheFlagsOrATypeSayOtherwise) {
  const std::vector<Field> fields = {{"D8", 10, ValueType::Bytes8, 2},
                                     {"S4", 5, ValueType::Bytes4, 2},
                                     {"Z8", 10, ValueType::Bytes8, 2},
                                     {"J8", 10, ValueType::Bytes8, 2}};
  // In the order of the fields above. Eight zero bytes read as 0 in every encoding, so that column
  // is Zero with no encoding picked, while a form forced by a flag reads it as a Number.
  const std::vector<NumberFormFinding> findings = {
      NumbersSurveyed(8, {{0, 0, 0, 0, 0, 0x4e, 0x9d, 0x40}, {0, 0, 0, 0, 0, 0x20, 0x45, 0xc0}}),
      NumbersSurveyed(4, {{0, 0, 0x20, 0x40}, {0, 0, 0, 0x3f}}),
      NumbersSurveyed(8, {std::vector<uint8_t>(8, 0)}),
      NumbersSurveyed(8, {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}})};
  struct Case {
    const char *name;
    NumberForm form;
    std::vector<ColumnKind> kinds;
    std::vector<ReadAs> as;
    // Holds no entry for a column that is not a Number, so it can be shorter than the list before
    // it: under auto there are two encodings for four columns.
    std::vector<NumberEncoding> encodings;  // of the columns read as numbers
  } cases[] = {
      {"auto",
       NumberForm::Auto,
       {},
       {ReadAs::Number, ReadAs::Number, ReadAs::Zero, ReadAs::Stored},
       {NumberEncoding::IeeeDouble, NumberEncoding::IeeeSingle}},
      {"mbf for all",
       NumberForm::Mbf,
       {},
       {ReadAs::Number, ReadAs::Number, ReadAs::Number, ReadAs::Number},
       {NumberEncoding::MbfDouble, NumberEncoding::MbfSingle, NumberEncoding::MbfDouble,
        NumberEncoding::MbfDouble}},
      // 4 bytes hold no 64-bit integer: kept as stored.
      {"int64",
       NumberForm::Int64,
       {},
       {ReadAs::Number, ReadAs::Stored, ReadAs::Number, ReadAs::Number},
       {NumberEncoding::Int64, NumberEncoding::Int64, NumberEncoding::Int64}},
      {"types over stored",
       NumberForm::Stored,
       {ColumnKind::Auto, ColumnKind::AsFlags, ColumnKind::Text, ColumnKind::Ieee},
       {ReadAs::Number, ReadAs::Stored, ReadAs::Text, ReadAs::Number},
       {NumberEncoding::IeeeDouble, NumberEncoding::IeeeDouble}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TypedOptions options;
    options.numberForm = c.form;
    // An empty list leaves every column to numberForm. In the last case Auto goes back to the
    // survey's finding although the flag says stored, AsFlags follows the flag, and Ieee forces
    // the letters of J8 to be read as a double.
    options.columnKinds = c.kinds;
    const std::vector<ColumnReading> readings = DecideReadings(options, fields, {}, findings,
                                                               nullptr);
    std::vector<ReadAs> as;
    std::vector<NumberEncoding> encodings;
    for (const ColumnReading &reading : readings) {
      as.push_back(reading.as);
      if (reading.as == ReadAs::Number) encodings.push_back(reading.encoding);
    }
    EXPECT_EQ(as, c.as);
    EXPECT_EQ(encodings, c.encodings);
    // The letters are marked as kept only when the survey had to decide. A forced form or type
    // reads them as a number, so there is nothing to mark.
    EXPECT_EQ(readings[3].keptAsStored, c.form == NumberForm::Auto);
  }
}

// Day-first dates, of which only the third tells the order.
DatabaseBuilder DayFirstDatabase() {
  // The date is stored as six digits without separators. 050325 and 010299 each fit day-first and
  // month-first, and only 140736 rules out month-first, so the result depends on whether the
  // survey gets as far as the third record.
  DatabaseBuilder db;
  db.Field({.name = "WHEN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "NAME", .kind = 1, .displayLength = 8, .width = 8});
  db.AddRecord(0, {Text("050325"), Text("a")})
      .AddRecord(0, {Text("010299"), Text("b")})
      .AddRecord(0, {Text("140736"), Text("c")})
      .AddRaw({0x1A});
  return db;
}

// Collects the first value of each record as it reaches a writer. A null becomes "N", so a date
// that was lost shows up in the comparison instead of as a missing entry.
class Dates : public RecordSink {
 public:
  void Begin(const DocumentInfo &) override {}
  bool Record(const RecordView &record) override {
    // WHEN is the first column in every case, also when it is the only one chosen.
    const ValueView &value = record.values[0];
    texts.push_back(value.kind == ValueKind::Null ? "N" : std::string(value.text));
    return true;
  }
  void End(const ReadOutcome &) override {}
  std::vector<std::string> texts;
};

// The survey must see just the records that will be written. With a limit of 2 the deciding record
// is out of reach, the tie falls to month-first, and 050325 comes out as 2025-05-03 instead of
// 2025-03-05.
TEST(ValueSurvey, TheExportReadsTheOrderFoundInTheRecordsItWrites) {
  const Bytes definition = DayFirstDatabase().Definition();
  const Bytes data = DayFirstDatabase().data;
  struct Case {
    const char *name;
    std::optional<uint64_t> limit;
    std::optional<std::string> columns;
    std::vector<std::string> texts;
    DateOrder order;
    DateOrders fits;
  } cases[] = {
      {"every record",
       std::nullopt,
       std::nullopt,
       {"2025-03-05", "1999-02-01", "1936-07-14"},
       Dmy,
       OrderBit(Dmy)},
      // The third record is not written, so it tells nothing: a tie.
      {"the first two",
       2,
       std::nullopt,
       {"2025-05-03", "1999-01-02"},
       Mdy,
       OrderBit(Mdy) | OrderBit(Dmy)},
      {"the column chosen",
       std::nullopt,
       "WHEN",
       {"2025-03-05", "1999-02-01", "1936-07-14"},
       Dmy,
       OrderBit(Dmy)},
  };
  for (const Case &c : cases)
    for (bool handOff : {false, true}) {
      // Both settings of handOff must give the same readings and texts, so each case runs twice
      // and the trace says which run failed.
      SCOPED_TRACE(c.name + std::string(handOff ? ", handed over" : ""));
      MemoryFiles files;
      files.Add("DOC.DBS", definition);
      // The pipeline is given only the name DOC.DBS and has to find this file itself, though its
      // extension is in lower case.
      files.Add("DOC.dbm", data);
      TextDecoder decoder("cp437");
      ExportOptions options;
      options.limit = c.limit;
      options.columns = c.columns;
      options.handOff = handOff;
      // The readings are there once the pipeline is constructed, before any record goes to a
      // writer, so limit, columns and handOff must be set first.
      ExportPipeline pipeline(LinkedFilter(), files, "DOC.DBS", decoder, options);
      // Guards the indexing below: with no readings, [0] would be undefined.
      ASSERT_FALSE(pipeline.readings().empty());
      EXPECT_EQ(pipeline.readings()[0].as, ReadAs::Date);
      EXPECT_EQ(pipeline.readings()[0].dates.order, c.order);
      // The set of orders is checked beside the one chosen, because the choice alone cannot show
      // whether month-first was found or was only the fallback for a tie.
      EXPECT_EQ(pipeline.readings()[0].fits, c.fits);
      Dates writer;
      // Reads the records again for output, now with the order decided above, so the texts prove
      // that the reading was applied and not just reported.
      pipeline.Read(writer, Target{kTextTarget, "text"});
      EXPECT_EQ(writer.texts, c.texts);
    }
}

}  // namespace

#endif
