// The bytes of the texts and stored bytes of a block of rows, kept for as
// long as SQLite holds a value that points into them.  A value is handed
// to SQLite with Unpin for its destructor rather than copied: SQLite keeps
// the pointer until it lets the value go, which may be after the cursor
// has moved to the next block or closed, and the bytes live until the
// last of those values and the block itself have let them go.
//
// The bytes are one allocation aligned to its own size, its count of pins
// at its start, so that the pointer SQLite hands the destructor finds it.
#ifndef DE4_SQLITE_EXTENSION_PINNED_BYTES_H
#define DE4_SQLITE_EXTENSION_PINNED_BYTES_H

#include <cstddef>
#include <cstdint>

namespace de4sqlite {

class PinnedBytes {
 public:
  // What one allocation holds: far more than a block's records need (a
  // record's values are some kilobytes at most).
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;

  PinnedBytes() = default;
  ~PinnedBytes() { Release(); }
  PinnedBytes(PinnedBytes &&other) noexcept : store_(other.store_) { other.store_ = nullptr; }
  PinnedBytes &operator=(PinnedBytes &&other) noexcept;
  PinnedBytes(const PinnedBytes &) = delete;
  PinnedBytes &operator=(const PinnedBytes &) = delete;

  // Appends `count` bytes and a 0 after them; where they begin, or -1 when
  // they do not fit (the block is then handed over).  Throws std::bad_alloc.
  int64_t Append(const void *bytes, std::size_t count);
  std::size_t size() const;
  const char *at(std::size_t offset) const;
  // Lets these bytes go (the values SQLite holds keep them) and starts
  // afresh at the next Append.
  void Release();

  // A pin for a value handed to SQLite, which lets it go with Unpin.
  void Pin() const;
  static void Unpin(void *value);

 private:
  struct Store;
  Store *store_ = nullptr;
};

}  // namespace de4sqlite

#endif
