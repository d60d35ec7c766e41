// How de4 ends on a signal: SIGINT, SIGTERM and SIGHUP remove the named
// temporary output file and end the progress line, then end the program as
// the signal would; a signal the caller ignores (nohup, a background job)
// stays ignored.  SIGXFSZ is ignored, so that a file-size limit fails the
// write (EFBIG) and de4 ends with a message and nothing left behind.
#ifndef DE4_CLI_SIGNALS_H
#define DE4_CLI_SIGNALS_H

namespace de4cli {

void HandleSignals();

// Whether a progress line without its line break stands on stderr.
void NoteProgressLineOpen(bool open);

}  // namespace de4cli

#endif
