#pragma once
// CMouseProfiledata: the mouse's profile entry — DPI stages, the active stage, the pointer
// words with the report rate, and the read-only correction entries.
#include <vector>

#include "storage/Profiledata.h"

namespace korvan::storage {

class CMouseProfiledata : public CBasicProfiledata {
  public:
    // Stages read from the entry replace the held ones by position; held stages beyond those
    // read stay as they were.
    std::vector<DpiStageRecord> GetDpiStages();
    void SetDpiStages(const std::vector<DpiStageRecord>& stages);
    int GetActiveStage() const { return activeStage_; }
    void SetActiveStage(int stage);
    MouseSystemWords GetMouseSystem() const;
    void SetMouseSystem(const MouseSystemWords& words);
    std::vector<CorrectionEntry> GetCorrections() const;

  private:
    std::vector<DpiStageRecord> dpiStages_;
    int activeStage_ = 0;
};

}  // namespace korvan::storage
