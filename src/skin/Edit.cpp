/*
 * Single- and multi-line text entry on top of the label's text. The UTF-8 helpers count and cut
 * text by code points, and the maximum length, selection and caret all use that unit. UserType is
 * the one input path that filters, truncates and sends "textchanged". AssignText runs on every
 * text assignment and resets the selection to a single caret.
 */
#include "skin/Edit.h"

#include <algorithm>

#include "skin/AttributeValues.h"
#include "skin/Notify.h"

namespace korvan::skin {

// Counts bytes that are not continuation bytes (10xxxxxx). For example, "aé" is three bytes but
// counts 2.
int Utf8Length(std::string_view text) {
    int count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Stops at the lead byte of character count+1. For "aéb" with count 2, that is 'b' at byte 3,
// giving "aé". A count beyond the length gives the whole text.
std::string Utf8Prefix(std::string_view text, int count) {
    if (count <= 0) return {};
    int seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return std::string(text.substr(0, i));
            ++seen;
        }
    }
    return std::string(text);
}

CEditUI::CEditUI() {
    SetTextStyle(align::kLeft | align::kVCenter | align::kSingleLine);
}

std::string_view CEditUI::GetClass() const {
    return "Edit";
}
bool CEditUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "Edit") || CLabelUI::IsClass(c);
}

void CEditUI::SetMaxChar(int maxChar) {
    // A negative limit is ignored, and the previous one stays.
    if (maxChar >= 0) maxChar_ = maxChar;
}
void CEditUI::SetNumberOnly(bool numberOnly) {
    numberOnly_ = numberOnly;
}
void CEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    Invalidate();
}
void CEditUI::SetPasswordMode(bool password) {
    password_ = password;
    Invalidate();
}

// A negative or too-large end means the text's end, and start is clamped into [0, end]. With 5
// characters, SetSel(7, -1) gives the empty selection 5–5 with the caret at 5.
void CEditUI::SetSel(int start, int end) {
    int length = Utf8Length(GetTextKey());
    if (end < 0 || end > length) end = length;
    selStart_ = std::clamp(start, 0, end);
    selEnd_ = end;
    caret_ = selEnd_;
    Invalidate();
}

void CEditUI::SetSelAll() {
    SetSel(0, -1);
}

void CEditUI::AssignText(std::string text, bool isKey) {
    CLabelUI::AssignText(std::move(text), isKey);
    int length = Utf8Length(GetTextKey());
    // The selection collapses onto the caret.
    caret_ = selStart_ = selEnd_ = IsFocused() ? std::min(caret_, length) : length;
}

bool CEditUI::UserType(std::string text) {
    if (!AcceptsUserInput() || readOnly_) return false;
    // Every byte outside '0'–'9' is removed, including all bytes of multi-byte characters.
    if (numberOnly_) std::erase_if(text, [](char c) { return c < '0' || c > '9'; });
    if (Utf8Length(text) > maxChar_) text = Utf8Prefix(text, maxChar_);
    // Compared after filtering and truncation, so input that reduces to the current text changes
    // nothing and sends no notification.
    if (text == GetTextKey()) return true;
    SetText(std::move(text));
    // The caret goes to the end even in a focused edit, where the earlier text assignment keeps
    // the old caret.
    caret_ = selStart_ = selEnd_ = Utf8Length(GetTextKey());
    Notify(notify::kTextChanged);
    return true;
}

bool CEditUI::UserPressReturn() {
    // A read-only edit still sends "return"; only disabled input is refused.
    if (!AcceptsUserInput()) return false;
    Notify(notify::kReturn);
    return true;
}

bool CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    // A bad value is reported but still returns true, so the builder does not also log the
    // attribute as unknown.
    auto flag = [&](auto apply) {
        if (auto b = ParseBool(value))
            apply(*b);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    };
    if (name == "maxchar") {
        auto n = ParseInt(value);
        if (n && *n >= 0)
            SetMaxChar(*n);
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    if (name == "numberonly") return flag([&](bool b) { SetNumberOnly(b); });
    if (name == "readonly") return flag([&](bool b) { SetReadOnly(b); });
    if (name == "password") return flag([&](bool b) { SetPasswordMode(b); });
    return CLabelUI::SetAttribute(name, value);
}

CRichEditUI::CRichEditUI() {
    SetTextStyle(align::kLeft | align::kTop);
}

std::string_view CRichEditUI::GetClass() const {
    return "RichEdit";
}
bool CRichEditUI::IsClass(std::string_view c) const {
    return ClassNameMatches(c, "RichEdit") || CEditUI::IsClass(c);
}

bool CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "multiline") {
        if (auto b = ParseBool(value))
            multiLine_ = *b;
        else
            ReportBadAttribute(*this, name, value);
        return true;
    }
    return CEditUI::SetAttribute(name, value);
}

}  // namespace korvan::skin
