#include "host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "deleted_records.h"

namespace de4reader {

namespace {

// What the filter holds: it reads only the leading HostFile, the rest is
// the host's own.
struct FileObject {
  HostFile routines;
  HostFiles *host;
  FileSource *source;
};
static_assert(std::is_standard_layout_v<FileObject>);
static_assert(offsetof(FileObject, routines) == 0, "the filter sees a FileObject as its HostFile");

FileObject *AsObject(HostFile *file) { return reinterpret_cast<FileObject *>(file); }

thread_local HostFiles *currentHost = nullptr;

// `path` with the extension of its file name in ASCII lower or upper case.
std::string WithExtensionCase(const std::string &path, bool upper) {
  std::string result = path;
  const std::size_t slash = path.find_last_of('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot <= nameStart) return result;
  for (std::size_t i = dot + 1; i < result.size(); ++i) {
    const char c = result[i];
    if (upper && c >= 'a' && c <= 'z') result[i] = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') result[i] = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// What answers the filter's opens when there is no data file: no bytes.
class EmptyFile : public FileSource {
 public:
  bool Read(void *, std::size_t, std::size_t &count) override {
    count = 0;
    return true;
  }
  bool Seek(uint64_t) override { return true; }
  bool Tell(uint64_t &position) override {
    position = 0;
    return true;
  }
  int64_t Size() override { return 0; }
};

}  // namespace

struct HostFiles::Entry {
  FileObject object;
  std::unique_ptr<FileSource> source;
  std::string path;    // as asked for
  std::string answer;  // the file that answered
};

std::string FileProvider::Sibling(const std::string &path, const std::string &baseName) const {
  std::size_t slash = path.find_last_of('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + baseName;
}

std::vector<std::string> FileProvider::NamesLike(const std::string &, std::string &) const {
  return {};
}

HostFiles::HostFiles(FileProvider &provider) : provider_(provider) {}

HostFiles::~HostFiles() = default;

HostFiles::Scope::Scope(HostFiles &host) : previous_(currentHost) { currentHost = &host; }

HostFiles::Scope::~Scope() { currentHost = previous_; }

HostFile *HostFiles::Add(std::unique_ptr<FileSource> source, const std::string &path,
                         const std::string &answer) {
  auto entry = std::make_unique<Entry>();
  HostFile &routines = entry->object.routines;
  routines.Close = &HostFiles::Close;
  routines.Read = &HostFiles::Read;
  routines.Unused3 = nullptr;
  routines.Seek = &HostFiles::Seek;
  routines.Tell = &HostFiles::Tell;
  routines.Unused6 = nullptr;
  routines.Open = &HostFiles::Open;
  entry->object.host = this;
  entry->object.source = source.get();
  entry->source = std::move(source);
  entry->path = path;
  entry->answer = answer;
  HostFile *file = &routines;
  files_.push_back(std::move(entry));
  return file;
}

void HostFiles::Remove(HostFile *file, bool keep) {
  auto it = std::find_if(files_.begin(), files_.end(),
                         [&](const auto &entry) { return &entry->object.routines == file; });
  if (it == files_.end()) return;
  if (keep) closed_ = std::move(*it);
  files_.erase(it);
}

HostFiles::Entry *HostFiles::Find(const HostFile *file) const {
  for (const auto &entry : files_)
    if (&entry->object.routines == file) return entry.get();
  return nullptr;
}

HostFile *HostFiles::OpenFile(const std::string &path, std::string &why, int &error) {
  error = 0;
  std::unique_ptr<FileSource> source = provider_.Open(path, why, error);
  if (source == nullptr) return nullptr;
  return Add(std::move(source), path, path);
}

void HostFiles::CloseFile(HostFile *file) { Remove(file, false); }

std::vector<std::string> HostFiles::TriedNames() const {
  std::vector<std::string> names;
  for (const OpenAttempt &attempt : attempts_)
    if (std::find(names.begin(), names.end(), attempt.path) == names.end())
      names.push_back(attempt.path);
  return names;
}

std::string HostFiles::Answer(const std::string &path) {
  // The filter asks for its data file with the extension in lower case,
  // then in upper case (NAME.dbm, NAME.DBM).  Copied from DOS disks, names
  // come in any case: when neither of those is there, the one file whose
  // name matches but for case answers.  Several such files are not
  // guessed between.
  std::vector<std::string> like = provider_.NamesLike(path, unlisted_);
  const std::string lower = WithExtensionCase(path, false);
  const std::string upper = WithExtensionCase(path, true);
  for (const std::string &name : like)
    if (name == lower || name == upper) return path;  // the filter's own request finds it
  if (like.size() == 1) return like.front();
  if (like.size() > 1) ambiguous_ = like;
  return path;
}

HostFiles::OpenRefusal HostFiles::Refusal() const {
  for (const OpenAttempt &attempt : attempts_)
    if (!attempt.opened && attempt.error != ENOENT)
      return {attempt.answer, attempt.why, attempt.error};
  return {};
}

void HostFiles::NoteAttempt(const std::string &path, const std::string &answer, bool opened,
                            const std::string &why, int error) {
  if (opened) {
    lastOpened_ = answer;
    lastAsked_ = answer == path ? std::string() : path;
  } else {
    ++failedOpens_;
    lastFailedOpen_ = {answer, why, error};
  }
  // The filter opens its data file afresh for every window it reads: keep
  // each attempt once, so that the list stays as short as the probe's.
  for (const OpenAttempt &attempt : attempts_)
    if (attempt.opened == opened && attempt.path == path) return;
  attempts_.push_back(OpenAttempt{path, answer, opened, why, error});
}

int32_t DE4_CALL HostFiles::Close(HostFile *file) {
  AsObject(file)->host->Remove(file, true);
  return 0;
}

void HostFiles::ServeDeletedAsLive(int64_t recordLength) {
  deletedAsLive_ = recordLength;
  closed_.reset();  // opened before: it reads as stored
}

int32_t DE4_CALL HostFiles::Read(HostFile *file, void *buffer, uint32_t size, uint32_t *count) {
  std::size_t done = 0;
  if (!AsObject(file)->source->Read(buffer, size, done)) {
    *count = 0;
    return 1;
  }
  *count = static_cast<uint32_t>(done);
  return 0;
}

int32_t DE4_CALL HostFiles::Seek(HostFile *file, int32_t origin, uint32_t offset) {
  if (origin != 0) return 1;
  return AsObject(file)->source->Seek(offset) ? 0 : 1;
}

int32_t DE4_CALL HostFiles::Tell(HostFile *file, uint32_t *position) {
  uint64_t at = 0;
  if (!AsObject(file)->source->Tell(at) || at > UINT32_MAX) {
    *position = 0;
    return 1;
  }
  *position = static_cast<uint32_t>(at);
  return 0;
}

int32_t DE4_CALL HostFiles::Open(HostFile **fileOut, int32_t specType, const void *spec,
                                 int32_t /*mode*/) {
  // Whatever the mode asks, files are opened for reading only.
  HostFiles *host = currentHost;
  if (host == nullptr || spec == nullptr || fileOut == nullptr) return 1;
  std::string path;
  if (specType == 1) {
    path = static_cast<const char *>(spec);
  } else if (specType == 9) {
    const auto *relative = static_cast<const RelativeOpenSpec *>(spec);
    const std::size_t nameLength = strnlen(relative->baseName, sizeof relative->baseName);
    if (nameLength == sizeof relative->baseName) return 1;  // unterminated
    // The reference must be one of ours: its path gives the directory.
    const Entry *reference = host->Find(relative->referenceFile);
    if (reference == nullptr) return 1;
    path = host->provider_.Sibling(reference->path, std::string(relative->baseName, nameLength));
  } else {
    return 1;
  }
  if (host->noDataFile_) {
    *fileOut = host->Add(std::make_unique<EmptyFile>(), path, std::string());
    return 0;
  }
  // The file the filter closed last, asked for by the same name, answers
  // as it did: what a name answers never changes within a read.
  if (host->closed_ && host->closed_->path == path && host->closed_->source->Seek(0)) {
    std::unique_ptr<Entry> entry = std::move(host->closed_);
    host->NoteAttempt(path, entry->answer, true, {}, 0);
    *fileOut = &entry->object.routines;
    host->files_.push_back(std::move(entry));
    return 0;
  }
  std::string answer = path;
  if (host->namedDataFile_) {
    answer = *host->namedDataFile_;
  } else if (auto known = host->answers_.find(path); known != host->answers_.end()) {
    answer = known->second;
  }
  std::string why;
  int error = 0;
  std::unique_ptr<FileSource> source = host->provider_.Open(answer, why, error);
  if (source == nullptr && !host->namedDataFile_ && !host->answers_.contains(path)) {
    answer = host->Answer(path);
    host->answers_.emplace(path, answer);
    if (answer != path) source = host->provider_.Open(answer, why, error);
  }
  host->NoteAttempt(path, answer, source != nullptr, why, error);
  if (source == nullptr) return 1;
  if (host->deletedAsLive_ > 0) source = DeletedAsLive(std::move(source), host->deletedAsLive_);
  *fileOut = host->Add(std::move(source), path, answer);
  return 0;
}

}  // namespace de4reader
