#include "form_encodings.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "form_jobs.h"
#include "forms.h"
#include "reader/system_files.h"

namespace de4cli {

std::vector<std::optional<de4reader::EncodingRanking>> RankForms(
    const Options &options, const de4reader::FilterEntries &filter,
    const std::vector<std::string> &paths) {
  std::vector<std::optional<de4reader::EncodingRanking>> rankings(paths.size());
  std::atomic<std::size_t> next{0};
  auto rank = [&] {
    de4reader::SystemFiles files;
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        rankings[i] = de4reader::RankEncodings(filter, files, paths[i], options.pipeline.limit,
                                               options.pipeline.dataFile);
      } catch (const std::exception &) {
        // Not ranked: the form's turn opens it again and tells what is
        // wrong, or --keep-going passes it over.
      }
    }
  };
  std::vector<std::thread> threads;
  const unsigned jobs = JobsFor(options, paths.size());
  for (unsigned t = 1; t < jobs; ++t) {
    try {
      threads.emplace_back(rank);
    } catch (const std::system_error &) {
      break;  // fewer threads, then; this one ranks too
    }
  }
  rank();
  for (std::thread &thread : threads) thread.join();
  return rankings;
}

FormEncodings::FormEncodings(const std::string &encoding) {
  fallback_.encoding = encoding;
  decoders_.emplace(encoding, std::make_unique<de4reader::TextDecoder>(encoding));
}

FormEncodings::FormEncodings(const std::vector<std::string> &paths,
                             std::vector<std::optional<de4reader::EncodingRanking>> rankings) {
  fallback_.encoding = de4reader::kDefaultEncoding;
  fallback_.basis = de4reader::EncodingChoice::Basis::FirstRanked;
  decoders_.emplace(fallback_.encoding,
                    std::make_unique<de4reader::TextDecoder>(fallback_.encoding));
  std::vector<de4reader::EncodingChoice> choices = de4reader::ChooseEncodings(std::move(rankings));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string &encoding = choices[i].encoding;
    if (decoders_.find(encoding) == decoders_.end())
      decoders_.emplace(encoding, std::make_unique<de4reader::TextDecoder>(encoding));
    choices_.emplace(paths[i], std::move(choices[i]));
  }
}

const de4reader::EncodingChoice &FormEncodings::ChoiceFor(const std::string &path) const {
  const auto found = choices_.find(path);
  return found != choices_.end() ? found->second : fallback_;
}

const de4reader::TextDecoder &FormEncodings::DecoderFor(const std::string &path) const {
  return *decoders_.at(ChoiceFor(path).encoding);
}

FormEncodings EncodingsOfForms(const Options &options, const de4reader::FilterEntries &filter) {
  std::vector<std::string> paths;
  for (const Form &form : FindForms(options.inputs, options.recursive))
    if (form.unlisted.empty()) paths.push_back(form.path);
  std::vector<std::optional<de4reader::EncodingRanking>> rankings = RankForms(options, filter,
                                                                              paths);
  return FormEncodings(paths, std::move(rankings));
}

}  // namespace de4cli
