// The definition file's reader: a HostFile behind a 2048-byte buffer.
#ifndef DE4_STREAM_BUFFERED_STREAM_H
#define DE4_STREAM_BUFFERED_STREAM_H

#include <bit>
#include <cstdint>
#include <cstring>

#include "de4filter.h"
#include "filter/platform/fixed_memory.h"

namespace de4filter {
constexpr uint32_t kStreamBufferSize = 2048;
}

// Invariants:
//  - the stream's position is bufferStart + bufferLength - remaining
//    (remaining signed), which BufferTell reports;
//  - while remaining > 0, cursor == buffer + bufferLength - remaining and
//    *cursor is the file's byte at the stream's position;
//  - bufferLength <= 2048, so cursor never leaves buffer.
struct BufferedStream {
  int16_t remaining;
  uint32_t bufferLength;
  uint32_t bufferStart;
  uint8_t buffer[de4filter::kStreamBufferSize];
  uint8_t *cursor;
  HostFile *hostFile;
  de4filter::AllocationHandle allocationHandle;
};

namespace de4filter {

// What OpenSiblingFile gives when the file cannot be opened.
inline BufferedStream *const kNoStream = reinterpret_cast<BufferedStream *>(
    static_cast<intptr_t>(-1));

BufferedStream *BufferWrap(HostFile *hostFile);
HostFile *BufferRelease(BufferedStream *stream);

int16_t BufferRefill(BufferedStream *stream);

// The next byte, 0 to 255, or -1 at the end of the data or on a failure.
// The common case is a test, a decrement and a byte load; only a read past
// the buffered bytes leaves the line.
inline int16_t BufferGetByte(BufferedStream *stream) {
  if (stream->remaining > 0) {
    --stream->remaining;
    return *stream->cursor++;
  }
  // remaining never drops below its lowest value, however many failed
  // reads follow one another: a wrapped count would point cursor outside
  // the buffer.
  if (stream->remaining > INT16_MIN) --stream->remaining;
  return BufferRefill(stream);
}

// Moves the stream on past `count` bytes that the buffer holds from its
// position on, exactly as `count` calls of BufferGetByte would.
inline void BufferSkip(BufferedStream *stream, int32_t count) {
  stream->remaining = static_cast<int16_t>(stream->remaining - count);
  stream->cursor += count;
}

// Takes `count` bytes straight from the buffer when that many are
// buffered from the stream's position on, exactly as `count` calls of
// BufferGetByte would; null when they are not all there.
inline const uint8_t *BufferTake(BufferedStream *stream, int16_t count) {
  if (stream->remaining < count) return nullptr;
  const uint8_t *bytes = stream->cursor;
  BufferSkip(stream, count);
  return bytes;
}

// The number of bytes from `bytes` on before the first 0 byte, at most
// `limit`.  Eight bytes at a time are tested for a 0 among them, which
// needs no byte order.
inline int32_t NonzeroRun(const uint8_t *bytes, int32_t limit) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  int32_t n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + n, sizeof word);
    uint64_t zeros = (word - kOnes) & ~word & kHighs;
    if (zeros != 0) {
      // The lowest flag marks the first 0 exactly; the ones above it may
      // be false.  Where it lies in memory depends on the byte order.
      if constexpr (std::endian::native == std::endian::little)
        return n + __builtin_ctzll(zeros) / 8;
      break;
    }
  }
  while (n < limit && bytes[n] != 0) ++n;
  return n;
}

// Measures the text at the stream's position as BufferGetByte calls that
// stop after `limit` bytes or at a 0 byte, which is taken too, would take
// it: its length (the 0 left out), with `taken` the bytes those calls
// would take; -1 when the buffered bytes end first.  The stream does not
// move.
inline int32_t BufferedTextRun(const BufferedStream *stream, int32_t limit, int32_t *taken) {
  int32_t buffered = stream->remaining > 0 ? stream->remaining : 0;
  int32_t run = NonzeroRun(stream->cursor, limit < buffered ? limit : buffered);
  if (run == limit) {
    *taken = run;
  } else if (run < buffered) {
    *taken = run + 1;
  } else {
    return -1;
  }
  return run;
}

// Takes a text straight from the buffer, as BufferedTextRun measures it:
// gives its first byte and writes its length; null, taking nothing, when
// the buffered bytes end first.
inline const uint8_t *BufferTakeText(BufferedStream *stream, int32_t limit, int32_t *length) {
  int32_t taken;
  int32_t run = BufferedTextRun(stream, limit, &taken);
  if (run < 0) return nullptr;
  const uint8_t *bytes = stream->cursor;
  BufferSkip(stream, taken);
  *length = run;
  return bytes;
}

// Copies `count` bytes, reading and writing none outside the two ranges:
// the short lengths of field texts without a call.
inline void CopyBytes(void *target, const void *source, int32_t count) {
  auto *t = static_cast<uint8_t *>(target);
  const auto *s = static_cast<const uint8_t *>(source);
  if (count >= 8 && count <= 16) {
    // Two words that meet or overlap.
    uint64_t head;
    uint64_t tail;
    std::memcpy(&head, s, 8);
    std::memcpy(&tail, s + count - 8, 8);
    std::memcpy(t, &head, 8);
    std::memcpy(t + count - 8, &tail, 8);
  } else if (count >= 4 && count < 8) {
    uint32_t head;
    uint32_t tail;
    std::memcpy(&head, s, 4);
    std::memcpy(&tail, s + count - 4, 4);
    std::memcpy(t, &head, 4);
    std::memcpy(t + count - 4, &tail, 4);
  } else if (count > 0 && count < 4) {
    uint8_t first = s[0];
    uint8_t middle = s[count / 2];
    uint8_t last = s[count - 1];
    t[0] = first;
    t[count / 2] = middle;
    t[count - 1] = last;
  } else if (count > 16) {
    std::memcpy(t, s, static_cast<std::size_t>(count));
  }
}

