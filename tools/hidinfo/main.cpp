// korvan-hidinfo: the top-level collections of a HID report descriptor, or of every live HID
// interface (hidraw and the device simulator bridge), with their report lengths.
#include <cstdio>
#include <string>
#include <vector>

#include "hidinfo/HidInfo.h"
#include "platform/hid/CompositeHidBackend.h"
#include "platform/hid/DevicePath.h"

namespace {

constexpr const char* kUsage =
    "usage: korvan-hidinfo [DESCRIPTOR]\n"
    "  DESCRIPTOR  report descriptor as hex text (\"05 01 09 06 ...\") or a file holding hex\n"
    "              text or the raw bytes (e.g. "
    "/sys/class/hidraw/hidraw0/device/report_descriptor)\n"
    "  Prints each top-level collection: collection number, usage page, usage, report ids and\n"
    "  input/output/feature report lengths (longest report in bytes plus the report-id byte).\n"
    "  Without DESCRIPTOR: every live HID interface (hidraw and korvan-devsim) with its path.\n";

int ListLiveInterfaces() {
    // The simulator's interfaces are listed beside the real ones.
    const auto backend = korvan::platform::MakeHidBackend(/*withSimulator=*/true);
    const auto paths = backend->Enumerate();
    if (!paths) {
        std::fprintf(stderr, "korvan-hidinfo: cannot list HID interfaces\n");
        return 1;
    }
    if (paths->empty()) std::printf("no HID interface found\n");
    for (const std::string& path : *paths) {
        std::printf("%s\n", path.c_str());
        const auto info = backend->Describe(path);
        if (!info) {
            std::printf("  (cannot be described)\n");
            continue;
        }
        std::printf("  vid 0x%04X  pid 0x%04X  version 0x%04X\n  %s  %s", info->attributes.vendorId,
                    info->attributes.productId, info->attributes.versionNumber,
                    korvan::hidinfo::TableHeader().c_str(),
                    korvan::hidinfo::DescribeCollection(korvan::platform::PathNumber(path, "&col"),
                                                        info->collection)
                        .c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return ListLiveInterfaces();
    if (args[0] == "-h" || args[0] == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    const auto descriptor = korvan::hidinfo::LoadDescriptor(args, error);
    if (!descriptor) {
        std::fprintf(stderr, "korvan-hidinfo: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    const std::string table = korvan::hidinfo::DescribeDescriptor(*descriptor);
    std::fputs(table.c_str(), stdout);
    return table.starts_with("error:") ? 1 : 0;
}
