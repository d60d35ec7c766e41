/*
 * Takes one small database through the whole filter: the builder lays out the files, the host
 * serves them, and the session opens, asks for the section and reads, in that order. The recorder
 * turns the callbacks into strings, compared as one list.
 */
#include <gtest/gtest.h>

#include "support/database_builder.h"
#include "support/test_host.h"

using namespace de4test;

TEST(EndToEnd, ReadsFieldsAndRecordsOfASmallDatabase) {
  TestHost host;
  DatabaseBuilder db;
  uint8_t colours = db.AddChoiceList({"red", "green", "blue"});
  db.Field({.name = "NAME", .kind = 1, .displayLength = 10, .width = 10})
      .Field({.name = "AGE", .kind = 3, .displayLength = 3, .width = 2})
      .Field({.name = "BORN", .kind = 4, .displayLength = 8, .width = 6})
      .Field({.name = "COLOUR", .kind = 8, .displayLength = 5, .width = 1, .style = colours});
  // The record added with 1 yields no events. Choice byte 2 selects the second label, "green",
  // while -32768, the two-character date and choice 0 all come out as null.
  db.AddRecord(0, {Text("  Ann "), Le16(42), Text("010290"), {2}})
      .AddRecord(1, {Text("gone")})
      .AddRecord(2, {Text("Bob"), Le16(-32768), Text("12"), {0}})
      .AddRaw({0x1A});
  db.Install(host, "PEOPLE.DBS");

  Session s(host, "PEOPLE.DBS");
  ASSERT_EQ(s.Open(), 0);
  s.Section();
  s.Read();
  EXPECT_EQ(s.recorder.events,
            (std::vector<std::string>{"18(2,0,0)", "13", "15 NAME", "15 AGE", "15 BORN",
                                      "15 COLOUR", "17", "99(84,2154340,0,0)", "9 'Ann'", "9 i:42",
                                      "9 '01/02/90'", "9 'green'", "5(5,0)", "9 'Bob'", "9 null",
                                      "9 null", "9 null", "5(5,22)", "5(2,0)"}));
  EXPECT_EQ(host.OpenByFilter(), 0);
  EXPECT_EQ(s.recorder.wrongUserWords, 0);
}
