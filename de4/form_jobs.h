// Forms worked on at once (-j N): each form's work on one of N threads,
// what it says held in a block of its own (messages.h), and each form
// taken up on the calling thread in the order of the forms, so that what
// the run writes and says is the same as one form after another gives.
#ifndef DE4_CLI_FORM_JOBS_H
#define DE4_CLI_FORM_JOBS_H

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "options.h"

namespace de4cli {

// The most forms -j runs at once.
inline constexpr unsigned kMostJobs = 256;

// How many forms run at once for `forms` forms: -j N, else the number of
// cores; never more than the forms, at least 1.
unsigned JobsFor(const Options &options, std::size_t forms);

struct FormJobs {
  std::size_t count = 0;  // the forms
  unsigned jobs = 1;      // the threads
  // Shows "de4: K of N forms done" on stderr (a terminal) while they run.
  bool progress = false;
  // The work on form i, on a thread of its own; what it says goes to the
  // form's block.  It must not throw, and ends soon once `cancel` is set.
  std::function<void(std::size_t i, const std::atomic<bool> &cancel)> work;
  // Form i taken up, on the calling thread, in the order of i, once its
  // work has ended and form i - 1 has been taken up; `said` is its block.
  // When it throws, the work still running is called off and waited for,
  // the forms not begun are never begun, and the exception goes on.
  std::function<void(std::size_t i, const std::string &said)> takeUp;
};

// Runs `run`; the number of forms begun but not yet taken up is at most
// twice the jobs.
void RunFormJobs(const FormJobs &run);

}  // namespace de4cli

#endif
