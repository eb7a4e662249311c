#pragma once
// CHs6533Profiledata: the headset's profile entry — the eight audio words, the equaliser rows of
// the built-in presets and the user equalisers with their names.
#include <string>
#include <vector>

#include "storage/Profiledata.h"

namespace korvan::storage {

class CHs6533Profiledata : public CBasicProfiledata {
  public:
    static constexpr int kBandCount = 10;
    static constexpr int kCustomEqType = 13;

    HeadsetSettings GetHeadsetSettings() const;
    void SetHeadsetSettings(const HeadsetSettings& settings);
    // Bands of preset `type` (1-12; 0 and anything above 13 read preset 1); type 13 is the user
    // equaliser and gives an empty list. Missing bands read as 0 and are written as 0.
    std::vector<int> GetEqBands(int type);
    void SetEqBands(int type, const std::vector<int>& values);
    std::vector<std::string> GetCustomEqNames();
    void SetCustomEqNames(const std::vector<std::string>& names);
    std::vector<int> GetCustomEqBands(int index);
    void SetCustomEqBands(int index, const std::vector<int>& values);

  private:
    std::vector<int> ReadBands(const char* member, int row);
    void WriteBands(const char* member, int row, const std::vector<int>& values);
};

}  // namespace korvan::storage
