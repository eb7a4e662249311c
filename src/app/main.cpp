// Entry point of the KORVAN K7 configurator.
#include <cstdio>

#include "platform/DebugLog.h"

int main() {
    korvan::platform::InstallDebugSinkFromEnvironment();
    std::puts("KORVAN K7");
    return 0;
}
