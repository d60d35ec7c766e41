/*
 * Picks the vocabulary in which messages name options: a host's table once UseWords has registered
 * one, else the built-in one. The choice is a single atomic pointer read afresh by each Words
 * call, so a text already built keeps its earlier wording.
 */
#include "option_words.h"

#include <atomic>

namespace de4reader {

namespace {

class LibraryWords : public OptionWords {
 public:
  std::string Name(Option option) const override {
    switch (option) {
      case Option::Columns: return "columns";
      case Option::Types: return "types";
      case Option::Limit: return "limit";
      case Option::SkipDamaged: return "skipDamaged";
      case Option::DataFile: return "dataFile";
      case Option::Encoding: return "encoding";
      case Option::Filter: return "the filter module";
      case Option::Strict: return "strict";
      case Option::Replace: return "replace";
      case Option::BusyTimeout: return "busy timeout";
    }
    return "?";
  }
  std::string Setting(Option option) const override { return Name(option); }
  std::string TypeGiven(std::string_view field, std::string_view kind) const override {
    return "types " + std::string(field) + "=" + std::string(kind);
  }
};

const LibraryWords kLibraryWords;
std::atomic<const OptionWords *> hostWords{nullptr};

}  // namespace

const OptionWords &Words() {
  const OptionWords *words = hostWords.load(std::memory_order_acquire);
  return words != nullptr ? *words : kLibraryWords;
}

// Only the address is kept, so `words` must outlive every later message. The release store pairs
// with the acquire load in Words: a thread that sees the pointer also sees the object as built
// before it.
void UseWords(const OptionWords &words) { hostWords.store(&words, std::memory_order_release); }

std::string Mention(const std::string &words, std::string_view before, std::string_view after) {
  if (words.empty()) return {};
  return std::string(before) + words + std::string(after);
}

}  // namespace de4reader
