#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace korvan::platform {

SharedLibrary::Opened SharedLibrary::Open(const std::filesystem::path& file) {
    // dlopen searches the library path for names without a slash; this must be that file.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(file, ec).string();
    dlerror();
    void* handle = ec ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = dlerror();
        return {nullptr, error ? error : "cannot be loaded"};
    }
    return {std::make_unique<SharedLibrary>(handle), {}};
}

SharedLibrary::~SharedLibrary() {
    dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace korvan::platform
