#include "platform/LocalTime.h"

namespace korvan::platform {

std::tm LocalTime(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

}  // namespace korvan::platform
