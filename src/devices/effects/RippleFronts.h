#pragma once
// Ripple fronts over the keyboard's layout grid: four planes of one byte per grid column (bits 0-5
// the grid rows, bit 6 just below the keyboard, bit 7 beyond it), each moving its cells in two
// directions, so that their union grows as a diamond-shaped ring around a seed.
#include <array>
#include <cstdint>

namespace korvan::devices::effects {

class RippleFronts {
  public:
    static constexpr int kColumns = 23;
    static constexpr int kPlanes = 4;

    void Clear();
    // Sets the cell (column, bit) in every plane; cells outside the planes are ignored.
    void Seed(int column, int bit);
    // Seeds the grid cell of a key; a key not in the grid seeds nothing.
    void SeedKey(int key);
    // Plane 1 moves up and left, 2 up and right, 3 down and right, 4 down and left.
    void Advance();
    // Planes 1 and 3 empty, plane 2 one column right and plane 4 one column left.
    void ShiftAlongRow();
    // The bits of a column over all planes together.
    std::uint8_t ColumnBits(int column) const;
    bool IsSet(int column, int bit) const;

  private:
    using Plane = std::array<std::uint8_t, kColumns>;
    std::array<Plane, kPlanes> planes_{};
};

}  // namespace korvan::devices::effects
