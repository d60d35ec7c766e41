/*
 * Lays records out in aligned columns while holding only the first of them. Begin takes alignment
 * and starting widths from the fields; Record then collects formatted cells until a look-ahead
 * limit is reached, when StartStreaming widens the columns to fit, writes header, rule and held
 * rows, and sets streaming_. After that each record goes straight through Format and WriteLine.
 * Cells lie end to end in one string, beside an array of the offsets where they stop.
 */
#include "table_writer.h"

#include <algorithm>
#include <charconv>

#include "reader/printable_text.h"
#include "text_table.h"

namespace de4writers {

using de4reader::ValueKind;

void TableWriter::Begin(const de4reader::DocumentInfo &info) {
  const std::size_t n = info.fields.size();
  alignRight_.assign(n, false);
  widths_.assign(n, 0);
  header_.clear();
  headerEnds_.clear();
  for (std::size_t c = 0; c < n; ++c) {
    const de4reader::ValueType type = info.fields[c].type;
    alignRight_[c] = type == de4reader::ValueType::Integer ||
                     type == de4reader::ValueType::Float64 || type == de4reader::ValueType::Float32;
    std::size_t start = header_.size();
    de4reader::AppendPrintable(info.fields[c].name, header_);
    headerEnds_.push_back(static_cast<uint32_t>(header_.size()));
    // Measured on the printable form just appended, since that is what WriteLine puts out, and it
    // may differ in length from the raw name.
    widths_[c] = DisplayWidth(std::string_view(header_).substr(start));
  }
}

void TableWriter::Format(const de4reader::RecordView &record) {
  for (const de4reader::ValueView &value : record.values) {
    switch (value.kind) {
      case ValueKind::Null: cells_ += "NULL"; break;
      case ValueKind::Integer: {
        char digits[24];
        auto end = std::to_chars(digits, digits + sizeof digits, value.integer).ptr;
        cells_.append(digits, end);
        break;
      }
      case ValueKind::Bytes: {
        char hex[32];
        // At most 16 bytes are shown, two digits each, which just fills hex: a value of 40 bytes
        // also gives 32 digits, with no mark that it was cut.
        std::size_t n = std::min<std::size_t>(value.bytes.size(), 16);
        cells_.append(hex, de4reader::WriteHex(value.bytes.first(n), hex));
        break;
      }
      case ValueKind::Text:
      default:
        if (value.text.empty())
          cells_ += "\"\"";
        else
          de4reader::AppendPrintable(value.text, cells_);
        break;
    }
    // Offsets run on across held records: cells of 2, 4, 3 and 1 bytes give 2, 6, 9, 10.
    ends_.push_back(static_cast<uint32_t>(cells_.size()));
  }
}

void TableWriter::WriteLine(const std::string &cells, const uint32_t *ends) {
  std::size_t start = 0;
  for (std::size_t c = 0; c < widths_.size(); ++c) {
    std::string_view cell(cells.data() + start, ends[c] - start);
    start = ends[c];
    std::size_t width = DisplayWidth(cell);
    // Widths are fixed once streaming starts, so a later cell may be wider; without the test the
    // unsigned subtraction would wrap to a huge gap.
    std::size_t gap = widths_[c] > width ? widths_[c] - width : 0;
    if (c > 0) out_.Put("  ");
    bool right = alignRight_[c];
    if (right) out_.PutSpaces(gap);
    out_.Put(cell);
    // No padding after the last column: lines end without blanks.
    if (!right && c + 1 < widths_.size()) out_.PutSpaces(gap);
  }
  out_.Put('\n');
}

void TableWriter::StartStreaming() {
  const std::size_t n = widths_.size();
  // Widths from what is held.
  for (std::size_t row = 0; n > 0 && row < ends_.size() / n; ++row) {
    for (std::size_t c = 0; c < n; ++c) {
      std::size_t i = row * n + c;
      std::size_t start = i == 0 ? 0 : ends_[i - 1];
      widths_[c] = std::max(widths_[c],
                            DisplayWidth(std::string_view(cells_).substr(start, ends_[i] - start)));
    }
  }
  WriteLine(header_, headerEnds_.data());
  std::string rule;
  std::vector<uint32_t> ruleEnds;
  for (std::size_t w : widths_) {
    rule.append(w, '-');
    ruleEnds.push_back(static_cast<uint32_t>(rule.size()));
  }
  WriteLine(rule, ruleEnds.data());
  for (std::size_t row = 0; n > 0 && row < ends_.size() / n; ++row) {
    // Each held row's cell ends, counted from the row's start.
    std::size_t base = row == 0 ? 0 : ends_[row * n - 1];
    // WriteLine counts from the start of its own string. With two columns and ends 2, 6, 9, 10,
    // the second row has base 6 and ends 3, 4.
    std::vector<uint32_t> rowEnds(n);
    for (std::size_t c = 0; c < n; ++c)
      rowEnds[c] = static_cast<uint32_t>(ends_[row * n + c] - base);
    std::string rowCells = cells_.substr(base, ends_[row * n + n - 1] - base);
    WriteLine(rowCells, rowEnds.data());
  }
  cells_.clear();
  ends_.clear();
  streaming_ = true;
}

bool TableWriter::Record(const de4reader::RecordView &record) {
  if (streaming_) {
    cells_.clear();
    ends_.clear();
    Format(record);
    WriteLine(cells_, ends_.data());
    return true;
  }
  Format(record);
  const std::size_t n = widths_.size();
  // Tested after the record is held, so the one that crosses a limit still counts towards the
  // widths. The test of n keeps a document without fields from dividing by zero.
  if ((n > 0 && ends_.size() / n >= lookAheadRecords_) || cells_.size() >= lookAheadBytes_)
    StartStreaming();
  return true;
}

void TableWriter::End(const de4reader::ReadOutcome &) {
  // A document that ends within the look-ahead is still held here; one with no records gets its
  // header and rule.
  if (!streaming_) StartStreaming();
  out_.Flush();
}

}  // namespace de4writers
