/*
 * Moves a 2048-byte window over a host file, one block at a time. Seeks only empty the window and
 * note the target; the next read loads the block there. Wrapping and releasing hand the host file
 * in and back without closing it.
 */
#include "filter/stream/buffered_stream.h"

#include "filter/stream/host_file.h"

namespace de4filter {

BufferedStream *BufferWrap(HostFile *hostFile) {
  AllocationHandle handle = nullptr;
  void *memory = AllocateFixedBlock(sizeof(BufferedStream), &handle);
  if (memory == nullptr) return nullptr;
  auto *stream = static_cast<BufferedStream *>(memory);
  stream->allocationHandle = handle;
  // Both counts at 0 make the first read refill from offset 0.
  stream->bufferStart = 0;
  stream->bufferLength = 0;
  stream->remaining = 0;
  stream->cursor = stream->buffer;
  stream->hostFile = hostFile;
  return stream;
}

HostFile *BufferRelease(BufferedStream *stream) {
  if (stream == nullptr) return nullptr;
  // Taken out first, since the stream's memory is gone after the free.
  HostFile *hostFile = stream->hostFile;
  FreeFixedBlock(stream->allocationHandle);
  return hostFile;
}

int16_t BufferRefill(BufferedStream *stream) {
  stream->bufferStart += stream->bufferLength;
  stream->bufferLength = 0;
  HostFile *file = stream->hostFile;
  if (HostTell(file) != stream->bufferStart && !HostSeek(file, stream->bufferStart)) {
    // The file stands somewhere else: whatever a Read gave now would be
    // taken for the bytes at bufferStart.  Fail like the end of the data;
    // the next read tries the positioning again.
    return -1;
  }
  stream->bufferLength = HostRead(file, stream->buffer, kStreamBufferSize);
  if (stream->bufferLength == 0) return -1;
  stream->cursor = stream->buffer + 1;
  // The first byte is already consumed by the return: 100 bytes read leave 99.
  stream->remaining = static_cast<int16_t>(stream->bufferLength - 1);
  return stream->buffer[0];
}

int16_t BufferSeekMiss(BufferedStream *stream, uint32_t offset) {
  stream->bufferLength = 0;
  stream->remaining = 0;
  bool positioned = HostSeek(stream->hostFile, offset);
  // Set even on failure, so the next refill retries the seek.
  stream->bufferStart = offset;
  return positioned ? 0 : -1;
}

uint32_t BufferTell(const BufferedStream *stream) {
  // Failed reads leave remaining negative, which counts past the end: 2048 + 0 + 1 gives 2049.
  int64_t position = int64_t{stream->bufferStart} + stream->bufferLength - stream->remaining;
  return static_cast<uint32_t>(position);
}

}  // namespace de4filter
