// Text and formatted text fields.
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "filter/records/data_window.h"
#include "filter/records/plain_text.h"
#include "filter/records/value_decoders.h"
#include "filter/stream/buffered_stream.h"

namespace de4filter {

namespace {
// Every style's text stays below 258 characters, well inside textArea.

// The field's data characters, read through the window from its first
// byte; past the window's valid bytes they read as 0.
struct FieldData {
  const uint8_t *bytes;
  int32_t valid;
  int32_t room;  // the bytes of windowBytes from the field's first on
  FieldData(const FilterData *filterData, int32_t first)
      : bytes(filterData->windowBytes + first),
        valid(WindowBytesFrom(filterData, first)),
        room(kWindowSize - first) {}
  char At(int32_t d) const { return d < valid ? static_cast<char>(bytes[d]) : '\0'; }
  bool Holds(int32_t count) const { return count <= valid; }
};

// The same characters when the window holds at least displayLength valid
// bytes from the field's first: no style reads more data characters than
// the display length, so none of them needs the test.
struct WholeFieldData {
  const uint8_t *bytes;
  int32_t room;
  explicit WholeFieldData(FieldData data) : bytes(data.bytes), room(data.room) {}
  char At(int32_t d) const { return static_cast<char>(bytes[d]); }
  static bool Holds(int32_t) { return true; }
};

// Whether the first `count` data characters are all there, none of them
// 0: a layout then takes them all and needs no filling.
template <typename Data>
[[gnu::always_inline]] inline bool AllPresent(const Data &data, int32_t count) {
  if (!data.Holds(count)) return false;
#if defined(DE4_WIDE_TEXT_BOUNDS)
  // Up to 16 at once, where windowBytes has the 16 bytes.
  if (count <= kChunk && data.room >= kChunk) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data.bytes));
    auto zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk,
                                                                        _mm_setzero_si128())));
    return (zeros & ((uint32_t{1} << count) - 1)) == 0;
  }
#endif
  return NonzeroRun(data.bytes, count) == count;
}

// Style 0: exactly displayLength characters, untrimmed; a 0 byte among them
// means no value.
template <typename Data>
bool BuildPlain(const FieldDescriptor &field, Data data, char *text) {
  int32_t displayLength = field.displayLength;
  for (int32_t p = 0; p < displayLength; ++p) {
    char c = data.At(p);
    if (c == '\0') return false;
    text[p] = c;
  }
  text[displayLength] = '\0';
  return true;
}

char DashesFill(int32_t p) { return p == 3 || p == 6 ? '-' : ' '; }

char BracketsFill(int32_t p) {
  if (p == 4) return ')';
  return p == 5 || p == 9 ? '-' : ' ';
}

// Once the data runs out, the rest of the layout up to the display length
// is filled with its punctuation and spaces.
void FillRunOut(char *text, int32_t p, int32_t displayLength, char (*fill)(int32_t)) {
  for (; p < displayLength; ++p) text[p] = fill(p);
  text[displayLength] = '\0';
}

// Style 3: "-" at positions 3 and 6.  A dash is put before the data
// character of the same step without testing the display length again, so
// a dash on the last position is followed by one more character.
template <typename Data>
void BuildDashes(const FieldDescriptor &field, Data data, char *text) {
  int32_t displayLength = field.displayLength;
  // From 9 positions on the layout takes exactly displayLength - 2 data
  // characters and ends at the display length.
  if (displayLength >= 9 && AllPresent(data, displayLength - 2)) {
    std::memcpy(text, data.bytes, 3);
    text[3] = '-';
    std::memcpy(text + 4, data.bytes + 3, 2);
    text[6] = '-';
    CopyBytes(text + 7, data.bytes + 5, displayLength - 7);
    text[displayLength] = '\0';
    return;
  }
  int32_t p = 0;
  int32_t d = 0;
  // Data characters at positions p up to `until`; false when the data ran
  // out first and the rest of the layout was filled.
  auto copy = [&](int32_t until) {
    for (; p < until; ++p, ++d) {
      char c = data.At(d);
      if (c == '\0') {
        FillRunOut(text, p, displayLength, DashesFill);
        return false;
      }
      text[p] = c;
    }
    return true;
  };
  if (!copy(displayLength < 3 ? displayLength : 3)) return;
  if (p < displayLength) {
    text[p++] = '-';
    if (!copy(5)) return;
    if (p < displayLength) {
      if (!copy(6)) return;
      if (p < displayLength) {
        text[p++] = '-';
        if (!copy(8)) return;
        if (p < displayLength && !copy(displayLength)) return;
      }
    }
  }
  text[p] = '\0';
}

