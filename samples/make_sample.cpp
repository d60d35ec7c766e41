// Writes the bundled sample database, CUSTOMER.DBS and CUSTOMER.dbm, into
// the directory given (default: the current one; database_generator.h).
//
// It holds one field of every kind the filter decodes, texts in code page
// 437, values that are missing (NULL) next to texts that are empty, two
// deleted records and the end marker after the last record.
#include <string>

#include "support/database_builder.h"
#include "support/database_generator.h"

using namespace de4test;

namespace {

// Text fields are stored padded with spaces to their width.
Bytes Padded(const std::string &text, std::size_t width) {
  std::string padded = text;
  padded.resize(width, ' ');
  return Text(padded);
}

DatabaseBuilder Customer() {
  DatabaseBuilder db;
  const uint8_t postcodeMask = db.AddMask("00000-0000");
  const uint8_t statuses = db.AddChoiceList({"Active", "Dormant", "Closed"});
  db.Field({.name = "CUST NO",
            .kind = 3,
            .displayLength = 5,
            .width = 2,
            .subtype = 0,
            .integerDigits = 5})
      .Field({.name = "NAME", .kind = 1, .displayLength = 20, .width = 20})
      .Field({.name = "PHONE", .kind = 2, .displayLength = 14, .width = 10, .style = 4})
      .Field({.name = "TAX ID", .kind = 2, .displayLength = 11, .width = 9, .style = 3})
      .Field({.name = "POSTCODE",
              .kind = 2,
              .displayLength = 10,
              .width = 9,
              .subtype = postcodeMask,
              .style = 127})
      .Field({.name = "REGION", .kind = 2, .displayLength = 3, .width = 3, .style = 0})
      .Field({.name = "VISITS",
              .kind = 3,
              .displayLength = 3,
              .width = 1,
              .subtype = 0,
              .integerDigits = 3})
      .Field({.name = "POINTS",
              .kind = 3,
              .displayLength = 9,
              .width = 4,
              .subtype = 0,
              .integerDigits = 9})
      .Field({.name = "BALANCE",
              .kind = 3,
              .displayLength = 10,
              .width = 8,
              .subtype = 1,
              .integerDigits = 7})
      .Field({.name = "DISCOUNT",
              .kind = 3,
              .displayLength = 5,
              .width = 4,
              .subtype = 2,
              .integerDigits = 2})
      .Field({.name = "SINCE", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "CALL AT", .kind = 5, .displayLength = 8, .width = 6})
      .Field({.name = "STATUS", .kind = 8, .displayLength = 7, .width = 1, .style = statuses})
      .Field({.name = "NOTES", .kind = 1, .displayLength = 30, .width = 30});

  const Bytes none = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // CUST NO, NAME, PHONE, TAX ID, POSTCODE, REGION, VISITS, POINTS,
  // BALANCE, DISCOUNT, SINCE, CALL AT, STATUS, NOTES.  BALANCE and DISCOUNT
  // are handed over as stored bytes, undecoded; the sample puts IEEE numbers
  // in them only so that they hold something.
  db.AddRecord(0, {Le16(1001),
                   Padded("  Ann Smith", 20),
                   Text("5551234567"),
                   Text("123456789"),
                   Text("021341234"),
                   Text("NE "),
                   {12},
                   Le32(1500),
                   LeDouble(1875.5),
                   LeFloat(2.5f),
                   Text("031589"),
                   Text("093000"),
                   {1},
                   Padded("Pays \"on time\", mostly", 30)});
  db.AddRecord(1, {Le16(1002),
                   Padded("Deleted Customer", 20),
                   Text("5550000000"),
                   Text("000000000"),
                   Text("000000000"),
                   Text("XX "),
                   {1},
                   Le32(1),
                   LeDouble(0),
                   LeFloat(0),
                   Text("010190"),
                   Text("000000"),
                   {2},
                   Padded("removed", 30)});
  // "J\x81rgen M\x81ller": the u-umlaut is 0x81 in code page 437.  A short
  // phone number and postcode, no tax id, no region, visits or start date,
  // and notes that are all spaces: an empty text, not a missing one.
  db.AddRecord(0, {Le16(1003),
                   Padded("J\x81rgen M\x81ller", 20),
                   Text("5559"),
                   none,
                   Text("80331"),
                   none,
                   {0x80},
                   Le32(static_cast<uint32_t>(-250)),
                   LeDouble(-42.25),
                   LeFloat(0),
                   none,
                   Text("171500"),
                   {3},
                   Padded("", 30)});
  db.AddRecord(2, {Le16(1004),
                   Padded("O'Brien, Pat", 20),
                   Text("5557654321"),
                   Text("987654321"),
                   Text("100011000"),
                   Text("W  "),
                   {0xFF},
                   Le32(0x80000000u),
                   LeDouble(0),
                   LeFloat(10),
                   Text("120199"),
                   Text("080000"),
                   {0},
                   Padded("Prefers e-mail; tab\tinside", 30)});
  db.AddRecord(3, {Le16(1005), Padded("Also Deleted", 20)});
  // "Chlo\x82 Dubois": e-acute is 0x82 in code page 437.
  db.AddRecord(0, {Le16(static_cast<uint16_t>(-32767)),
                   Padded("Chlo\x82 Dubois", 20),
                   Text("5550001111"),
                   Text("111223333"),
                   Text("750080000"),
                   Text("EU "),
                   {127},
                   Le32(2147483647),
                   LeDouble(1e6),
                   LeFloat(0.5f),
                   Text("022900"),
                   Text("235959"),
                   {2},
                   Padded("", 30)});
  // The end of the data: a status byte of 16 or more.
  db.AddRaw({0x1A});
  return db;
}

const Shape kShapes[] = {
    {"CUSTOMER", [] { return DatabaseFiles("CUSTOMER", Customer()); }},
};

}  // namespace

const Generator de4test::kGenerator = {.program = "make_sample", .shapes = kShapes};