// Reads a stream byte by byte, exactly as BufferGetByte does, with the
// cursor held in the reader: a text built byte by byte beside it then
// does not force the stream's members back to memory at every byte.
// Nothing else may touch the stream until Sync().
class StreamReader {
 public:
  explicit StreamReader(BufferedStream *stream)
      : stream_(stream), cursor_(stream->cursor), remaining_(stream->remaining) {}
  ~StreamReader() { Sync(); }
  StreamReader(const StreamReader &) = delete;
  StreamReader &operator=(const StreamReader &) = delete;

  int16_t GetByte() {
    if (remaining_ > 0) {
      --remaining_;
      return *cursor_++;
    }
    Sync();
    int16_t byte = BufferGetByte(stream_);
    cursor_ = stream_->cursor;
    remaining_ = stream_->remaining;
    return byte;
  }
  void Sync() {
    stream_->cursor = cursor_;
    stream_->remaining = remaining_;
  }

  // Reads up to and including the next 0 byte, exactly as GetByte would
  // byte by byte, but a word at a time where the bytes are buffered.  The
  // first `room` bytes before the 0 go to `text`, the rest are passed over.
  // Gives the number stored, or -1 when the data ends first.
  int32_t ReadText(char *text, int32_t room) {
    int32_t stored = 0;
    for (;;) {
      if (remaining_ > 0) {
        int32_t run = NonzeroRun(cursor_, remaining_);
        int32_t take = run < room - stored ? run : room - stored;
        for (int32_t i = 0; i < take; ++i) text[stored + i] = static_cast<char>(cursor_[i]);
        stored += take;
        if (run < remaining_) {
          cursor_ += run + 1;
          remaining_ = static_cast<int16_t>(remaining_ - run - 1);
          return stored;
        }
        cursor_ += run;
        remaining_ = 0;
      }
      int16_t c = GetByte();
      if (c < 0) return -1;
      if (c == 0) return stored;
      if (stored < room) text[stored++] = static_cast<char>(c);
    }
  }

  // Passes over `count` texts, each up to and including its 0 byte,
  // exactly as `count` calls of ReadText with no room would, but eight
  // buffered bytes at a time.  false when the data ends first.
  bool SkipTexts(int32_t count) {
    constexpr uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    while (count > 0) {
      if (std::endian::native != std::endian::little || remaining_ < 8) {
        // Near the buffer's end, one text the way ReadText takes it.
        if (ReadText(nullptr, 0) < 0) return false;
        --count;
        continue;
      }
      uint64_t word;
      std::memcpy(&word, cursor_, sizeof word);
      // Bit 7 of each byte set exactly where the byte is 0: no carry
      // crosses from one byte into the next.
      uint64_t zeros = ~(((word & kLows) + kLows) | word) & kHighs;
      // The flags counted: moved to bit 0 of their bytes and summed into
      // the highest byte.
      auto found = static_cast<int32_t>(((zeros >> 7) * 0x0101010101010101u) >> 56);
      if (found < count) {
        count -= found;
        cursor_ += 8;
        remaining_ = static_cast<int16_t>(remaining_ - 8);
        continue;
      }
      // The count-th 0 of the word ends the last text passed over.
      for (int32_t i = 1; i < count; ++i) zeros &= zeros - 1;
      int32_t through = __builtin_ctzll(zeros) / 8 + 1;
      cursor_ += through;
      remaining_ = static_cast<int16_t>(remaining_ - through);
      return true;
    }
    return true;
  }

 private:
  BufferedStream *stream_;
  uint8_t *cursor_;
  int16_t remaining_;
};

// BufferSeek for an offset outside the buffered bytes.
int16_t BufferSeekMiss(BufferedStream *stream, uint32_t offset);

// origin must be 0: offset counts from the start of the file.  A position
// inside the buffered bytes only moves the cursor.
inline int16_t BufferSeek(BufferedStream *stream, uint32_t offset, int16_t origin) {
  (void)origin;  // always 0: from the start of the file
  uint32_t intoBuffer = offset - stream->bufferStart;
  if (offset >= stream->bufferStart && intoBuffer < stream->bufferLength) {
    stream->remaining = static_cast<int16_t>(stream->bufferLength - intoBuffer);
    stream->cursor = stream->buffer + intoBuffer;
    return 0;
  }
  return BufferSeekMiss(stream, offset);
}

uint32_t BufferTell(const BufferedStream *stream);

// Positions the stream at a position computed from file words.  A position
// that no file can have (negative, or past 32 bits) is a failed positioning
// and reaches no host.
inline int16_t BufferSeekTo(BufferedStream *stream, int64_t position) {
  if (position < 0 || position > int64_t{UINT32_MAX}) return -1;
  return BufferSeek(stream, static_cast<uint32_t>(position), 0);
}

// Opens `name` next to the stream's file: by the whole name (specType 1),
// then by its base name relative to the stream's file (specType 9).
// Returns a new stream or kNoStream.
BufferedStream *OpenSiblingFile(BufferedStream *stream, const char *name);
int16_t CloseSiblingFile(BufferedStream *stream);

// Reads a little-endian 16-bit word; false when either byte is missing.
inline bool BufferGetWord(BufferedStream *stream, int16_t *word) {
  int16_t low = BufferGetByte(stream);
  if (low < 0) return false;
  int16_t high = BufferGetByte(stream);
  if (high < 0) return false;
  *word = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8)));
  return true;
}

}  // namespace de4filter

#endif
