/*
 * Holds the process's warnings in one mutex-guarded list: a scan first clears its table's entries,
 * then adds its own, and readers get a copy.
 */
#include "warning_list.h"

#include <algorithm>
#include <mutex>

namespace de4sqlite {

namespace {

std::mutex &Guard() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Warning> &List() {
  static std::vector<Warning> list;
  return list;
}

}  // namespace

void StartWarnings(const std::string &table) {
  std::lock_guard<std::mutex> lock(Guard());
  std::erase_if(List(), [&](const Warning &warning) { return warning.table == table; });
}

void AddWarning(Warning warning) {
  std::lock_guard<std::mutex> lock(Guard());
  List().push_back(std::move(warning));
}

std::vector<Warning> Warnings() {
  std::lock_guard<std::mutex> lock(Guard());
  // The copy is finished before the lock is released.
  return List();
}

}  // namespace de4sqlite
