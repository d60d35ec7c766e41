// Where de4's messages about a form go.  Normally straight to stderr; while
// forms run at once, each form's to a block of its own, which goes to
// stderr whole once the blocks of the forms before it have, so that stderr
// reads the same whatever the number of jobs and the timing.
#ifndef DE4_CLI_MESSAGES_H
#define DE4_CLI_MESSAGES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace de4cli {

// `text` (whole lines) to this thread's block, else to stderr.
void Say(std::string_view text);
// As Say, printf's way.
[[gnu::format(printf, 1, 2)]] void SayFormatted(const char *format, ...);

// While it lives, what this thread says goes to `block`.
class MessageBlock {
 public:
  explicit MessageBlock(std::string &block);
  ~MessageBlock();
  MessageBlock(const MessageBlock &) = delete;
  MessageBlock &operator=(const MessageBlock &) = delete;

 private:
  std::string *previous_;
};

// Whether what this thread says is held in a block.
bool SayingIntoBlock();
// How much this thread's block holds so far (0 without one).
std::size_t BlockLength();

}  // namespace de4cli

#endif
