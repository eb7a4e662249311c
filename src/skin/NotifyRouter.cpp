/*
 * Routes notifications by sender name through one table per type; names are lower-cased when
 * routes are added and when a sender is looked up, so matching ignores case. A whole-name match
 * wins; otherwise a trailing run of digits is split off and the rest is looked up as a prefix
 * route.
 */
#include "skin/NotifyRouter.h"

#include <algorithm>
#include <cctype>

#include "skin/Control.h"

namespace korvan::skin {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Item numbers beyond this many digits are not indexes.
constexpr std::size_t kMaxIndexDigits = 9;

}  // namespace

void CNotifyRouter::Add(std::string_view type, std::initializer_list<std::string_view> names,
                        const Handler& handler) {
    Table& table = tables_[std::string(type)];
    for (std::string_view name : names) {
        if (name.empty()) continue;
        // A name ending in "_" becomes a prefix route, so "item_" later matches senders such as
        // "Item_3".
        auto& target = name.back() == '_' ? table.prefixes : table.whole;
        target[Lower(name)] = handler;
    }
}

bool CNotifyRouter::Route(TNotifyUI& msg) const {
    if (msg.pSender == nullptr) return false;
    auto table = tables_.find(msg.sType);
    if (table == tables_.end()) return false;
    std::string name = Lower(msg.pSender->GetName());
    if (auto it = table->second.whole.find(name); it != table->second.whole.end()) {
        it->second(msg, -1);
        return true;
    }
    // Counts trailing digits: for "item_12" the last non-digit is at 4, so 7 - 4 - 1 = 2.
    std::size_t digits = name.size() - name.find_last_not_of("0123456789") - 1;
    if (name.find_last_not_of("0123456789") == std::string::npos) digits = name.size();
    // No digits, more than nine digits (so std::stoi below stays in int range), or a name made
    // only of digits gets no index route.
    if (digits == 0 || digits > kMaxIndexDigits || digits == name.size()) return false;
    std::string stem = name.substr(0, name.size() - digits);
    auto it = table->second.prefixes.find(stem);
    if (it == table->second.prefixes.end()) return false;
    it->second(msg, std::stoi(name.substr(stem.size())));
    return true;
}

}  // namespace korvan::skin
