#pragma once
// The text commands of the control socket (`korvan-devsim ctl ...`): one line in, a reply text
// out, starting with "ok" or "error:".
#include <string>
#include <string_view>

namespace korvan::devsim {

class Simulator;

std::string ExecuteControlCommand(Simulator& simulator, std::string_view line);
std::string ControlHelp();

}  // namespace korvan::devsim
