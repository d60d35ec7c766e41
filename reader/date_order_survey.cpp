/*
 * Narrows down the date orders a column's values allow, or checks them as times, and settles ties
 * between orders. Each value goes through Observe to Look, which updates the shape, the open
 * orders and the first misfit; finding() turns that state into a verdict. Observe also keeps the
 * values that changed the state, and Follow replays these to join a later part of the column.
 */
#include "reader/date_order_survey.h"

#include <algorithm>
#include <bit>

namespace de4reader {

std::size_t OrdersIn(DateOrders orders, DateOrder (&out)[3]) {
  std::size_t count = 0;
  for (const auto &named : kDateOrders)
    if ((orders & OrderBit(named.value)) != 0) out[count++] = named.value;
  return count;
}

void DateColumnSurvey::KeepMisfit(std::string_view text, uint64_t record) {
  // The first misfit stays, whether a date, a time or another text caused it.
  if (misfitKept_) return;
  misfitKept_ = true;
  misfit_.length = static_cast<uint8_t>(std::min(text.size(), sizeof misfit_.text));
  std::copy_n(text.data(), misfit_.length, misfit_.text);
  misfit_.record = record;
}

void DateColumnSurvey::Observe(std::string_view text, uint64_t record) {
  if (text.empty()) return;
  // The state is copied before Look so that a change can be told afterwards; a value that changes
  // nothing is not stored.
  const Shape shapeBefore = shape_.shape();
  const DateOrders ordersBefore = orders_;
  const bool timeMisfitBefore = timeMisfit_;
  const bool first = values_ == 0 && shapeBefore == Shape::Unseen;
  Look(text, record);
  if (first || shape_.shape() != shapeBefore || orders_ != ordersBefore ||
      timeMisfit_ != timeMisfitBefore)
    turns_.push_back(Turn{std::string(text), record});
}

void DateColumnSurvey::Follow(const DateColumnSurvey &later) {
  // The sum is taken first because the replay counts too: 5 values here and 100 later with 3 turns
  // would end at 8 at most, not 105.
  const uint64_t values = values_ + later.values_;
  for (const Turn &turn : later.turns_) Observe(turn.text, turn.record);
  values_ = values;
}

void DateColumnSurvey::Look(std::string_view text, uint64_t record) {
  shape_.Observe(text);
  switch (shape_.shape()) {
    case Shape::Date: {
      if (orders_ == 0) {
        ++values_;
        return;
      }
      // Each order still open is tried as --date-order reads it, so that
      // the survey and the reading agree on every day of the calendar.
      char iso[kIsoDateLength];
      DateOrders fits = 0;
      for (const auto &named : kDateOrders) {
        if ((orders_ & OrderBit(named.value)) == 0) continue;
        const Fit fit = DateToIso(text, DateSettings{named.value, centuryPivot_}, iso);
        // A blank date leaves before the count and the orders are touched, so it rules nothing
        // out.
        if (fit == Fit::Missing) return;
        if (fit == Fit::Ok) fits |= OrderBit(named.value);
      }
      ++values_;
      // Orders are only ever removed. The pairs 13, 12, 11 leave day-first and year-first; 25, 12,
      // 99 after them leaves day-first alone.
      orders_ &= fits;
      if (orders_ == 0) KeepMisfit(text, record);
      return;
    }
    case Shape::Time: {
      const Fit fit = CheckTime(text);
      if (fit == Fit::Missing) return;
      ++values_;
      if (fit == Fit::DoesNotFit) {
        timeMisfit_ = true;
        KeepMisfit(text, record);
      }
      return;
    }
    default:
      // Texts of another shape (or dates among times): no dates at all.
      KeepMisfit(text, record);
      return;
  }
}

DateColumnFinding DateColumnSurvey::finding() const {
  DateColumnFinding finding;
  finding.shape = shape_.shape();
  finding.values = values_;
  switch (finding.shape) {
    case Shape::Unseen: return finding;
    case Shape::Text:
      finding.verdict = DateVerdict::None;
      finding.misfit = misfit_;
      return finding;
    case Shape::Time:
      if (values_ == 0) return finding;
      finding.verdict = timeMisfit_ ? DateVerdict::None : DateVerdict::One;
      if (timeMisfit_) finding.misfit = misfit_;
      return finding;
    case Shape::Date: break;
  }
  // A column of blank dates has a shape but no counted value, and keeps the verdict NoEvidence
  // although every order is still open.
  if (values_ == 0) return finding;
  finding.orders = orders_;
  const int count = std::popcount(orders_);
  if (count == 0) {
    finding.verdict = DateVerdict::None;
    finding.misfit = misfit_;
  } else if (count == 1) {
    finding.verdict = DateVerdict::One;
    DateOrder only[3];
    // With one bit set, OrdersIn fills only the first element.
    OrdersIn(orders_, only);
    finding.order = only[0];
  } else {
    finding.verdict = DateVerdict::Several;
  }
  return finding;
}

DateOrderChoice BreakDateTie(DateOrders orders, const DateOrder *asked,
                             const std::size_t (&decidedColumns)[3]) {
  // The order asked for counts only if it fits the column; otherwise the tie is settled as if none
  // was given.
  if (asked != nullptr && (orders & OrderBit(*asked)) != 0) return {*asked, TieBreak::Asked};
  DateOrder tie[3];
  const std::size_t count = OrdersIn(orders, tie);
  std::size_t most = 0;
  DateOrderChoice choice;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t columns = decidedColumns[static_cast<std::size_t>(tie[i])];
    // Strictly more is needed, so equal counts go to the earlier order in kDateOrders, and an
    // order no column was decided in is not chosen here.
    if (columns > most) {
      most = columns;
      choice = {tie[i], TieBreak::OtherColumns};
    }
  }
  if (most > 0) return choice;
  // An empty set has to end here, as tie[0] would not have been filled.
  if (count == 0 || (orders & OrderBit(DateOrder::Mdy)) != 0)
    return {DateOrder::Mdy, TieBreak::Default};
  return {tie[0], TieBreak::Default};
}

}  // namespace de4reader
