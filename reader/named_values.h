// The names users give the values of an option (--dates iso, dates='iso',
// --names snake): one table per kind, which every host's parser and its
// messages read, so that no host compares the names by hand.
#ifndef DE4_READER_NAMED_VALUES_H
#define DE4_READER_NAMED_VALUES_H

#include <cstddef>
#include <string>
#include <string_view>

namespace de4reader {

template <typename Value>
struct Named {
  Value value;
  const char *name;
};

// The value named `name` in `table`; false for another name (`value` left
// as it was).
template <typename Value, std::size_t N>
[[nodiscard]] bool ParseNamed(const Named<Value> (&table)[N], std::string_view name, Value *value) {
  for (const Named<Value> &named : table)
    if (name == named.name) {
      *value = named.value;
      return true;
    }
  return false;
}

// The name of `value` in `table`; null when it has none there.
template <typename Value, std::size_t N>
const char *NameIn(const Named<Value> (&table)[N], Value value) {
  for (const Named<Value> &named : table)
    if (named.value == value) return named.name;
  return nullptr;
}

// The names in table order, "iso or stored", "a, b or c"; each between
// `quote`s when one is given.
template <typename Value, std::size_t N>
std::string NamesListed(const Named<Value> (&table)[N], const char *last = " or ",
                        const char *quote = "") {
  std::string text;
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) text += i + 1 == N ? last : ", ";
    text += std::string(quote) + table[i].name + quote;
  }
  return text;
}

}  // namespace de4reader

#endif