// Style 4: "(" at 0, ")" at 4, "-" at 5 and 9, with the same overrun as
// style 3.
template <typename Data>
void BuildBrackets(const FieldDescriptor &field, Data data, char *text) {
  int32_t displayLength = field.displayLength;
  // From 11 positions on the layout takes exactly displayLength - 4 data
  // characters and ends at the display length.
  if (displayLength >= 11 && AllPresent(data, displayLength - 4)) {
    text[0] = '(';
    std::memcpy(text + 1, data.bytes, 3);
    text[4] = ')';
    text[5] = '-';
    std::memcpy(text + 6, data.bytes + 3, 3);
    text[9] = '-';
    CopyBytes(text + 10, data.bytes + 6, displayLength - 10);
    text[displayLength] = '\0';
    return;
  }
  text[0] = '(';
  int32_t p = 1;
  int32_t d = 0;
  if (displayLength <= 1) {
    text[1] = '\0';
    return;
  }
  while (p < displayLength) {
    if (p == 4) text[p++] = ')';
    if (p == 5 || p == 9) text[p++] = '-';
    char c = data.At(d);
    if (c == '\0') return FillRunOut(text, p, displayLength, BracketsFill);
    text[p++] = c;
    ++d;
  }
  text[p] = '\0';
}

constexpr int16_t kMaskSeenOnce = -2;

#if defined(DE4_WIDE_TEXT_BOUNDS)
// A mask of up to 16 characters is also laid out as a byte shuffle where
// the processor has one: its characters with 0 at the placeholders, then
// for each place the index of the data character it takes, or 0x80 for
// none.
constexpr int32_t kShuffleSize = 2 * kChunk;

// Asked of the processor itself: the module's start-up code may not have
// run the C library's own look.
bool HasByteShuffle() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("ssse3");
}

void LayOutShuffle(const uint8_t *chars, int32_t length, uint8_t *shuffle) {
  int32_t k = 0;
  for (int32_t p = 0; p < kChunk; ++p) {
    bool placeholder = p < length && chars[p] == '0';
    shuffle[p] = p < length && !placeholder ? chars[p] : 0;
    shuffle[kChunk + p] = placeholder ? static_cast<uint8_t>(k++) : 0x80;
  }
}

// The mask's 16 places from the 16 bytes at `data`, of which it takes
// only as many as it has placeholders.
[[gnu::target("ssse3")]] void ShuffleIntoMask(const uint8_t *shuffle, const uint8_t *data,
                                              char *text) {
  __m128i taken = _mm_shuffle_epi8(
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(data)),
      _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffle + kChunk)));
  __m128i fixed = _mm_loadu_si128(reinterpret_cast<const __m128i *>(shuffle));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(text), _mm_or_si128(taken, fixed));
}
#endif

// Lays out the mask at the stream's position, walked for `displayLength`
// characters, when the buffer holds all of it and the pool has room; the
// stream does not move.
void LayOutMask(const BufferedStream *stream, int32_t displayLength, MaskLayouts *masks,
                MaskLayouts::Layout *layout) {
  layout->length = -1;
  int32_t taken;
  int32_t run = BufferedTextRun(stream, displayLength, &taken);
  if (run < 0) return;
  if (2 * run > MaskLayouts::kPool - masks->used) return;
  uint8_t *chars = masks->pool + masks->used;
  uint8_t *places = chars + run;
  int32_t placeholders = 0;
  for (int32_t p = 0; p < run; ++p) {
    chars[p] = stream->cursor[p];
    if (chars[p] == '0') places[placeholders++] = static_cast<uint8_t>(p);
  }
  layout->at = static_cast<int16_t>(masks->used);
  layout->length = static_cast<int16_t>(run);
  layout->taken = static_cast<int16_t>(taken);
  layout->placeholders = static_cast<int16_t>(placeholders);
  masks->used += run + placeholders;
  layout->shuffleAt = -1;
#if defined(DE4_WIDE_TEXT_BOUNDS)
  if (run <= kChunk && kShuffleSize <= MaskLayouts::kPool - masks->used && HasByteShuffle()) {
    LayOutShuffle(chars, run, masks->pool + masks->used);
    layout->shuffleAt = static_cast<int16_t>(masks->used);
    masks->used += kShuffleSize;
  }
#endif
}

