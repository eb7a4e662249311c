#pragma once
// Notifications: what a control tells its window (TNotifyUI: type text, sender, two parameters),
// the receivers (INotifyUI), window-message filters (IMessageFilterUI), and CNotifyPump, which
// hands a notification to handlers registered per type and to "virtual windows" (pumps registered
// under the name that a control subtree carries in its virtualwnd attribute).
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skin/UIDefs.h"

namespace korvan::skin {

class CControlUI;

// Notification types sent by the standard controls. Custom controls may send any other text.
namespace notify {
inline constexpr std::string_view kWindowInit = "windowinit";
inline constexpr std::string_view kClick = "click";
inline constexpr std::string_view kSelectChanged = "selectchanged";
inline constexpr std::string_view kItemSelect = "itemselect";
inline constexpr std::string_view kItemClick = "itemclick";
inline constexpr std::string_view kItemActivate = "itemactivate";
inline constexpr std::string_view kValueChanged = "valuechanged";
inline constexpr std::string_view kMoveValueChanged = "movevaluechanged";
inline constexpr std::string_view kTextChanged = "textchanged";
inline constexpr std::string_view kKillFocus = "killfocus";
inline constexpr std::string_view kSetFocus = "setfocus";
inline constexpr std::string_view kReturn = "return";
inline constexpr std::string_view kMenu = "menu";
inline constexpr std::string_view kTimer = "timer";
inline constexpr std::string_view kColorChanged = "colorchanged";
inline constexpr std::string_view kWindowSize = "windowsize";
inline constexpr std::string_view kTabSelect = "tabselect";
inline constexpr std::string_view kMouseEnter = "msenter";
inline constexpr std::string_view kMouseLeave = "msleave";
}  // namespace notify

struct TNotifyUI {
    std::string sType;
    std::string sVirtualWnd;  // virtualwnd of the sender's nearest ancestor that names one
    CControlUI* pSender = nullptr;
    std::uint64_t dwTimestamp = 0;  // message loop tick
    Point ptMouse;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
  public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees window messages before the window's own handling; setting `handled` stops them.
class IMessageFilterUI {
  public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) = 0;
};

class CNotifyPump {
  public:
    using Handler = std::function<void(TNotifyUI&)>;

    virtual ~CNotifyPump() = default;

    // Routes notifications whose sVirtualWnd is `name` to `pump`. False when the name is taken.
    bool AddVirtualWnd(std::string name, CNotifyPump* pump);
    bool RemoveVirtualWnd(std::string_view name);
    CNotifyPump* GetVirtualWnd(std::string_view name) const;

    // Registers a handler for one notification type (several per type run in order).
    void OnNotifyType(std::string type, Handler handler);

    // Dispatches: first to the virtual window named by the message (when one is registered),
    // then to this pump's handlers. True when some handler ran.
    bool NotifyPump(TNotifyUI& msg);

  private:
    std::map<std::string, CNotifyPump*, std::less<>> virtualWnds_;
    std::map<std::string, std::vector<Handler>, std::less<>> handlers_;
};

}  // namespace korvan::skin
