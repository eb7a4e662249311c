#pragma once
// CNotifyRouter: routing tables for a window's notifications. A route names a notification type
// and control names; a name matches whole (ignoring case), or, for a route name ending in "_",
// as that prefix followed by a decimal number, which the handler gets as the item's index.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "skin/Notify.h"

namespace korvan::skin {

class CNotifyRouter {
  public:
    // index: the number after a prefix, -1 for a whole name.
    using Handler = std::function<void(TNotifyUI& msg, int index)>;

    // Adds routes for every name; a later route for the same type and name replaces the earlier.
    void Add(std::string_view type, std::initializer_list<std::string_view> names,
             const Handler& handler);
    // Hands the notification to its route; false when none takes it (or it has no sender).
    bool Route(TNotifyUI& msg) const;

  private:
    struct Table {
        std::unordered_map<std::string, Handler> whole;
        std::unordered_map<std::string, Handler> prefixes;  // each ends in "_"
    };
    std::unordered_map<std::string, Table> tables_;
};

}  // namespace korvan::skin
