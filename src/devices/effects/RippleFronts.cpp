/*
 * Moves the ripple fronts one frame at a time. Seed and SeedKey set a cell in all four planes.
 * Advance spreads each plane diagonally, and ShiftAlongRow slides two planes sideways. ColumnBits
 * and IsSet read the union of the planes. Callers seed, then advance or shift once per frame, then
 * query which cells are set.
 */
#include "devices/effects/RippleFronts.h"

#include "devices/effects/KeyboardTables.h"

namespace korvan::devices::effects {

namespace {

enum class Vertical { Up, Down };

// Every set cell gives rise to its vertical and horizontal neighbour and is itself cleared.
template <typename Plane>
Plane Spread(const Plane& plane, Vertical vertical, int horizontal) {
    // next starts empty, so a cell that is not regenerated disappears; this keeps the ripple a
    // thin moving front rather than a filled area.
    Plane next{};
    const int columns = static_cast<int>(plane.size());
    for (int c = 0; c < columns; ++c) {
        const std::uint8_t bits = plane[static_cast<std::size_t>(c)];
        if (bits == 0) continue;
        // Example: column 5 bit 3, moving up with horizontal -1, becomes column 5 bit 2 plus
        // column 4 bit 3. Bits shifted below bit 0 or above bit 7 are lost.
        const auto moved =
            static_cast<std::uint8_t>(vertical == Vertical::Up ? bits >> 1 : bits << 1);
        next[static_cast<std::size_t>(c)] |= moved;
        const int side = c + horizontal;
        // Copies that would land outside columns 0 to 22 are dropped, so fronts end at the grid
        // edge.
        if (side >= 0 && side < columns) next[static_cast<std::size_t>(side)] |= bits;
    }
    return next;
}

// Moves whole columns by one place. The column pushed off the edge is lost, and the vacated edge
// column stays empty.
template <typename Plane>
Plane Shift(const Plane& plane, int horizontal) {
    Plane next{};
    const int columns = static_cast<int>(plane.size());
    for (int c = 0; c < columns; ++c) {
        const int side = c + horizontal;
        if (side >= 0 && side < columns)
            next[static_cast<std::size_t>(side)] = plane[static_cast<std::size_t>(c)];
    }
    return next;
}

}  // namespace

void RippleFronts::Clear() {
    for (auto& plane : planes_) plane.fill(0);
}

// Uses OR, so cells already present stay set.
void RippleFronts::Seed(int column, int bit) {
    if (column < 0 || column >= kColumns || bit < 0 || bit > 7) return;
    for (auto& plane : planes_)
        plane[static_cast<std::size_t>(column)] |= static_cast<std::uint8_t>(1U << bit);
}

// kKeyCells maps a key to its grid cell; keys without a valid cell are skipped.
void RippleFronts::SeedKey(int key) {
    if (key < 0 || key >= kKeyIndexCount) return;
    const GridCell cell = kKeyCells[static_cast<std::size_t>(key)];
    if (cell.Valid()) Seed(cell.column, cell.row);
}

void RippleFronts::Advance() {
    planes_[0] = Spread(planes_[0], Vertical::Up, -1);
    planes_[1] = Spread(planes_[1], Vertical::Up, +1);
    planes_[2] = Spread(planes_[2], Vertical::Down, +1);
    planes_[3] = Spread(planes_[3], Vertical::Down, -1);
}

void RippleFronts::ShiftAlongRow() {
    planes_[0].fill(0);
    planes_[2].fill(0);
    planes_[1] = Shift(planes_[1], +1);
    planes_[3] = Shift(planes_[3], -1);
}

// Columns outside 0 to 22 read as empty.
std::uint8_t RippleFronts::ColumnBits(int column) const {
    if (column < 0 || column >= kColumns) return 0;
    std::uint8_t bits = 0;
    for (const auto& plane : planes_) bits |= plane[static_cast<std::size_t>(column)];
    return bits;
}

bool RippleFronts::IsSet(int column, int bit) const {
    return bit >= 0 && bit < 8 && (ColumnBits(column) & (1U << bit)) != 0;
}

}  // namespace korvan::devices::effects
