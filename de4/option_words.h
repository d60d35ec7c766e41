// de4's words for the library's options, in the reader's and the writers'
// messages: each named as its row of the option table names it
// (--type, --skip-damaged, --busy-timeout MS).
#ifndef DE4_CLI_OPTION_WORDS_H
#define DE4_CLI_OPTION_WORDS_H

#include "reader/option_words.h"

namespace de4cli {

const de4reader::OptionWords &De4Words();

}  // namespace de4cli

#endif
