/*
 * Surveys the form once and turns the result into an encoding and a survey that the caller's
 * export can reuse.
 */
#include "form_choices.h"

#include <memory>

#include "filter_loading.h"
#include "reader/encoding_choice.h"
#include "reader/form_survey.h"
#include "reader/system_files_posix.h"

namespace de4sqlite {

void MakeFormChoices(const std::string &path, std::string &encoding,
                     de4reader::ExportOptions &options) {
  de4reader::SystemFiles files;
  de4reader::FormSurveyRequest request = de4reader::SurveyRequestFor(options);
  // Texts are ranked only for the automatic encoding; one the caller named is left unchanged.
  const bool ranked = encoding == de4reader::kAutoEncoding;
  request.rankTexts = ranked;
  auto survey = std::make_shared<de4reader::FormSurvey>(
      de4reader::SurveyForm(FilterEntries(), files, path, request));
  if (ranked) encoding = de4reader::ChooseEncodings({std::move(survey->ranking)})[0].encoding;
  survey->ranking.reset();
  // With an empty plan options.survey keeps what it had.
  if (!survey->plan.empty()) options.survey = std::move(survey);
}

}  // namespace de4sqlite
