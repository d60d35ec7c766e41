// Drives the filter through one document as a host does: wrap the
// definition file, register the output routines, open, announce the
// fields, read every record, tear down.
#ifndef DE4_CLI_DOCUMENT_READER_H
#define DE4_CLI_DOCUMENT_READER_H

#include <string>

#include "document.h"
#include "filter_library.h"
#include "text_encoding.h"

namespace de4cli {

// Throws CliError when the document cannot be opened: the exit code tells
// which VwStreamOpen result (or host failure) it was.  A read that stops
// early is no error here: it is told in the outcome.  Without
// `readRecords` only the field list is taken.
Document ReadDocument(const FilterLibrary &filter, const std::string &path,
                      TextDecoder &decoder, bool readRecords = true);

}  // namespace de4cli

#endif
