#pragma once
// CKeyboardProfiledata: the keyboard's profile entry — system words, the Fn edit flag and the
// custom per-key colour groups — on top of the shared light and key members.
#include <cstdint>
#include <vector>

#include "storage/Profiledata.h"

namespace korvan::storage {

class CKeyboardProfiledata : public CBasicProfiledata {
  public:
    KeyboardSystemWords GetKeyboardSystem() const;
    void SetKeyboardSystem(const KeyboardSystemWords& words);
    std::uint8_t GetFnKeysetFlag() const;
    void SetFnKeysetFlag(std::uint8_t flag);
    // `count` colours of group `group`; missing colours read as zero and are written as zero
    // into the entry, so they reach the file at the next Save.
    std::vector<KeyColor> GetCustomColors(int group, int count);
    void SetCustomColors(const std::vector<KeyColor>& colors, int group);
    int GetCustomGroupIndex() const;
    void SetCustomGroupIndex(int index);
};

}  // namespace korvan::storage
