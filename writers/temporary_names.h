// The named temporary files being written, for the handler that ends the
// run on a signal (on Windows, on Ctrl-C): a slot for each file written at
// once, pointing at the name its AtomicFile keeps, since a handler may not
// allocate.  The steps that a handler must not cut (a name noted or given
// up, a file put in place) are counted: the handler waits for those that
// run, and none begins once it has begun.
#ifndef DE4_WRITERS_TEMPORARY_NAMES_H
#define DE4_WRITERS_TEMPORARY_NAMES_H

#include <atomic>
#include <cstddef>

namespace de4writers {

// How many named temporary files may be written at once.
inline constexpr std::size_t kMostFilesAtOnce = 1024;

template <typename Char>
class TemporaryNames {
 public:
  // A step begins; false, with none begun, once a handler has begun: the
  // run is ending, and the caller waits for it to end.
  bool Enter() {
    busy_.fetch_add(1);
    if (!ending_.load()) return true;
    busy_.fetch_sub(1);
    return false;
  }
  void Leave() { busy_.fetch_sub(1); }

  // A free slot, held with no name yet; kMostFilesAtOnce when none is.
  std::size_t Claim() {
    std::size_t slot = 0;
    for (const Char *free = nullptr;
         slot < kMostFilesAtOnce && !slots_[slot].compare_exchange_strong(free, &kHeld);
         free = nullptr)
      ++slot;
    return slot;
  }
  void Name(std::size_t slot, const Char *name) { slots_[slot].store(name); }
  void Free(std::size_t slot) { slots_[slot].store(nullptr); }

  // For the handler: no step begins from now on; once those running have
  // ended (`pause` between two looks), `remove` for each name noted.
  template <class Pause, class Remove>
  void RemoveAll(Pause pause, Remove remove) {
    ending_.store(true);
    while (busy_.load() > 0) pause();
    for (std::atomic<const Char *> &slot : slots_)
      if (const Char *name = slot.load(); name != nullptr && name != &kHeld) remove(name);
  }

 private:
  static constexpr Char kHeld = Char{};  // a slot claimed, its name to come
  std::atomic<const Char *> slots_[kMostFilesAtOnce] = {};
  std::atomic<int> busy_{0};
  std::atomic<bool> ending_{false};
};

}  // namespace de4writers

#endif
