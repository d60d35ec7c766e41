#include "encoding_ranking.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "code_pages.h"
#include "text_decoder.h"
#include "unicode_letters.h"

namespace de4reader {

namespace {

constexpr uint32_t kNoCharacter = 0xFFFD;
constexpr std::size_t kSampleTexts = 4;
constexpr std::size_t kSampleCharacters = 40;

// Points of one character read from bytes beyond ASCII.
constexpr int64_t kPerfect = 8;  // a frequent letter inside a word
constexpr int64_t kLetter = 2;   // any letter
constexpr int64_t kAmidOwnScript = 4;
constexpr int64_t kAmidAccented = 1;  // beside another Latin letter beyond ASCII
constexpr int64_t kFrequent = 2;
constexpr int64_t kScriptChange = -6;
constexpr int64_t kCaseChange = -5;  // an upper-case letter after a lower-case one
constexpr int64_t kSymbolInWord = -4;
constexpr int64_t kSymbol = -1;
constexpr int64_t kBoxAmidLetters = -8;
constexpr int64_t kBoxAmidBoxes = 6;       // lines and frames are drawn in runs
constexpr int64_t kThirdInARow = -8;       // a letter thrice over: no word has it
constexpr int64_t kFinalSigmaInside = -6;  // ς ends a Greek word, never stands inside one
constexpr int64_t kControl = -20;

// The letters most frequent in the languages each script writes, in lower
// case; their upper-case forms count alike.
constexpr std::u32string_view kFrequentLetters =
    U"оеаинтсрвлкмдпуяыьгзбчйжхюэ"     // Cyrillic
    U"αοειτνσςηρπκμυλάέίόύήώδγθχφ"     // Greek
    U"éèêàáâäçíóöüúñßãõøåæôûîïëœ"      // Western
    U"ąęłśżźćńčšžřěůýőűțșţşğıďťňľĺŕ";  // Central, Baltic, Turkish

// Every one of them lies below U+0500.
constexpr uint32_t kFrequentBelow = 0x500;

bool IsFrequent(uint32_t code) {
  // Looked up in a set made once: the ranking asks for every character it
  // scores on every page.
  static const std::bitset<kFrequentBelow> frequent = [] {
    std::bitset<kFrequentBelow> letters;
    for (char32_t letter : kFrequentLetters) letters.set(static_cast<std::size_t>(letter));
    return letters;
  }();
  const uint32_t lower = ToLower(code);
  return lower < kFrequentBelow && frequent.test(lower);
}

bool IsBox(uint32_t code) { return code >= 0x2500 && code <= 0x259F; }
bool IsControl(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == kNoCharacter;
}
// Punctuation that stands between words in any language.
bool IsCommonPunctuation(uint32_t code) {
  switch (code) {
    case 0xA0:
    case 0xAB:
    case 0xBB:
    case 0xB0:
    case 0xA7:
    case 0x2013:
    case 0x2014:
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2026:
    case 0x20AC:
    case 0xA3:
    case 0x2116: return true;
    default: return false;
  }
}

// A character as the ranking looks at it, in 32 bits: the code point, its
// script and case, and whether it is a frequent letter, found once for
// each byte of each code page rather than for each character scored.
constexpr uint32_t kCodeBits = 0x1FFFFF;
constexpr int kScriptShift = 21;
constexpr int kCaseShift = 24;
constexpr uint32_t kFrequentBit = 1u << 26;

uint32_t Packed(uint32_t code) {
  const CharacterClass c = ClassOf(code);
  return code | static_cast<uint32_t>(c.script) << kScriptShift |
         static_cast<uint32_t>(c.letterCase) << kCaseShift |
         (c.script != Script::None && IsFrequent(code) ? kFrequentBit : 0);
}
uint32_t CodeOf(uint32_t packed) { return packed & kCodeBits; }
CharacterClass ClassIn(uint32_t packed) {
  return {static_cast<Script>(packed >> kScriptShift & 7),
          static_cast<LetterCase>(packed >> kCaseShift & 3)};
}

// The points of the character at `i` of `codes` (packed), read from bytes
// beyond ASCII.
int64_t Points(const std::vector<uint32_t> &codes, std::size_t i) {
  const uint32_t code = CodeOf(codes[i]);
  if (IsControl(code)) return kControl;
  const uint32_t packedBefore = i > 0 ? codes[i - 1] : ' ';
  const uint32_t packedAfter = i + 1 < codes.size() ? codes[i + 1] : ' ';
  const uint32_t before = CodeOf(packedBefore);
  const uint32_t after = CodeOf(packedAfter);
  const CharacterClass self = ClassIn(codes[i]);
  const CharacterClass left = ClassIn(packedBefore);
  const CharacterClass right = ClassIn(packedAfter);
  const bool letterLeft = left.script != Script::None;
  const bool letterRight = right.script != Script::None;
  if (self.script == Script::None) {
    if (IsBox(code)) {
      if (letterLeft || letterRight) return kBoxAmidLetters;
      return IsBox(before) || IsBox(after) ? kBoxAmidBoxes : 0;
    }
    if (code == 0x2019 && letterLeft && letterRight) return 0;  // an apostrophe
    if (IsCommonPunctuation(code)) return letterLeft && letterRight ? kSymbolInWord : 0;
    return letterLeft || letterRight ? kSymbolInWord : kSymbol;
  }
  int64_t points = kLetter;
  if ((codes[i] & kFrequentBit) != 0) points += kFrequent;
  bool amid = false;
  bool accentedOnly = true;
  for (const auto &[neighbour, cls] : {std::pair{before, left}, std::pair{after, right}}) {
    if (cls.script == Script::None) continue;
    if (cls.script != self.script) {
      points += kScriptChange;
      continue;
    }
    amid = true;
    if (self.script != Script::Latin || neighbour < 0x80) accentedOnly = false;
  }
  if (amid) points += accentedOnly ? kAmidAccented : kAmidOwnScript;
  if (before == code && after == code) points += kThirdInARow;
  if (code == 0x3C2 && letterRight) points += kFinalSigmaInside;
  if (left.letterCase == LetterCase::Lower && self.letterCase == LetterCase::Upper)
    points += kCaseChange;
  if (self.letterCase == LetterCase::Lower && right.letterCase == LetterCase::Upper)
    points += kCaseChange;
  return points;
}

void Digest(uint64_t &digest, uint32_t code) {
  for (int k = 0; k < 4; ++k) {
    digest ^= (code >> (8 * k)) & 0xFF;
    digest *= 0x100000001b3u;
  }
}

using PackedPage = std::array<uint32_t, 256>;

// Each code page's 256 characters packed, then those of ASCII for UTF-8.
const std::vector<PackedPage> &PackedPages() {
  static const std::vector<PackedPage> pages = [] {
    std::vector<PackedPage> packed(CodePages().size() + 1);
    for (std::size_t p = 0; p < packed.size(); ++p) {
      for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t code = byte;
        if (byte >= 0x80) {
          code = p < CodePages().size() ? CodePages()[p].characters[byte] : kNoCharacter;
          if (code == kUnmapped) code = kNoCharacter;
        }
        packed[p][byte] = Packed(code);
      }
    }
    return packed;
  }();
  return pages;
}

// The characters of `stored` as candidate `p` reads them (packed), and how
// many stored bytes each comes from, 0 for an ASCII byte.
void Read(std::string_view stored, std::size_t p, std::vector<uint32_t> &codes,
          std::vector<uint8_t> &wide) {
  codes.clear();
  wide.clear();
  const PackedPage &page = PackedPages()[p];
  const bool utf8 = p == CodePages().size();
  for (std::size_t at = 0; at < stored.size();) {
    const auto byte = static_cast<unsigned char>(stored[at]);
    if (byte < 0x80 || !utf8) {
      codes.push_back(page[byte]);
      wide.push_back(byte < 0x80 ? 0 : 1);
      ++at;
      continue;
    }
    std::size_t length = 1;
    codes.push_back(Packed(DecodeUtf8At(stored, at, &length)));
    wide.push_back(static_cast<uint8_t>(length));
    at += length;
  }
}

std::string SampleText(std::string_view stored, std::size_t p) {
  std::vector<uint32_t> codes;
  std::vector<uint8_t> wide;
  Read(stored, p, codes, wide);
  std::string text;
  for (std::size_t i = 0; i < codes.size() && i < kSampleCharacters; ++i) {
    const uint32_t code = CodeOf(codes[i]);
    AppendUtf8(IsControl(code) ? kNoCharacter : code, text);
  }
  if (codes.size() > kSampleCharacters) text += "\xE2\x80\xA6";
  return text;
}

bool HasBeyondAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The page of candidate `i`: the code pages in order, then UTF-8 (null).
const CodePage *PageOf(std::size_t i) { return i < CodePages().size() ? &CodePages()[i] : nullptr; }

const char *AlphabetOf(const std::array<uint64_t, 6> &letters) {
  static constexpr const char *kNames[] = {"", "Latin", "Greek", "Cyrillic", "Hebrew", "Arabic"};
  std::size_t most = 1;  // past Script::None
  for (std::size_t s = 2; s < letters.size(); ++s)
    if (letters[s] > letters[most]) most = s;
  return letters[most] > 0 ? kNames[most] : "";
}

}  // namespace

