/*
 * Parses JSON text back with nlohmann and compares it with a capture's records, stopping in Broken
 * at the first difference. An array is parsed whole and JSON Lines one line at a time, but both
 * hand their records to the same object check. Records are paired by position, so a changed order
 * is a fault too. Parse errors surface as library exceptions and are turned into Broken at the
 * end.
 */
#include "support/json_checks.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "reader/column_names.h"
#include "support/broken_output.h"

namespace de4test {

using de4reader::ValueKind;

namespace {

void CheckJsonObject(const nlohmann::json &object, const KeptRecord &record,
                     const std::vector<std::string> &keys, std::size_t r) {
  // With distinct keys, equal sizes and each key found below leave no room for an extra member.
  if (!object.is_object() || object.size() != record.size())
    Broken("JSON: record %zu is not an object of %zu members", r, record.size());
  for (std::size_t v = 0; v < record.size(); ++v) {
    auto member = object.find(keys[v]);
    if (member == object.end()) Broken("JSON: record %zu lacks its key %zu", r, v);
    const Value &value = record[v];
    bool same = false;
    switch (value.kind) {
      case ValueKind::Null: same = member->is_null(); break;
      case ValueKind::Integer:
        same = member->is_number_integer() && member->get<int64_t>() == value.integer;
        break;
      // Any JSON number will do, so a real 2.0 may be written as 2; an integer value, by contrast,
      // refuses 2.0.
      case ValueKind::Real:
        same = member->is_number() && member->get<double>() == value.real;
        break;
      // Stored bytes land here as well as texts: their hex digits are in value.text.
      default: same = member->is_string() && member->get<std::string>() == value.text;
    }
    if (!same) Broken("JSON: record %zu value %zu does not read back", r, v);
  }
}

}  // namespace

void CheckJson(const std::string &text, const Capture &read, bool lines) {
  const std::vector<std::string> keys = de4reader::ColumnNames(read.info.fields);
  try {
    if (!lines) {
      nlohmann::json array = nlohmann::json::parse(text);
      if (!array.is_array() || array.size() != read.kept().size())
        Broken("JSON: not an array of %zu records", read.kept().size());
      for (std::size_t r = 0; r < read.kept().size(); ++r)
        CheckJsonObject(array[r], read.kept()[r], keys, r);
      return;
    }
    std::size_t r = 0;
    std::string_view rest(text);
    while (!rest.empty()) {
      std::size_t end = rest.find('\n');
      // Checked before substr and remove_prefix, which need a real position in end.
      if (end == std::string_view::npos) Broken("JSON Lines: the last line has no line feed");
      if (r >= read.kept().size()) Broken("JSON Lines: more lines than records");
      CheckJsonObject(nlohmann::json::parse(rest.substr(0, end)), read.kept()[r], keys, r);
      ++r;
      rest.remove_prefix(end + 1);
    }
    // Too few lines show up only after the loop; empty text passes when no records were kept.
    if (r != read.kept().size())
      Broken("JSON Lines: %zu lines for %zu records", r, read.kept().size());
  } catch (const nlohmann::json::exception &error) {
    Broken("%s: %s", lines ? "JSON Lines" : "JSON", error.what());
  }
}

}  // namespace de4test
