// Which code page wrote a document's texts: every DOS and Windows code
// page of code_pages.h, and UTF-8 as a check, scored on the field names
// and the texts of the records as each would read them.
//
// A character read from a byte beyond ASCII scores by what surrounds it:
// a letter among letters of its own script scores high (more for the
// letters frequent in the languages of that script), a change of script
// or of case inside a word, a symbol or a box-drawing character amid
// letters scores low, a control character or a byte without a character
// lowest.  All of it in integers, so that every platform ranks alike.
#ifndef DE4_READER_ENCODING_RANKING_H
#define DE4_READER_ENCODING_RANKING_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>


namespace de4reader {

inline constexpr const char *kAutoEncoding = "auto";
inline constexpr const char *kUtf8Encoding = "utf-8";

// The highest score: every character beyond ASCII a frequent letter
// within a word of its script.
inline constexpr int64_t kBestScore = 100;

struct EncodingCandidate {
  std::string encoding;  // as --encoding takes it: "cp866", "utf-8"
  std::string script;    // "Cyrillic (Russian)", "Unicode"
  // The alphabet most of the letters it reads beyond ASCII are in:
  // "Latin", "Greek", "Cyrillic", "Hebrew", "Arabic"; empty for none.
  std::string alphabet;
  int64_t score = 0;  // per character beyond ASCII, up to kBestScore
  // An earlier (better or equal) candidate that reads every text exactly
  // alike; empty when there is none.
  std::string sameAs;
  std::vector<std::string> sample;  // a few texts as this encoding reads them
};

struct EncodingRanking {
  std::vector<EncodingCandidate> candidates;  // best first
  uint64_t texts = 0;                         // texts scored (names and values)
  uint64_t bytesBeyondAscii = 0;              // in those texts
  bool plainAscii() const { return bytesBeyondAscii == 0; }
  // The candidates after the first whose score comes within kCloseScore
  // of it and that read the texts otherwise.
  std::vector<const EncodingCandidate *> Close() const;
  // Whether the texts tell the code page: some are beyond ASCII, and no
  // candidate that reads them otherwise in the first's alphabet comes close
  // to it.  One that reads them in another alphabet does not sway it: a
  // text read in the wrong alphabet still reads as letters among letters,
  // and may score near the right one (Russian as Greek), but the alphabet
  // of the first is what the texts tell best.
  bool Decides() const;
};

inline constexpr int64_t kCloseScore = 10;

// Scores stored texts, one at a time.
class EncodingScorer {
 public:
  EncodingScorer();
  void Add(std::string_view stored);
  // Adds the texts `later` scored, as if they came after this one's: the
  // texts of a document read in parts, one after the other.
  void Follow(const EncodingScorer &later);
  EncodingRanking Ranking() const;

 private:
  struct Tally {
    int64_t total = 0;
    uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a of what it reads
    std::array<uint64_t, 6> letters{};      // beyond ASCII, by Script
  };
  // `times` readings of `stored` into `tallies`.
  static void Score(std::string_view stored, uint64_t times, std::vector<Tally> &tallies,
                    std::vector<uint32_t> &codes, std::vector<uint8_t> &wide);
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  // A text beyond ASCII is scored once however often it comes (the names
  // of places, colours and codes repeat), for the first kHeldTexts
  // different ones; the rest are scored as they come.
  static constexpr std::size_t kHeldTexts = 16384;
  std::unordered_map<std::string, uint64_t, TextHash, std::equal_to<>> held_;
  std::vector<Tally> tallies_;            // the code pages in order, then UTF-8
  std::vector<std::string> sample_;       // texts beyond ASCII
  std::vector<std::string> asciiSample_;  // plain ones
  uint64_t texts_ = 0;
  uint64_t beyondAscii_ = 0;
  std::vector<uint32_t> codes_;  // scratch: one text's characters
  std::vector<uint8_t> wide_;    // scratch: how many stored bytes each is
};

// Whether a ranking takes the texts of the record at `index` (the records
// of the data file numbered from its first, deleted ones too): all of the
// first kFullReadRecords, then a spread that halves each time as many
// were taken.  By place, so that the records read in parts, or from a
// limit, take the same texts.
inline constexpr uint64_t kFullReadRecords = 50000;
bool RankingTakes(uint64_t index);

}  // namespace de4reader

#endif
