/*
 * Keeps an output from replacing an input by comparing the files themselves, not their paths.
 * RunInputs opens each form just to learn its data file and maps every identity it can get to a
 * path; Replaced looks a target up there by device and inode. RefuseOutputOntoInputs joins the two
 * and fails on a match.
 */
#include "run_inputs.h"

#include "form_encodings.h"
#include "reader/document_reader.h"
#include "reader/reader_error.h"
#include "reader/system_files.h"

namespace de4cli {

using de4writers::LinkAtName;

RunInputs::RunInputs(const std::vector<std::string> &paths, const Options &options,
                     const RunContext &context) {
  de4reader::SystemFiles files;
  for (const std::string &path : paths) {
    // Added before the open, so that a form that fails to open still has its definition file
    // protected.
    Add(path);
    try {
      de4reader::TextDecoder decoder(context.encodings.DecoderFor(path));
      de4reader::DocumentReader document(context.filter, files, path, decoder,
                                         options.pipeline.dataFile);
      Add(document.info().dataFile);
    } catch (const de4reader::Error &) {
      // Said when the form's turn comes, where --keep-going passes it over.
    }
  }
}

void RunInputs::Add(const std::string &path) {
  // emplace keeps the first entry, so a file given twice is reported by its earlier name.
  for (LinkAtName links : {LinkAtName::kFollowed, LinkAtName::kReplaced})
    if (const auto identity = de4writers::IdentityOf(path, links)) files_.emplace(*identity, path);
}

const std::string *RunInputs::Replaced(const de4writers::TargetFile &target) const {
  using Kind = de4writers::TargetFile::Kind;
  if (target.kind != Kind::Regular && target.kind != Kind::Link) return nullptr;
  const auto found = files_.find({target.device, target.inode});
  return found == files_.end() ? nullptr : &found->second;
}

void RefuseOutputOntoInputs(const Options &options, const RunContext &context) {
  if (!options.output || *options.output == "-") return;
  const de4writers::TargetFile target = de4writers::ExamineTarget(*options.output);
  // A missing target can replace nothing, which spares opening every form.
  if (target.kind == de4writers::TargetFile::Kind::Missing) return;
  const RunInputs inputs(options.inputs, options, context);
  if (const std::string *input = inputs.Replaced(target))
    de4writers::FailOverwriting(*options.output, *input);
}

}  // namespace de4cli
