#include "messages.h"

#include <cstdarg>
#include <cstdio>

namespace de4cli {

namespace {
thread_local std::string *current = nullptr;
}  // namespace

void Say(std::string_view text) {
  if (current != nullptr) {
    current->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stderr);
}

void SayFormatted(const char *format, ...) {
  char small[512];
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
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
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  Say(text);
}

MessageBlock::MessageBlock(std::string &block) : previous_(current) { current = &block; }

MessageBlock::~MessageBlock() { current = previous_; }

bool SayingIntoBlock() { return current != nullptr; }

std::size_t BlockLength() { return current != nullptr ? current->size() : 0; }

}  // namespace de4cli
