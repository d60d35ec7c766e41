// Where de4's messages about a form go.  Normally straight to stderr; while
// forms run at once, each form's to a block of its own, which goes to
// stderr whole once the blocks of the forms before it have, so that stderr
// reads the same whatever the number of jobs and the timing.
#ifndef DE4_CLI_MESSAGES_H
#define DE4_CLI_MESSAGES_H

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace de4cli {

// The messages of one form, in the order they were said; the threads of
// one export may add to it at once.
class MessageBlock {
 public:
  void Add(std::string_view text);
  // What it holds so far.
  std::string Text() const;
  std::size_t Length() const;

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// While it lives, what this thread says goes to `block`.
class SayingInto {
 public:
  explicit SayingInto(MessageBlock &block);
  ~SayingInto();
  SayingInto(const SayingInto &) = delete;
  SayingInto &operator=(const SayingInto &) = delete;

 private:
  MessageBlock *previous_;
};

// The block this thread says into; null: stderr.  An observer that may be
// called on another thread of the export keeps the one it was made on.
MessageBlock *CurrentBlock();

// `message` as one line of stderr: each control character in it (a file
// name may hold a line break, a tab or a terminal's escape) written as \n,
// \r, \t, \xHH or \u00HH, but for the line break that ends it.  Every
// message goes through here, so that none can pass for two, or move the
// cursor, whatever the names and values it holds.
std::string OneLine(std::string_view message);

// `message` (one message, ended by a line break) to `block`, or to stderr
// when it is null, made OneLine.
void SayTo(MessageBlock *block, std::string_view message);
// `message` to this thread's block, else to stderr.
inline void Say(std::string_view message) { SayTo(CurrentBlock(), message); }
// The messages a block holds (each made one line when it was said) on to
// this thread's block, else to stderr, as they are.
void PassOn(std::string_view said);
// As Say, printf's way (C99's, also with mingw-w64).
#ifdef __MINGW32__
[[gnu::format(gnu_printf, 1, 2)]]
#else
[[gnu::format(printf, 1, 2)]]
#endif
void SayFormatted(const char *format, ...);

}  // namespace de4cli

#endif
