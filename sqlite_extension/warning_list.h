// What the reads of the de4 tables had to tell besides their rows: damaged
// records passed over, values that did not fit their column, texts with
// bytes of no character.  Each table keeps those of its latest scan
// (a scan starts its table's list afresh), which de4_warnings() lists.
#ifndef DE4_SQLITE_EXTENSION_WARNING_LIST_H
#define DE4_SQLITE_EXTENSION_WARNING_LIST_H

#include <cstdint>
#include <string>
#include <vector>

namespace de4sqlite {

struct Warning {
  std::string table;  // the virtual table's name
  std::string file;   // its definition file
  int64_t offset;     // the record's byte offset in the data file; -1: none
  std::string message;
};

// Shared by every connection of the process; each call is whole.
void StartWarnings(const std::string &table);
void AddWarning(Warning warning);
std::vector<Warning> Warnings();

}  // namespace de4sqlite

#endif
