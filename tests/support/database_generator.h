// The programs that write databases made with DatabaseBuilder into a folder
// (the bundled sample, the databases de4.exe is held to de4 on, the fuzz
// seeds) share one main (database_generator.cpp, the library
// de4_database_generator): each program defines kGenerator, the table of
// the shapes it writes, and nothing else.
//
//   PROGRAM [FOLDER [SHAPE...]]
//
// writes every shape, or only the shapes named, into FOLDER (default: the
// current folder; made when missing) and prints the path of each file it
// wrote.  Exit 0 when all were written, 1 when one could not be, 2 on a bad
// command line.
#ifndef DE4_TESTS_SUPPORT_DATABASE_GENERATOR_H
#define DE4_TESTS_SUPPORT_DATABASE_GENERATOR_H

#include <span>
#include <string>
#include <vector>

#include "support/database_builder.h"

namespace de4test {

// One file of a shape: its name in the folder and its bytes.
struct GeneratedFile {
  std::string name;
  Bytes bytes;
};
using GeneratedFiles = std::vector<GeneratedFile>;

// A definition file NAME.DBS and its data file NAME.dbm.
GeneratedFiles DatabaseFiles(const std::string &name, const DatabaseBuilder &db);

struct Shape {
  const char *name;  // picks it on the command line
  GeneratedFiles (*make)();
};

struct Generator {
  const char *program;  // its name in messages
  std::span<const Shape> shapes;
};

// Defined by each generator program.
extern const Generator kGenerator;

}  // namespace de4test

#endif
