// Opening a document: the filter's instance and stream over the
// definition file, the output routines registered, the open, and the field
// list.  The session (document_session.h), the record run (record_run.cpp)
// and the open errors' messages (open_errors.h) are in files of their own.
#include "document_reader.h"

#include <cerrno>
#include <cstring>

#include "document_session.h"
#include "open_errors.h"
#include "record_length.h"
#include "reader_error.h"
#include "unique_names.h"

namespace de4reader {

DocumentReader::DocumentReader(const FilterEntries &filter, FileProvider &files,
                               const std::string &path, TextDecoder &decoder,
                               const std::optional<std::string> &dataFile, bool definitionAlone)
    : state_(std::make_unique<State>(filter, files, decoder)) {
  State &s = *state_;
  s.info.path = path;
  s.info.encoding = decoder.encoding();
  HostFiles::Scope scope(s.host);
  if (dataFile)
    s.host.NameDataFile(*dataFile);
  else
    RefuseDataFileAsDefinition(path, files);

  std::string why;
  int openError = 0;
  s.definition = s.host.OpenFile(path, why, openError);
  if (s.definition == nullptr)
    throw Error(Cause::Failure,
                "cannot open " + path + ": " + why +
                    (openError == ENOENT ? NamesInOtherCase(files, path) : std::string()),
                path);
  s.block = filter.allocProc();
  if (s.block == nullptr)
    throw Error(Cause::Failure, "the filter could not allocate its instance", path);
  filter.localUp(s.definition, &s.stream, s.block);
  if (s.stream == nullptr) throw Error(Cause::Failure, "the filter could not wrap " + path, path);
  // VwLocalUp has reset the routine positions: register after it.
  s.RegisterRoutines();

  FilterInfo filterInfo{};
  int16_t opened = filter.streamOpen(s.stream, 0, path.c_str(), &filterInfo, s.block);
  if (opened == DE4_OPEN_NO_DATA_FILE && definitionAlone) {
    // The definition was read whole before the probe failed; a second open
    // over an empty data file gives it, with no records.
    try {
      ThrowOpenFailure(opened, path, s.host, dataFile);
    } catch (const Error &error) {
      const std::string message = error.what();
      const std::string prefix = path + ": ";
      s.info.dataFileMissing = message.compare(0, prefix.size(), prefix) == 0
                                   ? message.substr(prefix.size())
                                   : message;
      s.info.dataFileRefused = error.cause() != Cause::NoDataFile;
      // Said at the end of whatever is told after the reason.
      const std::string result = FilterResultText(opened);
      std::string &missing = s.info.dataFileMissing;
      if (missing.size() >= result.size() &&
          missing.compare(missing.size() - result.size(), result.size(), result) == 0) {
        missing.resize(missing.size() - result.size());
        s.info.dataFileMissingResult = result;
      }
    }
    s.host.ServeNoDataFile();
    opened = filter.streamOpen(s.stream, 0, path.c_str(), &filterInfo, s.block);
  }
  if (opened != DE4_OPEN_OK) ThrowOpenFailure(opened, path, s.host, dataFile);
  s.info.formatName = std::string(filterInfo.formatName,
                                  strnlen(filterInfo.formatName, sizeof filterInfo.formatName));
  // The probe opened the data file by the name it then uses.
  if (s.info.dataFileMissing.empty()) {
    s.info.dataFile = s.host.LastOpenedByFilter();
    s.info.dataFileAskedFor = s.host.LastAskedByFilter();
  }
  int error = 0;
  if (!s.info.dataFile.empty()) {
    s.dataFile = files.Open(s.info.dataFile, why, error);
    if (s.dataFile != nullptr) s.info.dataFileSize = s.dataFile->Size();
  }
  if (std::unique_ptr<FileSource> definition = files.Open(path, why, error))
    s.recordLength = RecordLengthOf(definition.get());

  s.info.fieldListComplete = false;
  filter.streamSection(s.stream, s.block);
  s.ThrowIfFailed();
  s.PrepareRecords();
}

DocumentReader::~DocumentReader() = default;

const DocumentInfo &DocumentReader::info() const { return state_->info; }

int64_t DocumentReader::recordLength() const { return state_->recordLength; }

void DocumentReader::RecoverDeleted(DeletedRecords mode) {
  State &s = *state_;
  if (s.read) throw Error(Cause::Usage, "deleted records are asked for before the read");
  if (mode == s.deleted) return;
  if (s.deleted != DeletedRecords::Skip) {
    s.deleted = mode;
    if (mode != DeletedRecords::Skip) return;
    s.info.fields.pop_back();
  } else {
    s.deleted = mode;
    // Named as the rule for names has it: after the stored fields, it is
    // the one renamed should one of them have its name.
    std::vector<std::string> names;
    for (const Field &field : s.info.fields) names.push_back(field.name);
    names.push_back(kDeletedColumn);
    Field flag;
    flag.name = UniqueNames(names).back();
    flag.displayWidth = 5;
    flag.type = ValueType::Boolean;
    s.info.fields.push_back(std::move(flag));
  }
  // The value the filter does not make goes after the ones it does.
  s.views.resize(s.fieldCount + (mode == DeletedRecords::Skip ? 0 : 1));
  s.viewAt = s.views.data();
}

DeletedRecords DocumentReader::deletedRecords() const { return state_->deleted; }

}  // namespace de4reader
