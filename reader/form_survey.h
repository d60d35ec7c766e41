// The read of a form made before any of it is written: the texts that
// rank the code pages (encoding_ranking.h) and the values of the columns
// whose type only the values tell (value_survey.h), in one pass over the
// records.
//
// A large data file is read in parts at once, each part by a reader of its
// own from a record boundary to the next part's first record; the findings
// of the parts are then taken one after the other, so that they are what
// one read from the first record to the last finds.  When a part does not
// end where the next begins (a damaged record, an end marker, a file that
// changed), the form is read again in one pass, as the export reads it.
#ifndef DE4_READER_FORM_SURVEY_H
#define DE4_READER_FORM_SURVEY_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/date_order_survey.h"
#include "reader/deleted_records.h"
#include "reader/encoding_ranking.h"
#include "reader/filter_entries.h"
#include "reader/host_files.h"
#include "reader/number_form_survey.h"
#include "reader/records.h"
#include "reader/typed_values.h"
#include "reader/value_survey.h"

namespace de4reader {

struct FormSurveyRequest {
  // What to look at in each field of the document, given its fields; null
  // or nothing to look at: no value survey.
  std::function<std::vector<SurveyOf>(const DocumentInfo &)> plan;
  int centuryPivot = kDefaultCenturyPivot;
  // Rank the code pages on the field names and the texts.
  bool rankTexts = false;
  // The records read, as the export reads them.
  std::optional<uint64_t> limit;
  bool skipDamaged = false;
  DeletedRecords deleted = DeletedRecords::Skip;
  std::optional<std::string> dataFile;
  // Once set, the read ends: what was seen so far is found.
  const std::atomic<bool> *cancel = nullptr;
  // Up to this many parts are read at once, each through a provider that
  // `moreFiles` makes (a provider serves one thread); without it, one.
  unsigned threads = 1;
  std::function<std::unique_ptr<FileProvider>()> moreFiles;
  // No part is smaller: below it a thread costs more than it saves.
  int64_t partBytes = int64_t{8} << 20;
};

struct FormSurvey {
  // By field of the document, as the request's plan gave it (none when
  // no values were looked at: no plan, or no data file).
  std::vector<SurveyOf> plan;
  std::vector<DateColumnFinding> dates;
  std::vector<NumberFormFinding> numbers;
  // With rankTexts.
  std::optional<EncodingRanking> ranking;
  // The data file could not be opened: only the field names were ranked.
  bool noDataFile = false;
  // The parts read at once (1: one pass).
  unsigned parts = 1;
};

// Opens the document at `path` (its definition alone when the data file
// cannot be, which leaves the values unseen) and reads it for `request`.
// Throws Error as DocumentReader does.
FormSurvey SurveyForm(const FilterEntries &entries, FileProvider &files, const std::string &path,
                      const FormSurveyRequest &request);

// The ranking alone, of all the records (damaged ones passed over): the
// texts of the record at index i are taken as RankingTakes(i) says.
EncodingRanking RankEncodings(const FilterEntries &entries, FileProvider &files,
                              const std::string &path, std::optional<uint64_t> limit = std::nullopt,
                              const std::optional<std::string> &dataFile = std::nullopt,
                              const std::atomic<bool> *cancel = nullptr);

}  // namespace de4reader

#endif
