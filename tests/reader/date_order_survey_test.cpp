// The order of a column's dates, and whether a column of times holds
// times, found from the values; a tie broken by the user's order, the
// run's other columns, or month-first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/date_order_survey.h"

using namespace de4reader;

namespace {

// Each is a set with a single order in it, so the rows can join them with |, as in M | D for a
// column that fits both.
constexpr DateOrders M = OrderBit(DateOrder::Mdy), D = OrderBit(DateOrder::Dmy),
                     Y = OrderBit(DateOrder::Ymd);

struct ColumnCase {
  const char *name;
  // A text's place in the list is its record number. A null is not observed but still takes up a
  // number.
  std::vector<const char *> texts;  // null: a value that is not there
  Shape shape;
  DateVerdict verdict;
  DateOrders orders;             // dates, One and Several
  // Must be given in every row whose verdict is None, since the test compares it there; the other
  // rows leave it null.
  const char *misfit = nullptr;  // None
  uint64_t misfitRecord = 0;
  // Decides the century of a two-digit year, and with it whether a 29 February exists.
  int pivot = kDefaultCenturyPivot;
};

class DateColumnSurveyTest : public ::testing::TestWithParam<ColumnCase> {};

// Feeds one column's values to a new survey and checks only those members of the finding that have
// a meaning under its verdict.
TEST_P(DateColumnSurveyTest, FindsTheOrdersThatFitEveryValue) {
  const ColumnCase &c = GetParam();
  DateColumnSurvey survey(c.pivot);
  for (std::size_t i = 0; i < c.texts.size(); ++i)
    if (c.texts[i] != nullptr) survey.Observe(c.texts[i], i);
  const DateColumnFinding finding = survey.finding();
  EXPECT_EQ(finding.shape, c.shape);
  EXPECT_EQ(finding.verdict, c.verdict);
  // Under the other verdicts the set is not compared, so the 0 in those rows is only a filler.
  if (c.verdict == DateVerdict::One || c.verdict == DateVerdict::Several) {
    EXPECT_EQ(finding.orders, c.orders);
  }
  // A column of times can have the verdict One as well, but it has no order of day, month and year
  // to compare.
  if (c.verdict == DateVerdict::One && c.shape == Shape::Date) {
    EXPECT_EQ(OrderBit(finding.order), c.orders);
  }
  if (c.verdict == DateVerdict::None) {
    EXPECT_EQ(finding.misfit.view(), c.misfit);
    EXPECT_EQ(finding.misfit.record, c.misfitRecord);
  }
}

constexpr auto DateShape = Shape::Date, TimeShape = Shape::Time;
constexpr auto One = DateVerdict::One, Several = DateVerdict::Several, None = DateVerdict::None,
               NoEvidence = DateVerdict::NoEvidence;

// Each value strikes out the orders it cannot be read in. In the first row 14/07/36 has no month
// 14 and, read year first, no day 36, so only day-first is left. In
// TheValueThatLeavesNoOrderIsNamed the same value leaves day-first, 01/02/03 fits it, and 07/14/36
// would need a month 14: record 2 is the misfit, and 13/13/13 after it is not named. The lambda's
// names must be unique and made of letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Columns, DateColumnSurveyTest,
    ::testing::Values(
        ColumnCase{"FirstPairAbove12RulesOutMonthFirst",
                   {"05/03/25", "14/07/36", "01/02/99"},
                   DateShape,
                   One,
                   D},
        ColumnCase{
            "SecondPairAbove12RulesOutDayFirst", {"03/05/25", "07/14/36"}, DateShape, One, M},
        ColumnCase{"APairAbove31IsTheYear", {"45/03/12", "99/12/01"}, DateShape, One, Y},
        ColumnCase{
            "SmallPairsFitEveryOrder", {"01/02/03", "10/11/12"}, DateShape, Several, M | D | Y},
        ColumnCase{"AThirdPairAbove31RulesOutYearFirst",
                   {"01/02/99", "12/11/40"},
                   DateShape,
                   Several,
                   M | D},
        ColumnCase{
            "DayAbove12AndYearFirstBothFit", {"13/12/12", "20/01/05"}, DateShape, Several, D | Y},
        ColumnCase{"BlanksAndMissingValuesAreNoEvidence",
                   {"  /  /  ", nullptr, "", "14/07/36", "  /  /  "},
                   DateShape,
                   One,
                   D},
        ColumnCase{"OnlyBlanksTellNothing", {"  /  /  ", nullptr}, DateShape, NoEvidence, 0},
        ColumnCase{"NoValuesTellNothing", {nullptr, ""}, Shape::Unseen, NoEvidence, 0},
        ColumnCase{"TheValueThatLeavesNoOrderIsNamed",
                   {"14/07/36", "01/02/03", "07/14/36", "13/13/13"},
                   DateShape,
                   None,
                   0,
                   "07/14/36",
                   2},
        ColumnCase{"NoDayOfTheCalendarFitsNoOrder",
                   {"01/02/03", "02/30/24"},
                   DateShape,
                   None,
                   0,
                   "02/30/24",
                   1},
        ColumnCase{"LettersFitNoOrder", {"ab/cd/ef"}, DateShape, None, 0, "ab/cd/ef", 0},
        ColumnCase{"PartlyBlankFitsNoOrder", {" 1/02/24"}, DateShape, None, 0, " 1/02/24", 0},
        // With the pivot at 30, 00 is 2000 and has a 29 February; at 0 it
        // is 1900, which has none.
        ColumnCase{"TheLeapDayFollowsThePivot", {"02/29/00"}, DateShape, One, M},
        ColumnCase{"TheLeapDayOf1900IsNone", {"02/29/00"}, DateShape, None, 0, "02/29/00", 0, 0},
        ColumnCase{"TimesOfDay", {"00:00:00", "23:59:59", "  :  :  "}, TimeShape, One, 0},
        ColumnCase{"AnHourOf24IsNoTime",
                   {"12:00:00", "24:00:00", "25:00:00"},
                   TimeShape,
                   None,
                   0,
                   "24:00:00",
                   1},
        ColumnCase{"OnlyBlankTimesTellNothing", {"  :  :  "}, TimeShape, NoEvidence, 0},
        ColumnCase{"DatesAmongTimesAreTexts",
                   {"12:00:00", "01/02/03"},
                   Shape::Text,
                   None,
                   0,
                   "01/02/03",
                   1},
        ColumnCase{
            "OtherTextsAreNoDates", {"01/02/03", "hello"}, Shape::Text, None, 0, "hello", 1}),
    [](const auto &test) { return std::string(test.param.name); });