bool EncodingRanking::Decides() const {
  if (plainAscii()) return false;
  for (const EncodingCandidate *c : Close())
    if (c->alphabet == candidates.front().alphabet) return false;
  return true;
}

std::vector<const EncodingCandidate *> EncodingRanking::Close() const {
  std::vector<const EncodingCandidate *> close;
  for (std::size_t i = 1; i < candidates.size(); ++i)
    if (candidates[i].score + kCloseScore >= candidates[0].score && candidates[i].sameAs.empty())
      close.push_back(&candidates[i]);
  return close;
}

bool RankingTakes(uint64_t index) {
  // Spans of kFullReadRecords records taken at 1 in 1, of twice as many at
  // 1 in 2, then 4 times as many at 1 in 4, ...
  uint64_t begin = 0;
  uint64_t step = 1;
  while (index - begin >= kFullReadRecords * step) {
    begin += kFullReadRecords * step;
    step *= 2;
  }
  return (index - begin) % step == 0;
}

EncodingScorer::EncodingScorer() : tallies_(CodePages().size() + 1) {}

void EncodingScorer::Follow(const EncodingScorer &later) {
  texts_ += later.texts_;
  beyondAscii_ += later.beyondAscii_;
  for (const auto &[mine, theirs] :
       {std::pair{&sample_, &later.sample_}, std::pair{&asciiSample_, &later.asciiSample_}})
    for (const std::string &text : *theirs)
      if (mine->size() < kSampleTexts && std::find(mine->begin(), mine->end(), text) == mine->end())
        mine->push_back(text);
  for (std::size_t p = 0; p < tallies_.size(); ++p) {
    Tally &tally = tallies_[p];
    const Tally &more = later.tallies_[p];
    tally.total += more.total;
    for (std::size_t s = 0; s < tally.letters.size(); ++s) tally.letters[s] += more.letters[s];
    // What two pages' digests compare stays the same: each takes the
    // other's in the same order.
    Digest(tally.digest, static_cast<uint32_t>(more.digest));
    Digest(tally.digest, static_cast<uint32_t>(more.digest >> 32));
  }
  for (const auto &[text, times] : later.held_) {
    if (const auto found = held_.find(text); found != held_.end()) {
      found->second += times;
    } else if (held_.size() < kHeldTexts) {
      held_.emplace(text, times);
    } else {
      Score(text, times, tallies_, codes_, wide_);
    }
  }
}

