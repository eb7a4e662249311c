// korvanctl's watch commands against the running program and the simulator.
#include <gmock/gmock.h>

#include "CtlSession.h"

namespace korvan::e2e {
namespace {}  // namespace
}  // namespace korvan::e2e
