/*
 * Reads the forms once ahead of their export, on several threads, to settle the code page of each
 * and to keep the surveys worth reusing. EncodingsOfForms finds the paths, ReadFormsFirst reads
 * them, and FormEncodings turns the rankings into one choice per path, weighed together by
 * ChooseEncodings. Afterwards the export looks up choice, decoder and survey by path. Results stay
 * in the order of the paths throughout, and a form that could not be read keeps an empty place.
 */
#include "form_encodings.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "command.h"
#include "form_jobs.h"
#include "forms.h"
#include "reader/system_files.h"

namespace de4cli {

// Splits the cores among the jobs: 8 cores and 3 jobs give each survey 2 threads, and 16 jobs
// still give 1. The library may report 0 cores when it cannot tell, hence the lower bound there.
// Each call of `moreFiles` makes a new SystemFiles, so the caller gets one of its own.
void SurveyInParts(de4reader::ExportOptions &options, unsigned jobs) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  options.surveyThreads = std::max(1u, cores / std::max(1u, jobs));
  options.moreFiles = [] { return std::make_unique<de4reader::SystemFiles>(); };
}

// Entry i of the result belongs to paths[i]. A form that throws leaves its entry as it was made,
// with neither ranking nor survey, and the other forms are still read.
std::vector<FormFirstRead> ReadFormsFirst(const Options &options,
                                          const de4reader::FilterEntries &filter,
                                          const std::vector<std::string> &paths, bool rank,
                                          bool survey) {
  std::vector<FormFirstRead> reads(paths.size());
  const unsigned jobs = JobsFor(options, paths.size());
  de4reader::ExportOptions exportOptions = options.pipeline;
  SurveyInParts(exportOptions, jobs);
  de4reader::FormSurveyRequest request = de4reader::SurveyRequestFor(exportOptions);
  request.rankTexts = rank;
  if (!survey) {
    // The texts of every record that can be read rank the pages.
    request.plan = nullptr;
    request.skipDamaged = true;
  }
  // The threads draw their next form from this counter. Each index is handed out once, so every
  // thread writes to entries of its own and the vector needs no lock.
  std::atomic<std::size_t> next{0};
  auto read = [&] {
    de4reader::SystemFiles files;
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      try {
        auto found = std::make_shared<de4reader::FormSurvey>(
            de4reader::SurveyForm(filter, files, paths[i], request));
        reads[i].ranking = std::move(found->ranking);
        // An optional that was moved from still counts as holding a value, so it is cleared before
        // the survey is kept and shared.
        found->ranking.reset();
        if (!found->plan.empty()) reads[i].survey = std::move(found);
      } catch (const std::exception &) {
        // Not read: the form's turn opens it again and tells what is
        // wrong, or --keep-going passes it over.
      }
    }
  };
  std::vector<std::thread> threads;
  // Counting starts at 1 because the calling thread reads as well: 4 jobs are 3 new threads and
  // this one. If no thread can be started, it reads all the forms itself.
  for (unsigned t = 1; t < jobs; ++t) {
    try {
      threads.emplace_back(read);
    } catch (const std::system_error &) {
      break;  // fewer threads, then; this one reads too
    }
  }
  read();
  // The threads use locals of this function by reference, so all of them must end before it
  // returns.
  for (std::thread &thread : threads) thread.join();
  return reads;
}

std::vector<std::optional<de4reader::EncodingRanking>> RankForms(
    const Options &options, const de4reader::FilterEntries &filter,
    const std::vector<std::string> &paths) {
  std::vector<std::optional<de4reader::EncodingRanking>> rankings;
  for (FormFirstRead &read : ReadFormsFirst(options, filter, paths, true, false))
    rankings.push_back(std::move(read.ranking));
  return rankings;
}

// One code page for every form: choices_ stays empty, so each lookup ends at the fallback, and its
// decoder is the only one made.
FormEncodings::FormEncodings(const std::string &encoding) {
  fallback_.encoding = encoding;
  decoders_.emplace(encoding, std::make_unique<de4reader::TextDecoder>(encoding));
}

FormEncodings::FormEncodings(const std::vector<std::string> &paths,
                             std::vector<FormFirstRead> reads) {
  std::vector<std::optional<de4reader::EncodingRanking>> rankings;
  // An empty ranking is passed on too. Leaving it out would shift the later choices to the wrong
  // paths.
  for (std::size_t i = 0; i < reads.size(); ++i) {
    rankings.push_back(std::move(reads[i].ranking));
    if (reads[i].survey) surveys_.emplace(paths[i], std::move(reads[i].survey));
  }
  fallback_.encoding = de4reader::kDefaultEncoding;
  fallback_.basis = de4reader::EncodingChoice::Basis::FirstRanked;
  // The fallback's decoder is made whether or not a form chose that page, so DecoderFor finds one
  // for a path without a choice as well.
  decoders_.emplace(fallback_.encoding,
                    std::make_unique<de4reader::TextDecoder>(fallback_.encoding));
  std::vector<de4reader::EncodingChoice> choices = de4reader::ChooseEncodings(std::move(rankings));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string &encoding = choices[i].encoding;
    // Forms with the same code page share one decoder. `encoding` refers into choices[i], so the
    // choice is moved away last, once the decoder has been made from it.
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

std::shared_ptr<const de4reader::FormSurvey> FormEncodings::SurveyFor(
    const std::string &path) const {
  // Null is an ordinary answer: the form could not be read, its survey had an empty plan, or no
  // surveys were asked for.
  const auto found = surveys_.find(path);
  return found != surveys_.end() ? found->second : nullptr;
}

FormEncodings EncodingsOfForms(const Options &options, const de4reader::FilterEntries &filter) {
  std::vector<std::string> paths;
  // A form with an `unlisted` text is not read ahead, and a lookup of its path gives the fallback.
  for (const Form &form : FindForms(options.inputs, options.recursive))
    if (form.unlisted.empty()) paths.push_back(form.path);
  const bool survey = options.command != nullptr && options.command->surveysValues;
  return FormEncodings(paths, ReadFormsFirst(options, filter, paths, true, survey));
}

}  // namespace de4cli
