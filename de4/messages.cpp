/*
 * Turns each message into one clean line and routes it by a pointer kept per thread: to the block
 * a SayingInto has set, or to stderr when there is none. SayFormatted feeds Say, which goes
 * through OneLine to Put, while PassOn hands over text cleaned earlier. SayingInto objects each
 * restore the pointer they replaced, so nested ones must end in reverse order, on their own
 * thread.
 */
#include "messages.h"

#include <cstdarg>
#include <cstdio>

#include "reader/printable_text.h"

namespace de4cli {

namespace {
thread_local MessageBlock *current = nullptr;
}  // namespace

void MessageBlock::Add(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  text_.append(text);
}

std::string MessageBlock::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_;
}

std::size_t MessageBlock::Length() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return text_.size();
}

SayingInto::SayingInto(MessageBlock &block) : previous_(current) { current = &block; }

SayingInto::~SayingInto() { current = previous_; }

MessageBlock *CurrentBlock() { return current; }

std::string OneLine(std::string_view message) {
  const bool ended = !message.empty() && message.back() == '\n';
  if (ended) message.remove_suffix(1);
  std::string line;
  line.reserve(message.size() + 1);
  de4reader::AppendPrintable(message, line, true);
  if (ended) line += '\n';
  return line;
}

namespace {

void Put(MessageBlock *block, std::string_view text) {
  if (block != nullptr)
    block->Add(text);
  else
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void SayTo(MessageBlock *block, std::string_view message) { Put(block, OneLine(message)); }

void PassOn(std::string_view said) { Put(CurrentBlock(), said); }

void SayFormatted(const char *format, ...) {
  char small[512];
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  // The first vsnprintf uses up `arguments`; a message of 512 bytes or more is formatted again
  // from this copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(small, sizeof small, format, arguments);
  va_end(arguments);
  if (length < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    va_end(again);
    Say(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  // One byte more for the null vsnprintf writes, which pop_back takes off.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  Say(text);
}

}  // namespace de4cli
