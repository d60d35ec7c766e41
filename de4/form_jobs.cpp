#include "form_jobs.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "messages.h"
#include "platform.h"

namespace de4cli {

namespace {

// The cores this process may run on (platform.h), else the machine's.
unsigned Cores() {
  return std::max(1u, AllowedCores().value_or(std::thread::hardware_concurrency()));
}

}  // namespace

unsigned JobsFor(const Options &options, std::size_t forms) {
  const unsigned wanted = std::min(options.jobs.value_or(Cores()), kMostJobs);
  return static_cast<unsigned>(std::clamp<std::size_t>(forms, 1, wanted));
}

namespace {

using Clock = std::chrono::steady_clock;

// "de4: 3 of 16 forms done", once the run has lasted half a second, on a
// line of its own that messages clear first.
class FormsDoneLine {
 public:
  FormsDoneLine(bool shown, std::size_t count) : shown_(shown), count_(count) {}
  ~FormsDoneLine() { Clear(); }

  void Show(std::size_t done) {
    if (!shown_ || done == lastDone_ || Clock::now() - start_ < std::chrono::milliseconds(500))
      return;
    lastDone_ = done;
    NoteProgressLineOpen(true);
    const int length = std::fprintf(stderr, "\rde4: %zu of %zu forms done", done, count_);
    length_ = std::max(length_, length - 1);
    open_ = true;
  }
  void Clear() {
    if (!open_) return;
    std::fprintf(stderr, "\r%*s\r", length_, "");
    open_ = false;
    lastDone_ = SIZE_MAX;
    NoteProgressLineOpen(false);
  }

 private:
  bool shown_;
  std::size_t count_;
  Clock::time_point start_ = Clock::now();
  std::size_t lastDone_ = SIZE_MAX;
  int length_ = 0;  // of the longest line shown
  bool open_ = false;
};

struct FormState {
  MessageBlock said;
  std::exception_ptr failure;  // the work threw, against its promise
  bool done = false;
};

class Workers {
 public:
  // With fewer threads than asked for when the system gives no more, but
  // one at least.
  explicit Workers(const FormJobs &run) : run_(run), forms_(run.count) {
    for (unsigned t = 0; t < run.jobs; ++t) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error &) {
        if (threads_.empty()) throw;
        break;
      }
    }
  }
  // Calls the work off and waits for it: also when taking a form up threw.
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    cancel_.store(true);
    changed_.notify_all();
    for (std::thread &thread : threads_) thread.join();
  }

  void TakeUpAll() {
    FormsDoneLine line(run_.progress, run_.count);
    for (std::size_t i = 0; i < run_.count; ++i) {
      std::unique_lock<std::mutex> lock(mutex_);
      while (!forms_[i].done) {
        line.Show(done_);
        changed_.wait_for(lock, std::chrono::milliseconds(200));
      }
      lock.unlock();
      line.Clear();
      FormState &form = forms_[i];
      if (form.failure) std::rethrow_exception(form.failure);
      run_.takeUp(i, form.said.Text());
      lock.lock();
      ++takenUp_;
      lock.unlock();
      changed_.notify_all();
    }
  }

 private:
  void Work() {
    const std::size_t window = 2 * static_cast<std::size_t>(run_.jobs);
    for (;;) {
      std::size_t i;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return stopping_ || next_ >= run_.count || next_ < takenUp_ + window;
        });
        if (stopping_ || next_ >= run_.count) return;
        i = next_++;
      }
      FormState &form = forms_[i];
      try {
        SayingInto block(form.said);
        run_.work(i, cancel_);
      } catch (...) {
        form.failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        form.done = true;
        ++done_;
      }
      changed_.notify_all();
    }
  }

  const FormJobs &run_;
  std::vector<FormState> forms_;
  std::atomic<bool> cancel_{false};
  std::mutex mutex_;
  // A form done, a form taken up, or the run called off.
  std::condition_variable changed_;
  std::size_t next_ = 0;     // the next form to begin
  std::size_t done_ = 0;     // the forms whose work has ended
  std::size_t takenUp_ = 0;  // the forms taken up, 0 to takenUp_ - 1
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // last: they see the members made
};

}  // namespace

void RunFormJobs(const FormJobs &run) {
  if (run.jobs <= 1) {
    // One form after another on this thread, saying what it says at once.
    const std::atomic<bool> never{false};
    for (std::size_t i = 0; i < run.count; ++i) {
      run.work(i, never);
      run.takeUp(i, std::string());
    }
    return;
  }
  Workers workers(run);
  workers.TakeUpAll();
}

}  // namespace de4cli
