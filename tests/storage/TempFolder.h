#pragma once
// A fresh temporary folder per test, removed afterwards, plus small file helpers.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "storage/AtomicFile.h"
#include "storage/JsonFileHelper.h"

namespace korvan::storage::test {

class TempFolder {
  public:
    TempFolder() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("korvan-storage-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        const auto file = path_ / name;
        // As another program would: no backup kept, links followed.
        WriteFileAtomically(file, text, FileRole::External);
        return file;
    }

    Json::Value Read(const std::string& name) const {
        // A plain read: nothing moved aside or restored.
        return JsonFileHelper().ParseJsonFile(path_ / name, FileRole::Shipped);
    }

  private:
    std::filesystem::path path_;
};

inline std::filesystem::path ShippedData() {
    return std::filesystem::path(KORVAN_SOURCE_DIR) / "data" / "DefaultData";
}

}  // namespace korvan::storage::test
