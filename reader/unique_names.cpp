/*
 * Gives each name in a list a form that no earlier one has, ignoring ASCII case. Names are settled
 * in list order, so an earlier one keeps its form and a later one gives way. The folded forms
 * serve only for comparing; the results keep their own case.
 */
#include "reader/unique_names.h"

#include <set>
#include <string_view>

namespace de4reader {

std::string FoldedName(std::string_view name) {
  std::string folded(name);
  // Bytes beyond ASCII stay as they are, so É and é count as different names.
  for (char &c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

namespace {

std::string Folded(std::string_view name) { return FoldedName(name); }

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// At most `maxBytes` bytes of `name`, never half a character.
std::string_view Cut(std::string_view name, std::size_t maxBytes) {
  if (maxBytes == kUnlimitedName || name.size() <= maxBytes) return name;
  // If the first byte left out continues a character, the cut moves back to that character's
  // start: "né" cut to 2 bytes gives "n".
  std::size_t end = maxBytes;
  while (end > 0 && IsContinuationByte(name[end])) --end;
  return name.substr(0, end);
}

}  // namespace

std::vector<std::string> UniqueNames(const std::vector<std::string> &names, std::size_t maxBytes) {
  std::vector<std::string> unique;
  unique.reserve(names.size());
  std::set<std::string> taken;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string base = names[i];
    if (base.empty()) base.append("field").append(std::to_string(i + 1));
    std::string name(Cut(base, maxBytes));
    for (int n = 2; taken.count(Folded(name)) != 0; ++n) {
      std::string suffix(1, '_');
      suffix.append(std::to_string(n));
      std::string_view head = base;
      // Cuts from the base, not from the last attempt, so suffixes do not pile up: a second
      // "customer" with a limit of 8 becomes "custom_2".
      if (maxBytes != kUnlimitedName)
        head = maxBytes > suffix.size() ? Cut(base, maxBytes - suffix.size()) : std::string_view();
      name.assign(head).append(suffix);
    }
    taken.insert(Folded(name));
    unique.push_back(std::move(name));
  }
  return unique;
}

std::string RenamingReason(const std::string &wanted, std::size_t maxBytes,
                           const std::string &thing) {
  if (wanted.empty()) return "the " + thing + " has no name";
  if (Cut(wanted, maxBytes).size() != wanted.size())
    return "the name " + wanted + " is longer than " + std::to_string(maxBytes) + " bytes";
  // Reached by elimination, so call this only for a name that was changed.
  return "the name " + wanted + " is taken by an earlier " + thing +
         " (names are compared without regard to case)";
}

}  // namespace de4reader
