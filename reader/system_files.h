// The host's own files on this platform: what de4 reads its documents with.
#ifndef DE4_READER_SYSTEM_FILES_H
#define DE4_READER_SYSTEM_FILES_H

#ifdef _WIN32
#include "windows_files.h"
namespace de4reader {
using SystemFiles = WindowsFiles;
}
#else
#include "posix_files.h"
namespace de4reader {
using SystemFiles = PosixFiles;
}
#endif

#endif
