// Writes the forms the extension's shell tests read into the folder given
// (support/database_generator.h: one main for every generator).
#include "de4/de4_databases.h"
#include "support/database_builder.h"
#include "support/database_generator.h"

using namespace de4test;

namespace {

// A choice field whose list is empty: the second record's choice cannot be
// read, so the read stops there unless damaged records are passed over.
DatabaseBuilder DamagedInTheMiddle() {
  DatabaseBuilder db;
  const uint8_t empty = db.AddChoiceList({}, 0);
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "PICK", .kind = 8, .displayLength = 4, .width = 1, .style = empty});
  db.AddRecord(0, {Text("one"), {0}})
      .AddRecord(0, {Text("bad"), {1}})
      .AddRecord(0, {Text("two"), {0}})
      .AddRaw({0x1A});
  return db;
}

// A form of dates, and the same form once its second record's date is one
// no calendar has: copied over the first, it changes under a table whose
// column was typed by the first.
DatabaseBuilder Dated(const char *secondDate) {
  DatabaseBuilder db;
  db.Field({.name = "NAME", .kind = 1, .displayLength = 4, .width = 4})
      .Field({.name = "DAY", .kind = 4, .displayLength = 8, .width = 6});
  db.AddRecord(0, {Text("one"), Text("031589")})
      .AddRecord(0, {Text("two"), Text(secondDate)})
      .AddRaw({0x1A});
  return db;
}

const Shape kShapes[] = {
    {"DATED", [] { return DatabaseFiles("DATED", Dated("123199")); }},
    {"REDATED", [] { return DatabaseFiles("REDATED", Dated("991589")); }},
    {"EVERY", [] { return DatabaseFiles("EVERY", EveryKindDatabase()); }},
    {"MIDBAD", [] { return DatabaseFiles("MIDBAD", DamagedInTheMiddle()); }},
};

}  // namespace

const Generator de4test::kGenerator = {.program = "sqlite_extension_forms", .shapes = kShapes};
