// Replays the de4 fuzz target's checks on its seeds and on every input that
// ever broke something, without libFuzzer: each input as it is and with
// the typed values asked for.  A broken check aborts with its reason on
// stderr.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *input, size_t size);

namespace fs = std::filesystem;

using de4test::InputsIn;

TEST(De4FuzzReplay, EverySeedAndKeptInputPassesTheChecksOfEveryOutput) {
  std::vector<fs::path> inputs = InputsIn(fs::path(DE4_SOURCE_ROOT) / "fuzz" / "corpus");
  ASSERT_FALSE(inputs.empty());
  for (const fs::path &kept : InputsIn(fs::path(DE4_SOURCE_ROOT) / "tests" / "regressions"))
    inputs.push_back(kept);
  for (const fs::path &input : inputs) {
    SCOPED_TRACE(input.filename().string());
    de4test::Bytes bytes = de4test::ReadBytes(input);
    if (bytes.empty()) bytes.push_back(0);
    for (bool typed : {false, true}) {
      if (typed) bytes[0] = static_cast<uint8_t>(bytes[0] | 0x80u);
      EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
  }
}
