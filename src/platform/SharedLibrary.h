#pragma once
// A library loaded at run time, unloaded when its owner goes.
#include <filesystem>
#include <memory>
#include <string>

namespace korvan::platform {

class SharedLibrary {
  public:
    struct Opened {
        std::unique_ptr<SharedLibrary> library;  // null when it could not be loaded
        std::string error;                       // why, when it could not
    };
    // Loads exactly this file (no search path), every symbol resolved at once.
    static Opened Open(const std::filesystem::path& file);

    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of an exported symbol; null when there is none.
    void* Symbol(const char* name) const;

    explicit SharedLibrary(void* handle) : handle_(handle) {}

  private:
    void* handle_;
};

}  // namespace korvan::platform