// Style 127: the mask at textPoolOffset + subtype, where "0" takes the next
// data character and every other character stands for itself.  false when
// the mask cannot be read.
template <typename Data>
bool BuildMasked(BufferedStream *stream, const FieldDescriptor &field, Data data,
                 FilterData *filterData, char *text, MaskLayouts *masks, int32_t slot) {
  int64_t position = int64_t{filterData->textPoolOffset} + field.subtype;
  if (BufferSeekTo(stream, position) != 0) return false;
  int32_t displayLength = field.displayLength;
  int32_t d = 0;
  bool runOut = false;
  // The character at a mask character's place.
  auto place = [&](char c) {
    if (c != '0') return c;
    c = runOut ? '\0' : data.At(d);
    if (c == '\0') {
      runOut = true;
      return ' ';
    }
    ++d;
    return c;
  };
  if (masks != nullptr && slot < MaskLayouts::kLayouts) {
    MaskLayouts::Layout &layout = masks->layouts[slot];
    // A mask is laid out the second time it is walked: a read of one
    // record walks each mask once and is not worth the layout.
    if (layout.position != position || layout.displayLength != displayLength) {
      layout.position = position;
      layout.displayLength = static_cast<uint8_t>(displayLength);
      layout.length = kMaskSeenOnce;
    } else if (layout.length == kMaskSeenOnce) {
      LayOutMask(stream, displayLength, masks, &layout);
    }
    if (layout.length >= 0 && stream->remaining >= layout.taken) {
      // Held apart from the layout: the text's stores may alias it.
      const int32_t length = layout.length;
      const int32_t placeholders = layout.placeholders;
      const int16_t taken = layout.taken;
      const uint8_t *chars = masks->pool + layout.at;
      const uint8_t *places = chars + length;
      if (AllPresent(data, placeholders)) {
        // No data character runs out: the placeholders take them in turn.
        bool shuffled = false;
#if defined(DE4_WIDE_TEXT_BOUNDS)
        if (layout.shuffleAt >= 0 && data.room >= kChunk) {
          ShuffleIntoMask(masks->pool + layout.shuffleAt, data.bytes, text);
          shuffled = true;
        }
#endif
        if (!shuffled) {
          CopyBytes(text, chars, length);
          const Data held = data;
          int32_t k = 0;
          // Four at a time: the loop's own steps cost as much as a store.
          for (; k + 4 <= placeholders; k += 4) {
            text[places[k]] = held.At(k);
            text[places[k + 1]] = held.At(k + 1);
            text[places[k + 2]] = held.At(k + 2);
            text[places[k + 3]] = held.At(k + 3);
          }
          for (; k < placeholders; ++k) text[places[k]] = held.At(k);
        }
      } else {
        for (int32_t p = 0; p < length; ++p) text[p] = place(static_cast<char>(chars[p]));
      }
      text[length] = '\0';
      BufferSkip(stream, taken);
      return true;
    }
  }
  // Usually the mask is buffered: it is taken where it lies.
  int32_t length = 0;
  if (const uint8_t *mask = BufferTakeText(stream, displayLength, &length)) {
    for (int32_t p = 0; p < length; ++p) text[p] = place(static_cast<char>(mask[p]));
    text[length] = '\0';
    return true;
  }
  StreamReader mask(stream);
  int32_t p = 0;
  while (p < displayLength) {
    int16_t m = mask.GetByte();
    if (m < 0) return false;
    if (m == 0) break;
    text[p++] = place(static_cast<char>(m));
  }
  text[p] = '\0';
  return true;
}

}  // namespace

void DecodeFormattedPlain(int32_t first, const FieldDescriptor &field, FilterData *filterData,
                          DecodedValue *out) {
  FieldData data(filterData, first);
  char *text = filterData->textArea;
  bool built = data.valid >= field.displayLength ? BuildPlain(field, WholeFieldData(data), text)
                                                 : BuildPlain(field, data, text);
  out->value = built ? text : nullptr;
}

void DecodeDashes(int32_t first, const FieldDescriptor &field, FilterData *filterData,
                  DecodedValue *out) {
  FieldData data(filterData, first);
  char *text = filterData->textArea;
  if (data.valid >= field.displayLength)
    BuildDashes(field, WholeFieldData(data), text);
  else
    BuildDashes(field, data, text);
  out->value = text;
}

void DecodeBrackets(int32_t first, const FieldDescriptor &field, FilterData *filterData,
                    DecodedValue *out) {
  FieldData data(filterData, first);
  char *text = filterData->textArea;
  if (data.valid >= field.displayLength)
    BuildBrackets(field, WholeFieldData(data), text);
  else
    BuildBrackets(field, data, text);
  out->value = text;
}

int16_t DecodeMasked(BufferedStream *stream, const FieldDescriptor &field, int32_t first,
                     FilterData *filterData, DecodedValue *out, MaskLayouts *masks, int32_t slot) {
  FieldData data(filterData, first);
  char *text = filterData->textArea;
  bool built = data.valid >= field.displayLength
                   ? BuildMasked(stream, field, WholeFieldData(data), filterData, text, masks, slot)
                   : BuildMasked(stream, field, data, filterData, text, masks, slot);
  if (!built) return 1;
  out->value = text;
  return 0;
}

}  // namespace de4filter
