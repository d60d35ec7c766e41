/*
 * Turns the untyped routine table that getRtns fills into typed entry points, and reads two text
 * items through them. FromGetRtns takes the positions one by one and throws at the first empty
 * one, so a caller gets a complete set or none. BuildDate and BuildTime go through getInfo and
 * give an empty string when it is null or does not return 1.
 */
#include "filter_entries.h"

#include <cstring>

#include "reader_error.h"

namespace de4reader {

namespace {

template <typename Entry>
void Take(const De4Routine *table, int position, Entry &entry, const std::string &what) {
  if (table[position] == nullptr)
    throw Error(Cause::Failure,
                what + " gave no entry point at position " + std::to_string(position));
  entry = reinterpret_cast<Entry>(table[position]);
}

// An information item that is a NUL-terminated text of `size` bytes.
std::string InfoText(const FilterEntries &entries, uint16_t item, std::size_t size) {
  char buffer[32] = {};
  if (size >= sizeof buffer || entries.getInfo == nullptr || entries.getInfo(buffer, item) != 1)
    return {};
  return std::string(buffer, strnlen(buffer, size));
}

}  // namespace

FilterEntries FilterEntries::FromGetRtns(decltype(&VwGetRtns) getRtns, const std::string &what) {
  // Zeroed first, so that a position getRtns leaves alone is null and Take reports it.
  De4Routine table[DE4_ENTRY_TABLE_MAX] = {};
  getRtns(table, kEntryTableVersion);
  FilterEntries entries;
  // Positions skipped here, such as 3 and 4, may be empty without an error.
  Take(table, 0, entries.streamOpen, what);
  Take(table, 1, entries.streamSection, what);
  Take(table, 2, entries.streamRead, what);
  Take(table, 5, entries.getInfo, what);
  Take(table, 6, entries.getData, what);
  Take(table, 7, entries.setData, what);
  Take(table, 8, entries.localUp, what);
  Take(table, 9, entries.localDown, what);
  Take(table, 10, entries.allocProc, what);
  Take(table, 11, entries.freeProc, what);
  Take(table, 12, entries.setUser, what);
  Take(table, 13, entries.setSoRtn, what);
  Take(table, 14, entries.streamClose, what);
  Take(table, 17, entries.streamReadRecord, what);
  return entries;
}

std::string FilterEntries::BuildDate() const { return InfoText(*this, 8, 12); }
std::string FilterEntries::BuildTime() const { return InfoText(*this, 9, 9); }

}  // namespace de4reader
