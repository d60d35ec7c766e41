#include "messages.h"

#include <cstdarg>
#include <cstdio>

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
  char escape[8];
  for (std::size_t i = 0; i < message.size(); ++i) {
    const auto byte = static_cast<unsigned char>(message[i]);
    if (byte == '\n') {
      line += "\\n";
    } else if (byte == '\r') {
      line += "\\r";
    } else if (byte == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      line += escape;
    } else if (byte == 0xC2 && i + 1 < message.size() &&
               static_cast<unsigned char>(message[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(message[i + 1]) <= 0x9F) {
      // U+0080 to U+009F in UTF-8: the controls some terminals obey too.
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(message[i + 1]));
      line += escape;
      ++i;
    } else {
      line += message[i];
    }
  }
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

}  // namespace de4cli
