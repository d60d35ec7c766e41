// The value maker with a cache of short texts per column, so that a text
// repeated from record to record becomes the same str object again.
#ifndef DE4_PYTHON_TEXT_CACHE_H
#define DE4_PYTHON_TEXT_CACHE_H

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "cell_values.h"
#include "record_block.h"

namespace de4py {

// Texts repeat from record to record: a city, a choice, a date.  Each
// column keeps the short texts it made lately, so that a repeated one is
// the same str object again rather than a new one (which saves the
// conversion, the allocation and, in a DataFrame, the memory).  A column
// whose texts seldom repeat stops looking.  Lives and dies with the
// interpreter's lock held.
class ValueMaker {
 public:
  explicit ValueMaker(std::size_t columns) : columns_(columns) {}
  ~ValueMaker() {
    for (Column &column : columns_) column.Drop();
  }
  ValueMaker(const ValueMaker &) = delete;
  ValueMaker &operator=(const ValueMaker &) = delete;

  // A new reference to the value of `cell`, in column `column`.
  PyObject *Make(const RecordBlock &block, const Cell &cell, std::size_t column) {
    if (cell.kind != Cell::Kind::Text || cell.size > kLongest) return NewValue(block, cell);
    Column &c = columns_[column];
    if (c.off) return NewValue(block, cell);
    std::string_view text = block.BytesOf(cell);
    if (c.entries.empty()) c.entries.resize(kSlots);
    Entry &entry = c.entries[Hash(text) & (kSlots - 1)];
    ++c.lookups;
    if (entry.object != nullptr && entry.size == text.size() &&
        std::memcmp(entry.bytes, text.data(), text.size()) == 0) {
      ++c.hits;
      Py_INCREF(entry.object);
      return entry.object;
    }
    PyObject *made = NewValue(block, cell);
    if (made == nullptr) return nullptr;
    Py_XDECREF(entry.object);
    Py_INCREF(made);
    entry.object = made;
    entry.size = static_cast<uint8_t>(text.size());
    std::memcpy(entry.bytes, text.data(), text.size());
    if (c.lookups == kTrial && c.hits < kTrial / 8) c.Drop();
    return made;
  }

 private:
  static constexpr std::size_t kSlots = 1024;  // a power of two
  static constexpr std::size_t kLongest = 24;
  static constexpr uint32_t kTrial = 8192;  // lookups before a column may stop

  struct Entry {
    PyObject *object = nullptr;
    uint8_t size = 0;
    char bytes[kLongest];
  };
  struct Column {
    std::vector<Entry> entries;
    uint32_t lookups = 0;
    uint32_t hits = 0;
    bool off = false;
    void Drop() {
      for (Entry &entry : entries) Py_XDECREF(entry.object);
      entries.clear();
      entries.shrink_to_fit();
      off = true;
    }
  };

  static uint64_t Hash(std::string_view text) {
    uint64_t hash = text.size();
    for (std::size_t at = 0; at < text.size(); at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + at, std::min<std::size_t>(8, text.size() - at));
      hash = (hash ^ word) * 0x9E3779B97F4A7C15ull;
      hash ^= hash >> 29;
    }
    return hash;
  }

  std::vector<Column> columns_;
};

}  // namespace de4py

#endif
