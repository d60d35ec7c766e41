// Writes the benchmark database: a definition file and its data file of N
// records, the data file streamed to disk one record at a time so that its
// size never sits in memory.
//
//   make_database --records N OUT.DBS
//   make_database --data-bytes SIZE OUT.DBS     (SIZE: 10MiB, 1GiB, 5000, ...)
//
// The data file goes next to OUT.DBS with the extension dbm.  The same
// count always gives the same bytes.  On success it prints one line:
// records, live, deleted, data file bytes, data file path.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_database.h"

namespace {

constexpr char kUsage[] =
    "usage: make_database (--records N | --data-bytes SIZE) OUT.DBS\n"
    "  SIZE is a byte count, optionally with K, M or G (KiB, MiB, GiB)\n";

// The data file's offsets are signed 32-bit values in the filter.
constexpr uint64_t kLargestDataFile = std::numeric_limits<int32_t>::max();

std::optional<uint64_t> ParseCount(std::string_view text, bool allowSuffix) {
  uint64_t value = 0;
  std::size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  }
  if (i == 0) return std::nullopt;
  std::string_view suffix = text.substr(i);
  if (suffix.empty()) return value;
  if (!allowSuffix) return std::nullopt;
  uint64_t unit = 0;
  if (suffix == "K" || suffix == "KiB")
    unit = 1ULL << 10;
  else if (suffix == "M" || suffix == "MiB")
    unit = 1ULL << 20;
  else if (suffix == "G" || suffix == "GiB")
    unit = 1ULL << 30;
  else
    return std::nullopt;
  if (value > std::numeric_limits<uint64_t>::max() / unit) return std::nullopt;
  return value * unit;
}

int Usage(const char *message) {
  std::fprintf(stderr, "make_database: %s\n%s", message, kUsage);
  return 2;
}

bool WriteAll(std::FILE *file, const de4test::Bytes &bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

int main(int argc, char **argv) {
  std::optional<uint64_t> records;
  std::optional<uint64_t> dataBytes;
  std::string output;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--records" || arg == "--data-bytes") {
      if (i + 1 >= args.size()) return Usage("an option needs a value");
      const bool isRecords = arg == "--records";
      std::optional<uint64_t> value = ParseCount(args[++i], !isRecords);
      if (!value) return Usage("not a count");
      (isRecords ? records : dataBytes) = value;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage("unknown option");
    } else if (output.empty()) {
      output = arg;
    } else {
      return Usage("more than one output path");
    }
  }
  if (output.empty()) return Usage("no output path");
  if (records.has_value() == dataBytes.has_value())
    return Usage("give exactly one of --records and --data-bytes");

  const de4test::DatabaseBuilder definition = de4bench::BenchDefinition();
  const auto recordLength = static_cast<uint64_t>(definition.RecordLength());
  // The data file ends with one end-of-data status byte.
  if (dataBytes) records = *dataBytes > 0 ? (*dataBytes - 1) / recordLength : 0;
  if (*records > (kLargestDataFile - 1) / recordLength)
    return Usage("a data file of that size is beyond 32-bit offsets");

  std::size_t dot = output.find_last_of('.');
  std::size_t slash = output.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return Usage("the output path needs an extension (OUT.DBS)");
  const std::string dataPath = output.substr(0, dot) + ".dbm";
  const std::string partial = dataPath + ".partial";

  std::FILE *defFile = std::fopen(output.c_str(), "wb");
  if (defFile == nullptr || !WriteAll(defFile, definition.Definition()) ||
      std::fclose(defFile) != 0) {
    std::fprintf(stderr, "make_database: cannot write %s: %s\n", output.c_str(),
                 std::strerror(errno));
    return 1;
  }

  // Written under a temporary name and renamed when complete, so that a
  // cut run never leaves a short data file that looks finished.
  std::FILE *data = std::fopen(partial.c_str(), "wb");
  if (data == nullptr) {
    std::fprintf(stderr, "make_database: cannot create %s: %s\n", partial.c_str(),
                 std::strerror(errno));
    return 1;
  }
  static char buffer[1 << 20];
  std::setvbuf(data, buffer, _IOFBF, sizeof buffer);
  de4bench::RecordGenerator generator(definition);
  uint64_t deleted = 0;
  bool ok = true;
  for (uint64_t i = 0; i < *records && ok; ++i) {
    ok = WriteAll(data, generator.Next());
    if (generator.LastDeleted()) ++deleted;
  }
  ok = ok && WriteAll(data, {0x1A});
  ok = (std::fclose(data) == 0) && ok;
  if (!ok || std::rename(partial.c_str(), dataPath.c_str()) != 0) {
    std::fprintf(stderr, "make_database: cannot write %s: %s\n", dataPath.c_str(),
                 std::strerror(errno));
    std::remove(partial.c_str());
    return 1;
  }
  std::printf("%" PRIu64 " records, %" PRIu64 " live, %" PRIu64 " deleted, %" PRIu64 " bytes: %s\n",
              *records, *records - deleted, deleted, *records * recordLength + 1, dataPath.c_str());
  return 0;
}
