#pragma once
// Counts every heap allocation made through operator new in this program, so a benchmark can
// show that a frame allocates nothing.
#include <cstdint>

namespace korvan::bench {

std::uint64_t AllocationCount();

}  // namespace korvan::bench
