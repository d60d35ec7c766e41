/*
 * Packs values into one aligned allocation and counts its holders. The first Append allocates it
 * with one pin for the block itself, Pin adds one for a value handed out, and Release and Unpin
 * each give one back; the last frees the memory.
 */
#include "pinned_bytes.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace de4sqlite {

struct PinnedBytes::Store {
  std::atomic<uint32_t> pins;
  std::size_t used;
};

namespace {

// The bytes begin after the header, aligned for it.
constexpr std::size_t kHeader = 64;
static_assert(sizeof(std::atomic<uint32_t>) + sizeof(std::size_t) <= kHeader);

}  // namespace

PinnedBytes &PinnedBytes::operator=(PinnedBytes &&other) noexcept {
  if (this != &other) {
    Release();
    store_ = other.store_;
    other.store_ = nullptr;
  }
  return *this;
}

int64_t PinnedBytes::Append(const void *bytes, std::size_t count) {
  if (store_ == nullptr) {
    void *memory = std::aligned_alloc(kCapacity, kCapacity);
    if (memory == nullptr) throw std::bad_alloc();
    store_ = new (memory) Store{{1}, 0};
  }
  // Header, earlier bytes, value and closing 0 must all fit. Even an empty value thus takes a byte
  // and starts inside the allocation, where Unpin's mask can find the store.
  if (kHeader + store_->used + count + 1 > kCapacity) return -1;
  char *to = reinterpret_cast<char *>(store_) + kHeader + store_->used;
  if (count > 0) std::memcpy(to, bytes, count);
  to[count] = '\0';
  const std::size_t offset = store_->used;
  store_->used += count + 1;
  return static_cast<int64_t>(offset);
}

std::size_t PinnedBytes::size() const { return store_ == nullptr ? 0 : store_->used; }

const char *PinnedBytes::at(std::size_t offset) const {
  return reinterpret_cast<const char *>(store_) + kHeader + offset;
}

void PinnedBytes::Release() {
  if (store_ == nullptr) return;
  Unpin(store_);
  store_ = nullptr;
}

// Relaxed is enough: the block's own pin keeps the count above 0 meanwhile.
void PinnedBytes::Pin() const { store_->pins.fetch_add(1, std::memory_order_relaxed); }

void PinnedBytes::Unpin(void *value) {
  // The store is the allocation of kCapacity bytes, aligned to its size,
  // that holds the value.
  auto *store = reinterpret_cast<Store *>(reinterpret_cast<uintptr_t>(value) &
                                          ~static_cast<uintptr_t>(kCapacity - 1));
  // acq_rel makes other threads' use of the bytes finish before the last holder frees them.
  if (store->pins.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    store->~Store();
    std::free(store);
  }
}

}  // namespace de4sqlite
