// The small INI file "main.ini" is kept in: the program's keys change, everything else stays.
#include "storage/IniFile.h"

#include <gtest/gtest.h>

namespace korvan::storage {
namespace {

TEST(IniFileTest, SettingAKeyKeepsWhatOthersWrote) {
    IniFile ini = IniFile::Parse(
        "; written by hand\r\n[Other]\r\nA = 1\r\n[skinimage]\r\nflags=0\r\nIMAGE=old.png\r\n"
        "stray line\r\n");
    EXPECT_EQ(ini.Get("SKINIMAGE", "FLAGS"), "0") << "names compare without case";
    EXPECT_EQ(ini.Get("Other", "a"), "1");
    ini.Set("SKINIMAGE", "FLAGS", "1");
    ini.Set("SKINIMAGE", "COLOR", "#FF000000");
    ini.Remove("SKINIMAGE", "image");
    ini.Set("NEW", "K", "v");
    EXPECT_EQ(ini.Text(), "[Other]\nA=1\n[skinimage]\nflags=1\nCOLOR=#FF000000\n[NEW]\nK=v\n");
}

TEST(IniFileTest, AValueCannotStartAnotherKey) {
    IniFile ini;
    ini.Set("SKINIMAGE", "IMAGE", "a.png\n[SKINIMAGE]\nFLAGS=9");
    const IniFile read = IniFile::Parse(ini.Text());
    EXPECT_EQ(read.Get("SKINIMAGE", "FLAGS"), std::nullopt);
    EXPECT_EQ(read.Get("SKINIMAGE", "IMAGE"), "a.png [SKINIMAGE] FLAGS=9");
}

}  // namespace
}  // namespace korvan::storage
