// One record read, done the way a host does it, for the tests of the value
// decoders: each case builds a database whose first record holds the field
// under test and looks at what routines 9 and 5 received.
#ifndef DE4_TESTS_SUPPORT_RECORD_READ_H
#define DE4_TESTS_SUPPORT_RECORD_READ_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/database_builder.h"
#include "support/test_host.h"

namespace de4test {

// A field offset far past the record: the record itself is fetched, the
// field's own bytes are not there.
constexpr uint16_t kBeyondTheData = 100;

// What a row expects when the record read ends with routine 5(2, 0) and no
// value for the field under test.
inline const std::string kAbandoned = "abandoned";

struct RecordRead {
  std::vector<std::string> events;     // routine 9 and 5 calls, in order
  std::vector<std::string> hostCalls;  // calls on the files during the read
};

// The data file of `db` becomes one record: the status byte 0, then
// `afterStatus` from byte 1 on, padded with 0 to the record length.  Bytes
// beyond the record length follow it in the data file.
inline void PutFirstRecord(DatabaseBuilder &db, const Bytes &afterStatus) {
  db.data = Cat({{0}, afterStatus});
  auto length = static_cast<std::size_t>(db.RecordLength());
  if (db.data.size() < length) db.data.resize(length, 0);
}

// Opens `db`, announces its fields (so the recorder knows each field's value
// type) and makes exactly one record read: routine 5 asks to stop at once.
inline RecordRead ReadFirstRecord(const DatabaseBuilder &db) {
  TestHost host;
  db.Install(host, "VALUES.DBS");
  Session session(host, "VALUES.DBS");
  RecordRead read;
  if (session.Open() != 0) {
    ADD_FAILURE() << "the document does not open";
    return read;
  }
  session.Section();
  host.ClearLog();
  session.recorder.onBreak = [](int32_t, int32_t) { return 1; };
  session.Read();
  read.events = session.recorder.ReadEvents();
  read.hostCalls = host.Log();
  EXPECT_EQ(host.OpenByFilter(), 0);
  return read;
}

// The events of a record read in which the fields ahead of the one under
// test gave `before` and that field gave `value` ("'text'", "null", "i:-1",
// ...) and ended the record, or abandoned it when `value` is kAbandoned.
inline std::vector<std::string> ExpectedEvents(const std::string &value,
                                               std::vector<std::string> before = {}) {
  std::vector<std::string> events;
  for (const std::string &v : before) events.push_back("9 " + v);
  if (value == kAbandoned) {
    events.push_back("5(2,0)");
  } else {
    events.push_back("9 " + value);
    events.push_back("5(5,0)");
  }
  return events;
}

// Names each test of a case table after its row's `name`.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row> &row) const {
    return row.param.name;
  }
};

}  // namespace de4test

#endif