void EncodingScorer::Add(std::string_view stored) {
  ++texts_;
  const bool beyond = HasBeyondAscii(stored);
  // Texts beyond ASCII make the sample; plain ones only while there are none.
  std::vector<std::string> &sample = beyond ? sample_ : asciiSample_;
  if (sample.size() < kSampleTexts && !stored.empty() &&
      std::find(sample.begin(), sample.end(), stored) == sample.end())
    sample.emplace_back(stored);
  if (!beyond) return;
  for (char c : stored) beyondAscii_ += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  if (const auto found = held_.find(stored); found != held_.end()) {
    ++found->second;
  } else if (held_.size() < kHeldTexts) {
    held_.emplace(stored, 1);
  } else {
    Score(stored, 1, tallies_, codes_, wide_);
  }
}

void EncodingScorer::Score(std::string_view stored, uint64_t times, std::vector<Tally> &tallies,
                           std::vector<uint32_t> &codes, std::vector<uint8_t> &wide) {
  for (std::size_t p = 0; p < tallies.size(); ++p) {
    Read(stored, p, codes, wide);
    Tally &tally = tallies[p];
    int64_t points = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
      if (wide[i] == 0) continue;
      points += Points(codes, i) * wide[i];
      Digest(tally.digest, CodeOf(codes[i]));
      tally.letters[static_cast<std::size_t>(ClassIn(codes[i]).script)] += times;
    }
    tally.total += points * static_cast<int64_t>(times);
    Digest(tally.digest, 0);
  }
}

EncodingRanking EncodingScorer::Ranking() const {
  // The texts held, each once with the times it came: the totals are sums,
  // and what the digests compare (whether two pages read every text
  // alike) holds whatever the order.
  std::vector<Tally> tallies = tallies_;
  std::vector<uint32_t> codes;
  std::vector<uint8_t> wide;
  for (const auto &[text, times] : held_) Score(text, times, tallies, codes, wide);
  EncodingRanking ranking;
  ranking.texts = texts_;
  ranking.bytesBeyondAscii = beyondAscii_;
  std::vector<std::size_t> order(tallies.size());
  std::vector<int64_t> scores(tallies.size());
  for (std::size_t p = 0; p < tallies.size(); ++p) {
    order[p] = p;
    scores[p] = beyondAscii_ == 0 ? kBestScore
                                  : tallies[p].total * kBestScore /
                                        (kPerfect * static_cast<int64_t>(beyondAscii_));
  }
  // Equal scores keep the table's order: cp437, the default, first.
  std::stable_sort(order.begin(), order.end(),
                   [&scores](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  for (std::size_t rank = 0; rank < order.size(); ++rank) {
    const std::size_t p = order[rank];
    const CodePage *page = PageOf(p);
    EncodingCandidate candidate;
    candidate.encoding = page != nullptr ? page->name : kUtf8Encoding;
    candidate.script = page != nullptr ? page->script : "Unicode";
    candidate.score = scores[p];
    candidate.alphabet = AlphabetOf(tallies[p].letters);
    for (std::size_t earlier = 0; earlier < rank; ++earlier)
      if (tallies[order[earlier]].digest == tallies[p].digest &&
          scores[order[earlier]] == scores[p]) {
        candidate.sameAs = ranking.candidates[earlier].encoding;
        break;
      }
    for (const std::string &text : sample_.empty() ? asciiSample_ : sample_)
      candidate.sample.push_back(SampleText(text, p));
    ranking.candidates.push_back(std::move(candidate));
  }
  return ranking;
}

}  // namespace de4reader
