// Opening a file that lies next to the definition file.
#include <cstring>

#include "filter/stream/host_file.h"
#include "filter/stream/buffered_stream.h"

namespace de4filter {

namespace {
constexpr std::size_t kMaxBaseName = sizeof(RelativeOpenSpec::baseName) - 1;

// What follows the last backslash, slash or colon; the whole name when
// there is none, or when the only one is the name's first character.
const char *BaseName(const char *name, std::size_t length) {
  for (std::size_t i = length; i-- > 1;) {
    char c = name[i];
    if (c == '\\' || c == '/' || c == ':') return name + i + 1;
  }
  return name;
}
}  // namespace

BufferedStream *OpenSiblingFile(BufferedStream *stream, const char *name) {
  if (name[0] == '\0') return kNoStream;
  HostFile *reference = stream->hostFile;
  HostFile *opened = HostOpen(reference, kOpenByName, name);
  if (opened == nullptr) {
    const char *baseName = BaseName(name, std::strlen(name));
    if (std::strlen(baseName) > kMaxBaseName) return kNoStream;
    RelativeOpenSpec spec{};
    spec.referenceFile = reference;
    CopyString(spec.baseName, baseName);
    opened = HostOpen(reference, kOpenRelative, &spec);
    if (opened == nullptr) return kNoStream;
  }
  BufferedStream *sibling = BufferWrap(opened);
  if (sibling == nullptr) {
    // No file object is left open behind a failure.
    HostClose(opened);
    return kNoStream;
  }
  return sibling;
}

int16_t CloseSiblingFile(BufferedStream *stream) {
  HostFile *file = BufferRelease(stream);
  HostClose(file);
  return 0;
}

}  // namespace de4filter
