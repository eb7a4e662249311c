#include "app/SettingsWnd.h"

#include <algorithm>
#include <cstdio>

#include "app/MsgWnd.h"
#include "platform/DebugLog.h"
#include "platform/LocalTime.h"
#include "skin/BusyIndicator.h"
#include "skin/List.h"
#include "skin/ResourceManager.h"
#include "storage/JsonAccess.h"
#include "storage/JsonFileHelper.h"

namespace korvan::app {

namespace {

constexpr int kListPage = 0;
constexpr int kConfirmPage = 1;

}  // namespace

std::string EnsureUpdateTime(const std::filesystem::path& file, const std::tm& today) {
    storage::JsonFileHelper helper;
    Json::Value root = helper.ParseJsonFile(file, storage::FileRole::Stored);
    if (!root.isObject()) root = Json::Value(Json::objectValue);
    const Json::Value& stored =
        storage::json::Member(storage::json::Member(root, "updatelasttime"), "value");
    if (stored.isString() && !stored.asString().empty()) return stored.asString();
    char date[40];
    std::snprintf(date, sizeof date, "%d-%d-%d", today.tm_year + 1900, today.tm_mon + 1,
                  today.tm_mday);
    if (!root["updatelasttime"].isObject()) root["updatelasttime"] = Json::objectValue;
    root["updatelasttime"]["value"] = date;
    if (const storage::StoreResult written =
            helper.WriteJsonFile(file, root, storage::FileRole::Stored);
        !written) {
        platform::DebugOutput("settings: " + file.string() + " not written: " + written.Reason());
    }
    return date;
}

int SettingsWndDpi(int ownerDpi) {
    if (std::find(kMsgWndDpis.begin(), kMsgWndDpis.end(), ownerDpi) != kMsgWndDpis.end())
        return ownerDpi;
    platform::DebugOutput("SET_WND DPI SET ERROR");
    return 96;
}

CSettingsWnd::CSettingsWnd(SettingsWndParams params) : params_(std::move(params)) {}

CSettingsWnd::~CSettingsWnd() = default;

bool CSettingsWnd::Open(const skin::WindowImplBase& owner, bool centred) {
    dpi_ = SettingsWndDpi(owner.PaintManager().GetDPI());
    owner_ = owner.GetHWND();
    ownerRect_ = owner.GetRect();
    centred_ = centred;
    return Create(owner_, "SetWnd", skin::style::kPopup, skin::style::kToolWindowEx) != 0;
}

std::unique_ptr<skin::CControlUI> CSettingsWnd::CreateControl(std::string_view className) {
    if (className == CUpdateInfoListItemUI::kClassName)
        return std::make_unique<CUpdateInfoListItemUI>();
    return nullptr;
}

void CSettingsWnd::InitWindow() {
    const std::tm today = params_.today ? params_.today() : platform::LocalTime(std::time(nullptr));
    if (!params_.updateTimeFile.empty())
        lastUpdate_ = EnsureUpdateTime(params_.updateTimeFile, today);
    FillLanguages();
    ShowAudioCapture();
    FillRows();
    SetPageStatus(params_.updaterPresent ? UpdatePageStatus::Checking
                                         : UpdatePageStatus::FromPackages);
    ShowStartButton(false);
    // Without an updater nothing is ever offered: no heading over an empty column.
    if (skin::CControlUI* heading = FindControl("update_head_new");
        heading && !params_.updaterPresent)
        heading->SetText({});
    ShowUpdatePage(kListPage);
    m_pm.SetDPI(dpi_);
    RestoreSize();
    if (centred_ || ownerRect_.Width() <= 0) {
        CenterWindow();
    } else {
        const int width = kWidth * dpi_ / 96;
        const int left = ownerRect_.right - width - kMarginRight * dpi_ / 96;
        const int top = ownerRect_.top + kOffsetTop * dpi_ / 96;
        SetRect(skin::Rect{left, top, left + width, top + kHeight * dpi_ / 96});
    }
    entry_.Enter(owner_, GetHWND());
}

void CSettingsWnd::RestoreSize() {
    ResizeClient(kWidth * dpi_ / 96, kHeight * dpi_ / 96);
}

void CSettingsWnd::FillLanguages() {
    auto* combo = dynamic_cast<skin::CComboUI*>(FindControl("Language_combox_info"));
    if (combo == nullptr) return;
    combo->RemoveAll();
    for (const storage::LanguageEntry& language : params_.languages) {
        if (skin::IListItemUI* item = combo->AddItem({})) {
            if (auto* control = dynamic_cast<skin::CControlUI*>(item))
                control->SetTextKey(language.textKey);
        }
    }
    if (params_.languageIndex >= 0 && params_.languageIndex < combo->GetCount())
        combo->SelectItem(params_.languageIndex, false, false);
}

void CSettingsWnd::FillRows() {
    auto* list = dynamic_cast<skin::CContainerUI*>(FindControl("update_info_list"));
    if (list == nullptr) return;
    for (const UpdateRow& row : params_.rows) {
        skin::CDialogBuilder builder;
        std::unique_ptr<skin::CControlUI> built = builder.Create(kUpdateItemLayout, this, &m_pm);
        auto* item = dynamic_cast<CUpdateInfoListItemUI*>(built.get());
        if (item == nullptr) {
            platform::DebugOutput("settings: row not built: " + builder.GetLastError());
            return;
        }
        list->Add(std::move(built));
        item->Show(row);
        items_.push_back(item);
    }
}

void CSettingsWnd::ShowAudioCapture() {
    const AudioCaptureStatus status = params_.audioCapture;
    if (skin::CControlUI* line = FindControl("set_audio_layout"))
        line->SetVisible(status != AudioCaptureStatus::None);
    if (skin::CControlUI* text = FindControl("audio_capture_status_text"))
        text->SetTextKey(status == AudioCaptureStatus::CannotStart ? "audio_capture_failed_text"
                                                                   : "audio_capture_ready_text");
}

CUpdateInfoListItemUI* CSettingsWnd::Item(int row) const {
    return row >= 0 && row < RowCount() ? items_[static_cast<std::size_t>(row)] : nullptr;
}

void CSettingsWnd::Notify(skin::TNotifyUI& msg) {
    if (msg.pSender != nullptr) {
        const std::string& name = msg.pSender->GetName();
        if (msg.sType == skin::notify::kClick) {
            OnClick(*msg.pSender);
        } else if (msg.sType == skin::notify::kItemSelect && name == "Language_combox_info") {
            const int index = static_cast<int>(msg.wParam);
            if (index >= 0 && index != params_.languageIndex) {
                params_.languageIndex = index;
                if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
                    loop->SendMessage(owner_, kMsgLanguageChanged,
                                      static_cast<skin::WPARAM>(index));
            }
        } else if (msg.sType == skin::notify::kSelectChanged && name == "check_name_select") {
            OnTicked();
        }
    }
    WindowImplBase::Notify(msg);
}

void CSettingsWnd::OnClick(skin::CControlUI& sender) {
    const std::string& name = sender.GetName();
    if (name == "closebtn") {
        UserClose();
    } else if (name == "set_in_update_wnd_btn") {
        if (skin::CControlUI* tip = FindControl("update_tishi_layout")) tip->SetVisible(false);
        RestoreSize();
    } else if (name == "update_fw_and_ap") {
        ShowUpdatePage(kConfirmPage);
    } else if (name == "update_back_btn") {
        ShowUpdatePage(kListPage);
    } else if (name == "update_OK_btn") {
        StartUpdate();
    }
}

void CSettingsWnd::OnTicked() {
    ShowStartButton(
        std::any_of(items_.begin(), items_.end(),
                    [](const CUpdateInfoListItemUI* item) { return item->IsTicked(); }));
}

void CSettingsWnd::ShowStartButton(bool shown) {
    if (skin::CControlUI* start = FindControl("update_fw_and_ap")) {
        start->SetEnabled(shown);
        start->SetVisible(shown);
    }
    // Hidden, its bar gives the list the room.
    if (skin::CControlUI* bar = FindControl("update_start_bar")) bar->SetVisible(shown);
}

void CSettingsWnd::StartUpdate() {
    for (CUpdateInfoListItemUI* item : items_) {
        const UpdateState state = item->State();
        if (state != UpdateState::NeedUpdate && state != UpdateState::NeedUpdateToo) continue;
        if (item->IsTicked())
            item->SetState(UpdateState::DownloadWait);
        else
            item->SetCheckEnabled(false);
    }
    if (skin::CControlUI* start = FindControl("update_fw_and_ap")) start->SetEnabled(false);
    if (params_.session != nullptr) params_.session->running = true;
    ShowUpdatePage(kListPage);
}

void CSettingsWnd::ShowUpdatePage(int page) {
    if (auto* tabs = dynamic_cast<skin::CTabLayoutUI*>(FindControl("get_update_tab_layout")))
        tabs->SelectItem(page, false);
}

void CSettingsWnd::OfferRevision(int row, std::string revision) {
    if (CUpdateInfoListItemUI* item = Item(row)) item->SetNewRevision(std::move(revision));
}

void CSettingsWnd::SetRowState(int row, UpdateState state) {
    if (CUpdateInfoListItemUI* item = Item(row)) item->SetState(state);
}

void CSettingsWnd::SetPageStatus(UpdatePageStatus status) {
    status_ = status;
    const UpdatePageLook& look = LookOf(status);
    if (skin::CControlUI* text = FindControl("Update_Status_text")) {
        if (status == UpdatePageStatus::UpToDate) {
            const auto translated = skin::CResourceManager::GetInstance().Translate(look.textKey);
            text->SetText(translated.value_or(look.textKey) + " " + lastUpdate_);
        } else {
            text->SetTextKey(look.textKey);
        }
    }
    if (auto* ring = dynamic_cast<skin::CBusyIndicatorUI*>(FindControl("update_status_ring"))) {
        ring->SetVisible(look.spinner);
        look.spinner ? ring->Start() : ring->Stop();
    }
    if (skin::CControlUI* image = FindControl("update_status_image"))
        image->SetVisible(!look.spinner);
}

CUpdateInfoListItemUI* CSettingsWnd::CurrentRow() const {
    for (CUpdateInfoListItemUI* item : items_) {
        if (item->IsTicked() && item->State() != UpdateState::Installed) return item;
    }
    return nullptr;
}

void CSettingsWnd::OnUpdaterMessage(skin::WPARAM event, skin::LPARAM value) {
    CUpdateInfoListItemUI* current = CurrentRow();
    UpdateSession unused;
    UpdateSession& session = params_.session != nullptr ? *params_.session : unused;
    switch (static_cast<UpdaterEvent>(event)) {
        case UpdaterEvent::RowFinished: {
            if (current == nullptr) break;
            current->TakeNewRevision();
            current->SetState(UpdateState::Installed);
            current->SetTicked(false);
            session.result = 0;
            if (CurrentRow() != nullptr) break;
            // Rows that were up to date from the start leave nothing to do either.
            bool anyLeft = false;
            for (CUpdateInfoListItemUI* item : items_) {
                const UpdateState state = item->State();
                if (state == UpdateState::Installed || state == UpdateState::Latest) continue;
                item->SetCheckEnabled(true);
                anyLeft = true;
            }
            session.running = false;
            SetPageStatus(anyLeft ? UpdatePageStatus::HaveUpdates : UpdatePageStatus::UpToDate);
            if (!anyLeft) {
                if (skin::IMessageLoop* loop = skin::CPaintManagerUI::GetMessageLoop())
                    loop->SendMessage(owner_, kMsgUpdateBadgeCleared);
            }
            break;
        }
        case UpdaterEvent::RowFailed:
            // A failed row can be ticked again; left busy it would hold the window open.
            if (current != nullptr) current->SetState(UpdateState::Failed);
            break;
        case UpdaterEvent::Error:
            session.result = -1;
            if (current != nullptr) current->SetState(UpdateState::Failed);
            break;
        case UpdaterEvent::Progress:
            if (current != nullptr) current->SetProgress(static_cast<int>(value));
            break;
        default:
            return;
    }
    Close(0);
}

void CSettingsWnd::UserClose() {
    if (MayClose()) {
        Close(0);
        return;
    }
    ShowMessageBox(m_pm, "update_busy_title", "update_busy_text");
}

bool CSettingsWnd::MayClose() const {
    return std::all_of(items_.begin(), items_.end(), [](const CUpdateInfoListItemUI* item) {
        return StateAllowsClosing(item->State());
    });
}

skin::LRESULT CSettingsWnd::OnClose(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                    bool& handled) {
    if (!MayClose()) {
        platform::DebugOutput("settings: close refused while an update is under way");
        handled = true;
        return 0;
    }
    return WindowImplBase::OnClose(uMsg, wParam, lParam, handled);
}

skin::LRESULT CSettingsWnd::OnDestroy(skin::UINT uMsg, skin::WPARAM wParam, skin::LPARAM lParam,
                                      bool& handled) {
    entry_.Leave();
    items_.clear();
    return WindowImplBase::OnDestroy(uMsg, wParam, lParam, handled);
}

void CSettingsWnd::RefreshTexts() {
    m_pm.ReloadTexts();
    SetPageStatus(status_);
    m_pm.Relayout();
}

skin::LRESULT CSettingsWnd::HandleCustomMessage(skin::UINT uMsg, skin::WPARAM wParam,
                                                skin::LPARAM lParam, bool& handled) {
    if (uMsg == kMsgLanguageChanged) {
        RefreshTexts();
    } else if (params_.updaterMessage != 0 && uMsg == params_.updaterMessage) {
        OnUpdaterMessage(wParam, lParam);
    } else if (uMsg == skin::msg::kKeyDown && wParam == skin::vk::kEscape) {
        UserClose();
    } else {
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, handled);
    }
    handled = true;
    return 0;
}

}  // namespace korvan::app
