// The one survey read of a form that decides its code page (under auto)
// and how each column is read, as de4 decides them for one form.
#ifndef DE4_SQLITE_EXTENSION_FORM_CHOICES_H
#define DE4_SQLITE_EXTENSION_FORM_CHOICES_H

#include <string>

#include "reader/export_pipeline.h"

namespace de4sqlite {

// Surveys the form at `path` for `options`: `encoding` becomes the page
// chosen when it is auto, and `options.survey` the survey, for the
// pipeline that reads the form next.  Throws de4reader::Error.
void MakeFormChoices(const std::string &path, std::string &encoding,
                     de4reader::ExportOptions &options);

}  // namespace de4sqlite

#endif
