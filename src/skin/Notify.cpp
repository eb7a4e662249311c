/*
 * Holds two name-keyed maps: pumps for virtual windows, and a list of handlers per notification
 * type. NotifyPump tries the message's virtual window first, recursively. It falls back to its own
 * handlers only when that pump reports that nothing ran.
 */
#include "skin/Notify.h"

namespace korvan::skin {

bool CNotifyPump::AddVirtualWnd(std::string name, CNotifyPump* pump) {
    // Refusing itself keeps NotifyPump from recursing into the same pump forever; emplace leaves
    // an existing name's pump in place.
    if (pump == nullptr || pump == this) return false;
    return virtualWnds_.emplace(std::move(name), pump).second;
}

bool CNotifyPump::RemoveVirtualWnd(std::string_view name) {
    auto it = virtualWnds_.find(name);
    if (it == virtualWnds_.end()) return false;
    virtualWnds_.erase(it);
    return true;
}

CNotifyPump* CNotifyPump::GetVirtualWnd(std::string_view name) const {
    auto it = virtualWnds_.find(name);
    return it == virtualWnds_.end() ? nullptr : it->second;
}

void CNotifyPump::OnNotifyType(std::string type, Handler handler) {
    handlers_[std::move(type)].push_back(std::move(handler));
}

bool CNotifyPump::NotifyPump(TNotifyUI& msg) {
    if (!msg.sVirtualWnd.empty()) {
        if (CNotifyPump* pump = GetVirtualWnd(msg.sVirtualWnd)) {
            // A virtual pump with no handler for the type lets the message fall through to this
            // pump's handlers.
            if (pump->NotifyPump(msg)) return true;
        }
    }
    auto it = handlers_.find(msg.sType);
    if (it == handlers_.end()) return false;
    // Copy: a handler may register further handlers.
    auto handlers = it->second;
    for (auto& handler : handlers) handler(msg);
    return !handlers.empty();
}

}  // namespace korvan::skin
