#pragma once
// The calendar time in the user's time zone: the C library's thread-safe form differs by OS.
#include <ctime>

namespace korvan::platform {

std::tm LocalTime(std::time_t seconds);

}  // namespace korvan::platform
