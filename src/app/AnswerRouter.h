#pragma once
// The one place the main window's handlers ask the user something: a question, a notice, a file
// to open or save. Normally the message box and the system's dialogs answer; while a command of
// korvanctl runs, its script answers in the user's place (questions are confirmed, files are the
// ones the command named, notices are collected as the command's reasons).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/KeyAssignmentHandlers.h"
#include "panels/UserPrompts.h"
#include "platform/FileDialog.h"

namespace korvan::app {

struct ScriptedAnswers {
    std::optional<std::filesystem::path> file;  // what a file dialog returns; none: cancelled
    std::vector<std::string> told;              // the notices, as a person would read them
    std::vector<std::string> asked;             // the questions confirmed
    std::optional<std::uint32_t> colour;        // what the palette dialog returns; none: cancelled
};

class AnswerRouter final : public panels::IUserPrompts,
                           public IUserNotices,
                           public platform::IFileDialog {
  public:
    AnswerRouter(panels::IUserPrompts& prompts, IUserNotices& notices,
                 platform::IFileDialog* dialogs)
        : prompts_(prompts), notices_(notices), dialogs_(dialogs) {}

    // Answers from `script` until the scope ends.
    class Scope {
      public:
        Scope(AnswerRouter& router, ScriptedAnswers& script) : router_(router) {
            router_.script_ = &script;
        }
        ~Scope() { router_.script_ = nullptr; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        AnswerRouter& router_;
    };
    void SetScript(ScriptedAnswers* script) { script_ = script; }
    // The script answering now; null while a person does.
    ScriptedAnswers* Script() const { return script_; }
    // Whether a script answers now instead of the user.
    bool Scripted() const { return script_ != nullptr; }

    bool Confirm(std::string_view textKey) override;
    void Tell(std::string_view textKey) override;
    void TellText(std::string text) override;
    void Report(std::string_view textKey) override;
    void Notice(MsgText text) override;
    std::optional<std::filesystem::path> ChooseOpen(std::string_view title,
                                                    std::string_view filter) override;
    std::optional<std::filesystem::path> ChooseSave(
        std::string_view title, std::string_view filter,
        const std::filesystem::path& suggested) override;

  private:
    panels::IUserPrompts& prompts_;
    IUserNotices& notices_;
    platform::IFileDialog* dialogs_;
    ScriptedAnswers* script_ = nullptr;
};

// A language-file key as the current language shows it (the key itself when it has no text).
std::string TranslatedText(std::string_view textKey);

}  // namespace korvan::app
