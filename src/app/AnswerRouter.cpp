#include "app/AnswerRouter.h"

#include "skin/ResourceManager.h"

namespace korvan::app {

std::string TranslatedText(std::string_view textKey) {
    return skin::CResourceManager::GetInstance().Translate(textKey).value_or(std::string(textKey));
}

bool AnswerRouter::Confirm(std::string_view textKey) {
    if (!script_) return prompts_.Confirm(textKey);
    script_->asked.push_back(TranslatedText(textKey));
    return true;
}

void AnswerRouter::Tell(std::string_view textKey) {
    if (!script_) return prompts_.Tell(textKey);
    script_->told.push_back(TranslatedText(textKey));
}

void AnswerRouter::TellText(std::string text) {
    if (!script_) return prompts_.TellText(std::move(text));
    script_->told.push_back(std::move(text));
}

void AnswerRouter::Report(std::string_view textKey) {
    // A command's own answer says that it was done.
    if (!script_) prompts_.Report(textKey);
}

void AnswerRouter::Notice(MsgText text) {
    if (!script_) return notices_.Notice(std::move(text));
    script_->told.push_back(text.isKey ? TranslatedText(text.value) : std::move(text.value));
}

std::optional<std::filesystem::path> AnswerRouter::ChooseOpen(std::string_view title,
                                                              std::string_view filter) {
    if (script_) return script_->file;
    return dialogs_ ? dialogs_->ChooseOpen(title, filter) : std::nullopt;
}

std::optional<std::filesystem::path> AnswerRouter::ChooseSave(
    std::string_view title, std::string_view filter, const std::filesystem::path& suggested) {
    if (script_) return script_->file;
    return dialogs_ ? dialogs_->ChooseSave(title, filter, suggested) : std::nullopt;
}

}  // namespace korvan::app
