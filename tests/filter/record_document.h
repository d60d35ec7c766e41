// What the tests of the record read (record_*_test.cpp beside this file)
// share: a document of R.DBS and R.dbm opened as a host opens it, and the
// events and host calls they expect, spelled the same way in each.
#ifndef DE4_TESTS_FILTER_RECORD_DOCUMENT_H
#define DE4_TESTS_FILTER_RECORD_DOCUMENT_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "filter/entry/instance_block.h"
#include "support/database_builder.h"
#include "support/test_host.h"

namespace de4recordtest {

using namespace de4test;

using Events = std::vector<std::string>;

// prefix followed by n in decimal.  (Built by appending: GCC 12 at -O3
// warns falsely about "literal" + std::string.)
inline std::string Numbered(std::string prefix, int64_t n) {
  prefix += std::to_string(n);
  return prefix;
}

// R.DBS and its data file R.dbm, opened as a host does; the host log and
// the recorder start empty after the open.
struct Document {
  TestHost host;
  DatabaseBuilder db;
  std::unique_ptr<Session> session;

  void Open() {
    db.Install(host, "R.DBS");
    session = std::make_unique<Session>(host, "R.DBS");
    ASSERT_EQ(session->Open(), 0);
    host.ClearLog();
    session->recorder.Clear();
  }
  FilterData &data() { return session->block->filterData; }
  Recorder &recorder() { return session->recorder; }
  Events ReadEvents() const { return session->recorder.ReadEvents(); }
  // The calls on the data file only.
  std::vector<std::string> DataFileLog() const {
    std::vector<std::string> out;
    for (const std::string &entry : host.Log())
      if (entry.find(" R.dbm") != std::string::npos) out.push_back(entry);
    return out;
  }
};

// One text field of width 10: records of 13 bytes.
inline constexpr int32_t kL = 13;
inline void OneTextField(DatabaseBuilder &db) {
  db.Field({.name = "T", .kind = 1, .displayLength = 10, .width = 10});
}

inline std::string Break(int32_t position) { return Numbered("5(5,", position) + ")"; }

inline std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto &part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

inline std::vector<std::string> DataFileMiss(int32_t offset) {
  return {"Open 1 R.dbm", Numbered("Seek R.dbm ", offset), "Read R.dbm 2048", "Close R.dbm"};
}

}  // namespace de4recordtest

#endif
