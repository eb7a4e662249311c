#include "storage/IniFile.h"

#include <algorithm>

#include "storage/AtomicFile.h"

namespace korvan::storage {

namespace {

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A value ends at the line's end; line breaks inside it would make new keys.
std::string OneLine(std::string value) {
    std::replace(value.begin(), value.end(), '\n', ' ');
    std::replace(value.begin(), value.end(), '\r', ' ');
    return value;
}

}  // namespace

IniFile IniFile::Read(const std::filesystem::path& file) {
    const std::optional<std::string> bytes = ReadFileBytes(file, FileRole::Stored);
    return bytes ? Parse(*bytes) : IniFile{};
}

IniFile IniFile::Parse(std::string_view text) {
    IniFile ini;
    Section* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            current = ini.Find(name);
            if (current == nullptr) {
                ini.sections_.push_back(Section{std::string(name), {}});
                current = &ini.sections_.back();
            }
            continue;
        }
        const auto equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, equals));
        if (key.empty()) continue;
        ini.Set(current->name, key, std::string(Trim(line.substr(equals + 1))));
        current = ini.Find(current->name);
    }
    return ini;
}

IniFile::Section* IniFile::Find(std::string_view section) {
    for (Section& s : sections_) {
        if (SameName(s.name, section)) return &s;
    }
    return nullptr;
}

const IniFile::Section* IniFile::Find(std::string_view section) const {
    return const_cast<IniFile*>(this)->Find(section);
}

std::optional<std::string> IniFile::Get(std::string_view section, std::string_view key) const {
    const Section* s = Find(section);
    if (s == nullptr) return std::nullopt;
    for (const auto& [name, value] : s->values) {
        if (SameName(name, key)) return value;
    }
    return std::nullopt;
}

void IniFile::Set(std::string_view section, std::string_view key, std::string value) {
    Section* s = Find(section);
    if (s == nullptr) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    for (auto& [name, old] : s->values) {
        if (SameName(name, key)) {
            old = OneLine(std::move(value));
            return;
        }
    }
    s->values.emplace_back(std::string(key), OneLine(std::move(value)));
}

void IniFile::Remove(std::string_view section, std::string_view key) {
    if (Section* s = Find(section))
        std::erase_if(s->values, [key](const auto& entry) { return SameName(entry.first, key); });
}

std::string IniFile::Text() const {
    std::string text;
    for (const Section& s : sections_) {
        text += "[" + s.name + "]\n";
        for (const auto& [name, value] : s.values) text += name + "=" + value + "\n";
    }
    return text;
}

StoreResult IniFile::Write(const std::filesystem::path& file) const {
    return WriteFileAtomically(file, Text(), FileRole::Stored);
}

}  // namespace korvan::storage
