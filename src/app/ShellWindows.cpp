#include "app/ShellWindows.h"

#include "platform/DebugLog.h"

namespace korvan::app {

#ifndef KORVAN_VERSION
#define KORVAN_VERSION "0.0.0"
#endif

ShellWindows::ShellWindows(skin::WindowImplBase& mainWindow, ShellWindowsServices services)
    : main_(mainWindow), services_(std::move(services)), updates_(KORVAN_VERSION) {
    if (!services_.userData.empty()) store_.emplace(services_.userData);
}

ShellWindows::~ShellWindows() {
    if (popup_ && popup_->IsWindow()) popup_->DestroyWindow();
}

void ShellWindows::ApplyStoredSkin() {
    if (!store_) return;
    if (const std::optional<SkinChange> stored = store_->Load()) observers_.Notify(*stored);
}

void ShellWindows::OpenSettingsWindow(bool centred) {
    if (settings_ != nullptr) return;
    if (services_.readDeviceVersions) services_.readDeviceVersions(updates_);
    CSettingsWnd window(SettingsWndParams{
        .languageIndex = services_.languageIndex ? services_.languageIndex() : -1,
        .languages =
            services_.languages ? services_.languages() : std::vector<storage::LanguageEntry>{},
        .rows = updates_.KnownRows(),
        .updateTimeFile =
            store_ ? services_.userData / kUpdateTimeFileName : std::filesystem::path(),
        .session = &session_,
        .updaterPresent = false,
        .updaterMessage = services_.updaterMessage,
        .today = services_.today,
        .audioCapture =
            services_.audioCapture ? services_.audioCapture() : AudioCaptureStatus::None});
    if (!window.Open(main_, centred)) {
        platform::DebugOutput("app: settings window not shown: " + window.BuildError());
        return;
    }
    settings_ = &window;
    window.ShowModal();
    settings_ = nullptr;
}

void ShellWindows::OpenSkinPopup(const skin::CControlUI& anchor) {
    if (popup_ && popup_->IsWindow()) {
        popup_->Close(0);
        return;
    }
    popup_ = std::make_unique<CSkinPopup>(
        SkinPopupServices{.observers = &observers_,
                          .store = store_ ? &*store_ : nullptr,
                          .fileDialog = store_ ? services_.fileDialog : nullptr});
    if (!popup_->Open(main_, anchor)) {
        platform::DebugOutput("app: skin popup not shown: " + popup_->BuildError());
        popup_.reset();
    }
}

CSkinPopup* ShellWindows::SkinPopup() const {
    return popup_ && popup_->IsWindow() ? popup_.get() : nullptr;
}

void ShellWindows::OpenAbout() {
    if (about_ != nullptr) return;
    CAboutWnd window(updates_.Application().installedText);
    if (!window.Open(main_)) {
        platform::DebugOutput("app: about window not shown: " + window.BuildError());
        return;
    }
    about_ = &window;
    window.ShowModal();
    about_ = nullptr;
}

void ShellWindows::ClosePopups() {
    if (popup_ && popup_->IsWindow()) popup_->Close(0);
    // Requests: the settings window keeps itself open while an update is under way.
    if (settings_ != nullptr) settings_->Close(0);
    if (about_ != nullptr) about_->Close(0);
}

void ShellWindows::CloseSettingsWindow() {
    if (settings_ != nullptr) settings_->Close(0);
}

bool ShellWindows::HandleMessage(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam) {
    if (uMsg == kMsgOpenSettings) {
        OpenSettingsWindow(true);
    } else if (uMsg == kMsgUpdateBadgeCleared) {
        if (skin::CControlUI* button = main_.FindControl("setbtn")) button->SetForeImage({});
    } else if (services_.updaterMessage != 0 && uMsg == services_.updaterMessage) {
        if (settings_ != nullptr) settings_->PostMessage(uMsg, wParam, lParam);
    } else {
        return false;
    }
    return true;
}

}  // namespace korvan::app
