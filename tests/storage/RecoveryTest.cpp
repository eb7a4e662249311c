// What happens to a stored file that does not parse: it is kept beside as "<name>.bad" and the
// last good copy "<name>.bak" is used when there is one; the defaults only when there is none.
#include <gtest/gtest.h>

#include <functional>

#include "TempFolder.h"
#include "platform/DebugLog.h"
#include "storage/MacroLibrary.h"
#include "storage/ProfileList.h"
#include "storage/Profiledata.h"

namespace korvan::storage {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// One loader of a stored file, reduced to the one text it shows the user.
struct Loader {
    const char* file;
    FileRole role;
    std::string good;          // a document whose loaded text is "Mine"
    const char* fromDefaults;  // the loaded text when nothing of the file survives
    std::function<std::string(const fs::path& folder, const fs::path& defaults)> load;
};

std::vector<Loader> Loaders() {
    return {
        {"2024_01_01_00_00_00_000.Json", FileRole::Named,
         R"({"Device":[{"LightInfo":{"Light":9}}],"profilename":"Mine"})", "4",
         [](const fs::path& folder, const fs::path& defaults) {
             CBasicProfiledata data;
             data.SetDefaultPath(defaults);
             const Json::Value entry = data.Load(folder / "2024_01_01_00_00_00_000.Json");
             const int light = entry["LightInfo"]["Light"].asInt();
             return light == 9 ? std::string("Mine") : std::to_string(light);
         }},
        {"ProfileList.ini", FileRole::Stored,
         R"({"profilelist":[{"profilename":"Mine","profileUUID":"p"}],"profileselect":0})",
         "Profile1",
         [](const fs::path& folder, const fs::path& defaults) {
             ProfileList list;
             list.SetFolders(folder, defaults);
             list.InitProfiles();
             return list.Names().at(0);
         }},
        {"macro.config", FileRole::Stored, R"({"MacroInfo":[{"MacroName":"Mine","Guid":"m"}]})", "",
         [](const fs::path& folder, const fs::path&) {
             MacroLibrary library;
             library.SetFolder(folder);
             library.LoadMacroList();
             return library.Entries().empty() ? std::string() : library.Entries()[0].name;
         }},
        {"kuvex_light.config", FileRole::Stored,
         R"({"LightInfo":[[{"LightName":"Mine","Guid":"e"}]]})", "",
         [](const fs::path& folder, const fs::path&) {
             CBasicProfiledata data;
             const Json::Value library = data.LoadLibrary(folder / "kuvex_light.config");
             return library["LightInfo"][0][0]["LightName"].asString();
         }},
    };
}

class RecoveryTest : public ::testing::Test {
  protected:
    RecoveryTest() {
        defaults = shipped.Write("keyboard.Json", R"({"Device":[{"LightInfo":{"Light":4}}]})");
    }
    TempFolder shipped;
    fs::path defaults;
};

TEST_F(RecoveryTest, DamagedFileIsKeptAsBadBeforeDefaultsAreUsed) {
    for (const Loader& loader : Loaders()) {
        SCOPED_TRACE(loader.file);
        TempFolder device;
        const fs::path file = device.Path() / loader.file;
        device.Write(loader.file, R"({"Device":[{"LightInfo":{"Light":9}}], "profilename":"Mine")");
        platform::ScopedDebugCapture capture;
        EXPECT_EQ(loader.load(device.Path(), defaults), loader.fromDefaults);
        EXPECT_EQ(ReadFileBytes(DamagedPath(file)),
                  R"({"Device":[{"LightInfo":{"Light":9}}], "profilename":"Mine")");
        EXPECT_TRUE(capture.Contains("does not parse; kept as " + DamagedPath(file).string()));

        // Only the newest damaged version is kept.
        device.Write(loader.file, "");
        loader.load(device.Path(), defaults);
        EXPECT_EQ(ReadFileBytes(DamagedPath(file)), "");
    }
}

TEST_F(RecoveryTest, EmptyOrDamagedFileFallsBackToItsLastGoodCopy) {
    for (const Loader& loader : Loaders()) {
        for (const char* damage : {"", "{\"cut off"}) {
            SCOPED_TRACE(std::string(loader.file) + " / " + damage);
            TempFolder device;
            const fs::path file = device.Path() / loader.file;
            // Two saves: the first version is the last good copy of the second.
            ASSERT_TRUE(WriteFileAtomically(file, loader.good, loader.role));
            ASSERT_TRUE(WriteFileAtomically(file, loader.good, loader.role));
            // What a power cut after an unflushed rename can leave.
            device.Write(loader.file, damage);
            EXPECT_EQ(loader.load(device.Path(), defaults), "Mine");
            EXPECT_EQ(ReadFileBytes(DamagedPath(file)), damage);
            // The file itself is good again.
            EXPECT_FALSE(JsonFileHelper::ParseText(ReadFileBytes(file).value_or("")).isNull());
        }
    }
}

TEST_F(RecoveryTest, ReadReportsHowTheFileWasFound) {
    TempFolder device;
    const JsonFileHelper files;
    const fs::path file = device.Path() / "macro.config";
    EXPECT_EQ(files.ReadJsonFile(file, FileRole::Stored).result.Status(), StoreStatus::Missing);
    device.Write("macro.config", "{");
    EXPECT_EQ(files.ReadJsonFile(file, FileRole::Stored).result.Status(), StoreStatus::Damaged);
    ASSERT_TRUE(WriteFileAtomically(file, "{}", FileRole::Stored));
    ASSERT_TRUE(WriteFileAtomically(file, "{\"a\":1}", FileRole::Stored));
    device.Write("macro.config", "{");
    const Stored<Json::Value> restored = files.ReadJsonFile(file, FileRole::Stored);
    EXPECT_TRUE(restored.result);
    EXPECT_NE(restored.result.Reason().find("restored from"), std::string::npos);
    EXPECT_EQ(restored.value, Json::Value(Json::objectValue));
    // Shipped and chosen files are only read, never moved or restored.
    device.Write("shipped.Json", "{");
    EXPECT_EQ(files.ReadJsonFile(device.Path() / "shipped.Json", FileRole::Shipped).result.Status(),
              StoreStatus::Damaged);
    EXPECT_EQ(ReadFileBytes(device.Path() / "shipped.Json"), "{");
    EXPECT_FALSE(fs::exists(device.Path() / "shipped.Json.bad"));
}

}  // namespace
}  // namespace korvan::storage