// The records start at 7, which shows that the finding keeps the number it was handed and not a
// count of its own. 01/02/03 fits all three orders; 02/30/24 fits none, because 30 is neither a
// month nor a day of February.
TEST(DateColumnSurvey, KeepsTheFirstMisfitOnly) {
  DateColumnSurvey survey;
  survey.Observe("01/02/03", 7);
  survey.Observe("02/30/24", 8);
  survey.Observe("ab/cd/ef", 9);
  const DateColumnFinding finding = survey.finding();
  EXPECT_EQ(finding.verdict, DateVerdict::None);
  EXPECT_EQ(finding.misfit.view(), "02/30/24");
  EXPECT_EQ(finding.misfit.record, 8u);
  // The values after the misfit are still counted, although they no longer change it.
  EXPECT_EQ(finding.values, 3u);
}

struct TieCase {
  const char *name;
  DateOrders orders;
  // Null when the user asked for no order.
  const DateOrder *asked;
  // How many other columns of the run settled on each order; an entry for an order outside the tie
  // has no effect.
  std::size_t decided[3];  // by DateOrder: mdy, dmy, ymd
  DateOrder order;
  TieBreak by;
};

// Named objects, because a row holds the address of the asked order and an enumerator has none. At
// namespace scope they outlive the rows that point to them.
constexpr DateOrder kDmy = DateOrder::Dmy, kYmd = DateOrder::Ymd;

class BreakDateTieTest : public ::testing::TestWithParam<TieCase> {};

TEST_P(BreakDateTieTest, TakesTheAskedOrderThenTheRunsThenMonthFirst) {
  const TieCase &c = GetParam();
  const DateOrderChoice choice = BreakDateTie(c.orders, c.asked, c.decided);
  EXPECT_EQ(choice.order, c.order);
  // The reason is checked too, since the same order can come about in two ways: month-first wins
  // both an even count of columns and a tie without any evidence.
  EXPECT_EQ(choice.by, c.by);
}

// The three sources are tried in turn, each only within the tie. Asked for day-first, M | D gives
// it against five month-first columns. Asked for year-first, which M | D lacks, the two day-first
// columns decide. Counts of 2 and 2 give the earlier order, month-first, still credited to the
// other columns; four year-first columns do not count for M | D, so the default decides.
INSTANTIATE_TEST_SUITE_P(
    Ties, BreakDateTieTest,
    ::testing::Values(
        TieCase{"TheAskedOrder", M | D, &kDmy, {5, 0, 0}, DateOrder::Dmy, TieBreak::Asked},
        TieCase{"AnAskedOrderOutsideTheTieIsPassedOver",
                M | D,
                &kYmd,
                {0, 2, 0},
                DateOrder::Dmy,
                TieBreak::OtherColumns},
        TieCase{"TheOrderOfMostOtherColumns",
                M | D | Y,
                nullptr,
                {1, 3, 0},
                DateOrder::Dmy,
                TieBreak::OtherColumns},
        TieCase{"OtherColumnsOutsideTheTieCountForNothing",
                M | D,
                nullptr,
                {0, 0, 4},
                DateOrder::Mdy,
                TieBreak::Default},
        TieCase{"EvenColumnsTakeTheFirstOrder",
                M | D,
                nullptr,
                {2, 2, 0},
                DateOrder::Mdy,
                TieBreak::OtherColumns},
        TieCase{"MonthFirstByDefault",
                M | D | Y,
                nullptr,
                {0, 0, 0},
                DateOrder::Mdy,
                TieBreak::Default},
        TieCase{"WithoutMonthFirstTheFirstOfTheTie",
                D | Y,
                nullptr,
                {0, 0, 0},
                DateOrder::Dmy,
                TieBreak::Default}),
    [](const auto &test) { return std::string(test.param.name); });

}  // namespace
