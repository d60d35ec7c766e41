/*
 * Gives the library's messages de4's own spelling of an option. Words finds the row through RowOf
 * and builds the text from it, so a name changed in the table changes in those messages too.
 */
#include "option_words.h"

#include "option_table.h"

namespace de4cli {

namespace {

const OptionSpec *RowOf(de4reader::Option option) {
  for (const OptionSpec &row : OptionTable())
    if (row.libraryOption == option) return &row;
  // Name and Setting turn this null into an empty text.
  return nullptr;
}

class Words : public de4reader::OptionWords {
 public:
  std::string Name(de4reader::Option option) const override {
    const OptionSpec *row = RowOf(option);
    return row != nullptr ? LongName(*row) : std::string();
  }
  // The option with its value's name: "--busy-timeout MS".
  std::string Setting(de4reader::Option option) const override {
    const OptionSpec *row = RowOf(option);
    if (row == nullptr) return {};
    return LongName(*row) + (row->value != nullptr ? std::string(" ") + row->value : "");
  }
  // For example, field "CUST NO" and kind "text" give "--type CUST NO=text".
  std::string TypeGiven(std::string_view field, std::string_view kind) const override {
    return Name(de4reader::Option::Types) + " " + std::string(field) + "=" + std::string(kind);
  }
};

}  // namespace

const de4reader::OptionWords &De4Words() {
  static const Words words;
  return words;
}

}  // namespace de4cli
