#pragma once
// What a panel's actions need from the window that shows them: a question the user confirms and
// a notice the user reads. The application answers with its message box; tests answer in the
// user's place.
#include <string>
#include <string_view>

namespace korvan::panels {

class IUserPrompts {
  public:
    virtual ~IUserPrompts() = default;
    // A language-file key asked as a yes/no question; true when the user confirms.
    virtual bool Confirm(std::string_view textKey) = 0;
    // A notice by language-file key.
    virtual void Tell(std::string_view textKey) = 0;
    // A notice whose text is already complete (a formatted message, a reason in words).
    virtual void TellText(std::string text) = 0;
    // A success said in passing, by language-file key: never a box the person must close.
    virtual void Report(std::string_view textKey) { (void)textKey; }
};

}  // namespace korvan::panels
