#include "storage/JsonFileHelper.h"

#include <json/reader.h>
#include <json/writer.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/DebugLog.h"
#include "platform/LocalTime.h"
#include "storage/AtomicFile.h"

namespace korvan::storage {
namespace {

const Json::CharReaderBuilder& ReaderBuilder() {
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b["allowComments"] = true;
        b["collectComments"] = true;
        // Deeply nested garbage must not exhaust the stack.
        b["stackLimit"] = 256;
        return b;
    }();
    return builder;
}

const Json::StreamWriterBuilder& WriterBuilder() {
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "   ";
        b["emitUTF8"] = true;
        b["commentStyle"] = "All";
        return b;
    }();
    return builder;
}

}  // namespace

std::string JsonFileHelper::readjsonFile(const std::filesystem::path& path) const {
    errno = 0;
    auto bytes = ReadFileBytes(path);
    platform::DebugOutputF("readjsonFile 错误吗：：%d\n", bytes ? 0 : errno);
    return bytes ? std::move(*bytes) : std::string();
}

Json::Value JsonFileHelper::ParseJsonFile(const std::filesystem::path& path) const {
    const std::string text = readjsonFile(path);
    if (text.empty()) {
        platform::DebugOutput(path.string());
        return Json::Value();
    }
    return ParseText(text);
}

Json::Value JsonFileHelper::ParseText(const std::string& text) {
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(ReaderBuilder().newCharReader());
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) {
            return Json::Value();
        }
    } catch (const std::exception&) {
        return Json::Value();
    }
    return root;
}

std::string JsonFileHelper::StyledText(const Json::Value& value) {
    return Json::writeString(WriterBuilder(), value) + "\n";
}

bool JsonFileHelper::WriteJsonFile(const std::filesystem::path& path,
                                   const Json::Value& value) const {
    return WriteFileAtomically(path, StyledText(value));
}

std::string JsonFileHelper::MakeTimeStampId() {
    return MakeTimeStampId(std::chrono::system_clock::now());
}

std::string JsonFileHelper::MakeUniqueTimeStampId(
    const std::function<bool(const std::string&)>& taken) {
    const auto now = std::chrono::system_clock::now();
    for (int step = 0;; ++step) {
        auto id = MakeTimeStampId(now + std::chrono::milliseconds(step));
        if (!taken || !taken(id)) return id;
    }
}

std::string JsonFileHelper::MakeTimeStampId(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    const std::tm local = platform::LocalTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%d_%02d_%02d_%02d_%02d_%02d_%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string JsonFileHelper::FileTitle(const std::filesystem::path& path) {
    return path.stem().string();
}

}  // namespace korvan::storage
