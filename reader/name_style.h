// How column and table names are written (--names): as stored, in lower
// case, or in snake case, which SQL takes unquoted ("CUST NO" gives
// cust_no).  The
// result still goes through the one rule for names (unique_names.h).
#ifndef DE4_READER_NAME_STYLE_H
#define DE4_READER_NAME_STYLE_H

#include <cstdint>
#include <string>
#include <string_view>

#include "named_values.h"
#include "records.h"

namespace de4reader {

enum class NameStyle : uint8_t { AsIs, Lower, Snake };
inline constexpr Named<NameStyle> kNameStyles[] = {
    {NameStyle::AsIs, "as-is"}, {NameStyle::Lower, "lower"}, {NameStyle::Snake, "snake"}};

// "as-is", "lower", "snake"; false for another name.
[[nodiscard]] bool ParseNameStyle(std::string_view name, NameStyle *style);

// `name` (UTF-8) in `style`.  Lower: every letter in lower case.  Snake:
// a name that SQL takes without quotes: ASCII letters in lower case and
// digits, the letters beyond ASCII spelled in ASCII (ascii_letters.h: Größe
// gives grosse), one _ for each run of other characters, none at either
// end, a _ before a leading digit, and one after a name that SQL keeps for
// itself (reserved_words.h: order gives order_); it may come out empty
// (fieldN, by the rule for names).
std::string StyledName(std::string_view name, NameStyle style);
// The name of `field` in `style`: a column the reader makes itself (the
// Boolean that tells deleted records, deleted_records.h) keeps its name,
// which every style takes as it is.
std::string StyledFieldName(const Field &field, NameStyle style);
// Whether `styled`, a name StyledName gave in `style`, ends in the _ it
// adds to a name SQL keeps for itself.
bool EndsAfterReservedWord(std::string_view styled, NameStyle style);

// A sink that hands the fields on under their styled names.
class StyledNames : public RecordSink {
 public:
  StyledNames(RecordSink &next, NameStyle style) : next_(next), style_(style) {}
  void Begin(const DocumentInfo &info) override;
  bool Record(const RecordView &record) override { return next_.Record(record); }
  void End(const ReadOutcome &outcome) override { next_.End(outcome); }

 private:
  RecordSink &next_;
  NameStyle style_;
};

}  // namespace de4reader

#endif
