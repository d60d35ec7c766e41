// Databases that more than one file of de4's tests runs it on.
#ifndef DE4_TESTS_DE4_DE4_DATABASES_H
#define DE4_TESTS_DE4_DE4_DATABASES_H

#include "support/database_builder.h"

namespace de4test {

// A small database with a text field and a plain formatted text field:
// the first never gives NULL (spaces give the empty text), the second
// gives NULL when its data holds a 0 byte.
inline DatabaseBuilder NullAndEmptyDatabase() {
  DatabaseBuilder db;
  db.Field({.name = "TEXT", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PLAIN", .kind = 2, .displayLength = 3, .width = 3, .style = 0});
  db.AddRecord(0, {Text("    "), {0, 0, 0}}).AddRecord(0, {Text("x"), Text("abc")}).AddRaw({0x1A});
  return db;
}

// Enough records that a run is still writing when it is stopped.
inline DatabaseBuilder BigDatabase() {
  DatabaseBuilder big;
  big.Field({.name = "TEXT", .kind = 1, .displayLength = 40, .width = 40});
  const Bytes record = big.Record(0, {Text("a text long enough to fill some bytes")});
  for (int i = 0; i < 400000; ++i) big.data.insert(big.data.end(), record.begin(), record.end());
  big.AddRaw({0x1A});
  return big;
}

}  // namespace de4test

#endif
