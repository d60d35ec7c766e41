// The main of every database generator (database_generator.h).
#include "support/database_generator.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"

namespace de4test {

GeneratedFiles DatabaseFiles(const std::string &name, const DatabaseBuilder &db) {
  return {{name + ".DBS", db.Definition()}, {name + ".dbm", db.data}};
}

}  // namespace de4test

namespace {

// Returns the exit code for a bad command line, so that main can return the call itself.
int Usage(const de4test::Generator &generator) {
  std::fprintf(stderr, "usage: %s [FOLDER [SHAPE...]]\nshapes:", generator.program);
  for (const de4test::Shape &shape : generator.shapes) std::fprintf(stderr, " %s", shape.name);
  std::fputc('\n', stderr);
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  namespace fs = std::filesystem;
  const de4test::Generator &generator = de4test::kGenerator;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  // An empty folder argument gets the usage text too, rather than being taken for the current
  // folder.
  if (!args.empty() && (args[0] == "-h" || args[0] == "--help" || args[0].empty()))
    return Usage(generator);
  const fs::path folder(args.empty() ? "." : std::string(args[0]));

  std::vector<const de4test::Shape *> chosen;
  // Every name is looked up before anything is written, so one unknown shape leaves the folder
  // untouched. A shape named twice is written twice.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const de4test::Shape *found = nullptr;
    for (const de4test::Shape &shape : generator.shapes)
      if (args[i] == shape.name) found = &shape;
    if (found == nullptr) {
      std::fprintf(stderr, "%s: no shape is called %s\n", generator.program,
                   std::string(args[i]).c_str());
      return Usage(generator);
    }
    chosen.push_back(found);
  }
  if (chosen.empty())
    for (const de4test::Shape &shape : generator.shapes) chosen.push_back(&shape);

  std::error_code error;
  // The error code keeps this from throwing and is not looked at: a folder that could not be made
  // shows up below, when the first file cannot be written.
  fs::create_directories(folder, error);
  for (const de4test::Shape *shape : chosen)
    for (const de4test::GeneratedFile &file : shape->make()) {
      const fs::path path = folder / file.name;
      if (!de4test::WriteFile(path, file.bytes)) {
        std::fprintf(stderr, "%s: cannot write into %s\n", generator.program,
                     folder.string().c_str());
        // Stops at the first failure; files written before it stay, and their paths have already
        // been printed.
        return 1;
      }
      // Printed only after the write succeeded, so standard output lists finished files alone and
      // messages go to stderr.
      std::printf("%s\n", path.string().c_str());
    }
  return 0;
}
