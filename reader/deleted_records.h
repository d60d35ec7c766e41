// Deleted records, recovered on request.
//
// A deleted record keeps its slot and its bytes; only its status byte
// tells it apart (record_status.h).  The filter passes such a record over
// and never reports it.  To recover one the host serves the filter a view
// of the data file in which the status byte of every record slot that says
// deleted says live instead (DeletedAsLive, the only byte it changes), so
// the filter decodes the record as it decodes any other.  The reader then
// tells the records apart by the status byte in the data file itself, and
// adds a last column, `_deleted`, that says which were deleted.
//
// The view needs the record length to know where the slots begin: a
// document whose length the definition file does not tell has its deleted
// records passed over as by default (the filter cannot read its records
// either way).
#ifndef DE4_READER_DELETED_RECORDS_H
#define DE4_READER_DELETED_RECORDS_H

#include <cstdint>
#include <memory>

#include "host_files.h"
#include "named_values.h"

namespace de4reader {

enum class DeletedRecords : uint8_t {
  Skip,     // passed over, as the filter does
  Include,  // every record, live and deleted, in file order
  Only,     // the deleted records alone
};
inline constexpr Named<DeletedRecords> kDeletedRecordChoices[] = {
    {DeletedRecords::Skip, "skip"},
    {DeletedRecords::Include, "include"},
    {DeletedRecords::Only, "only"}};

// The name of the column that tells a record deleted, before the one rule
// for names (unique_names.h) makes it unique among the stored fields.
inline constexpr const char *kDeletedColumn = "_deleted";

// `file`, the data file, with the status byte of every record slot of
// `recordLength` bytes (from byte 0) that says deleted read as live.
std::unique_ptr<FileSource> DeletedAsLive(std::unique_ptr<FileSource> file, int64_t recordLength);

}  // namespace de4reader

#endif
