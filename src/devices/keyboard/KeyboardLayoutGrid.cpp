#include "devices/keyboard/KeyboardLayoutGrid.h"

#include <algorithm>
#include <array>

namespace korvan::devices::keyboard {
namespace {

// The main block starts right of the macro column; the rows below the function row sit a
// quarter unit lower, as on the keyboard.
constexpr double M = 1.25;  // main block's left edge
constexpr double R0 = 0, R1 = 1.25, R2 = 2.25, R3 = 3.25, R4 = 4.25, R5 = 5.25;
constexpr double NAV = M + 15.25;  // navigation cluster
constexpr double PAD = M + 18.5;   // keypad

constexpr auto kLayout = std::to_array<KeyPlace>({
    {0, M, R0, 1, 1, "Esc"},
    {1, M + 2, R0, 1, 1, "F1"},
    {2, M + 3, R0, 1, 1, "F2"},
    {3, M + 4, R0, 1, 1, "F3"},
    {4, M + 5, R0, 1, 1, "F4"},
    {5, M + 6.5, R0, 1, 1, "F5"},
    {6, M + 7.5, R0, 1, 1, "F6"},
    {7, M + 8.5, R0, 1, 1, "F7"},
    {8, M + 9.5, R0, 1, 1, "F8"},
    {9, M + 11, R0, 1, 1, "F9"},
    {10, M + 12, R0, 1, 1, "F10"},
    {11, M + 13, R0, 1, 1, "F11"},
    {12, M + 14, R0, 1, 1, "F12"},
    {13, NAV, R0, 1, 1, "PrtSc"},
    {14, NAV + 1, R0, 1, 1, "ScrLk"},
    {15, NAV + 2, R0, 1, 1, "Pause"},
    {16, 0, R0, 1, 1, "Game"},
    {17, PAD, R0, 1, 1, "Calc"},
    {18, PAD + 1, R0, 1, 1, "Mute"},
    {19, PAD + 2, R0, 1, 1, "Vol-"},
    {20, PAD + 3, R0, 1, 1, "Vol+"},
    {21, M, R1, 1, 1, "`"},
    {22, M + 1, R1, 1, 1, "1"},
    {23, M + 2, R1, 1, 1, "2"},
    {24, M + 3, R1, 1, 1, "3"},
    {25, M + 4, R1, 1, 1, "4"},
    {26, M + 5, R1, 1, 1, "5"},
    {27, M + 6, R1, 1, 1, "6"},
    {28, M + 7, R1, 1, 1, "7"},
    {29, M + 8, R1, 1, 1, "8"},
    {30, M + 9, R1, 1, 1, "9"},
    {31, M + 10, R1, 1, 1, "0"},
    {32, M + 11, R1, 1, 1, "-"},
    {33, M + 12, R1, 1, 1, "="},
    {34, M + 13, R1, 2, 1, "Backspace"},
    {35, NAV, R1, 1, 1, "Ins"},
    {36, NAV + 1, R1, 1, 1, "Home"},
    {37, NAV + 2, R1, 1, 1, "PgUp"},
    {38, PAD, R1, 1, 1, "Num"},
    {39, PAD + 1, R1, 1, 1, "/"},
    {40, PAD + 2, R1, 1, 1, "*"},
    {41, PAD + 3, R1, 1, 1, "-"},
    {42, M, R2, 1.5, 1, "Tab"},
    {43, M + 1.5, R2, 1, 1, "Q"},
    {44, M + 2.5, R2, 1, 1, "W"},
    {45, M + 3.5, R2, 1, 1, "E"},
    {46, M + 4.5, R2, 1, 1, "R"},
    {47, M + 5.5, R2, 1, 1, "T"},
    {48, M + 6.5, R2, 1, 1, "Y"},
    {49, M + 7.5, R2, 1, 1, "U"},
    {50, M + 8.5, R2, 1, 1, "I"},
    {51, M + 9.5, R2, 1, 1, "O"},
    {52, M + 10.5, R2, 1, 1, "P"},
    {53, M + 11.5, R2, 1, 1, "["},
    {54, M + 12.5, R2, 1, 1, "]"},
    {55, M + 13.5, R2, 1.5, 1, "\\"},
    {56, NAV, R2, 1, 1, "Del"},
    {57, NAV + 1, R2, 1, 1, "End"},
    {58, NAV + 2, R2, 1, 1, "PgDn"},
    {59, PAD, R2, 1, 1, "7"},
    {60, PAD + 1, R2, 1, 1, "8"},
    {61, PAD + 2, R2, 1, 1, "9"},
    {62, M + 12.75, R3, 1, 1, "#", true},  // ISO, beside a tall Enter
    {63, M, R3, 1.75, 1, "Caps"},
    {64, M + 1.75, R3, 1, 1, "A"},
    {65, M + 2.75, R3, 1, 1, "S"},
    {66, M + 3.75, R3, 1, 1, "D"},
    {67, M + 4.75, R3, 1, 1, "F"},
    {68, M + 5.75, R3, 1, 1, "G"},
    {69, M + 6.75, R3, 1, 1, "H"},
    {70, M + 7.75, R3, 1, 1, "J"},
    {71, M + 8.75, R3, 1, 1, "K"},
    {72, M + 9.75, R3, 1, 1, "L"},
    {73, M + 10.75, R3, 1, 1, ";"},
    {74, M + 11.75, R3, 1, 1, "'"},
    {75, M + 12.75, R3, 2.25, 1, "Enter"},
    {76, PAD, R3, 1, 1, "4"},
    {77, PAD + 1, R3, 1, 1, "5"},
    {78, PAD + 2, R3, 1, 1, "6"},
    {79, M + 8.75, R5, 1, 1, "Henk", true},
    {80, M + 3.75, R5, 1, 1, "Muhen", true},
    {81, M + 9.75, R5, 1, 1, "Han", true},
    {82, M + 2.75, R5, 1, 1, "Hanja", true},
    {83, M + 10.75, R5, 1, 1, "Kana", true},
    {84, M, R4, 2.25, 1, "Shift"},
    {85, M + 2.25, R4, 1, 1, "Z"},
    {86, M + 3.25, R4, 1, 1, "X"},
    {87, M + 4.25, R4, 1, 1, "C"},
    {88, M + 5.25, R4, 1, 1, "V"},
    {89, M + 6.25, R4, 1, 1, "B"},
    {90, M + 7.25, R4, 1, 1, "N"},
    {91, M + 8.25, R4, 1, 1, "M"},
    {92, M + 9.25, R4, 1, 1, ","},
    {93, M + 10.25, R4, 1, 1, "."},
    {94, M + 11.25, R4, 1, 1, "/"},
    {95, M + 12.25, R4, 2.75, 1, "Shift"},
    {96, NAV + 1, R4, 1, 1, "\u2191"},
    {97, PAD, R4, 1, 1, "1"},
    {98, PAD + 1, R4, 1, 1, "2"},
    {99, PAD + 2, R4, 1, 1, "3"},
    {100, M + 11.25, R4, 1, 1, "Ro", true},
    {101, M + 12, R1, 1, 1, "Yen", true},
    {102, M + 1.25, R4, 1, 1, "\\", true},  // ISO, beside a short left Shift
    {103, PAD + 3, R0, 1, 1, "Num,", true},
    {105, M, R5, 1.25, 1, "Ctrl"},
    {106, M + 1.25, R5, 1.25, 1, "Win"},
    {107, M + 2.5, R5, 1.25, 1, "Alt"},
    {108, M + 3.75, R5, 6.25, 1, ""},
    {109, M + 10, R5, 1, 1, "Alt"},
    {110, M + 12, R5, 1, 1, "Fn"},
    {111, M + 13, R5, 1, 1, "Menu"},
    {112, M + 14, R5, 1, 1, "Ctrl"},
    {113, NAV, R5, 1, 1, "\u2190"},
    {114, NAV + 1, R5, 1, 1, "\u2193"},
    {115, NAV + 2, R5, 1, 1, "\u2192"},
    {116, PAD, R5, 2, 1, "0"},
    {117, PAD + 2, R5, 1, 1, "."},
    {118, PAD + 3, R4, 1, 2, "Enter"},
    {119, PAD + 3, R2, 1, 2, "+"},
    {120, 0, R1, 1, 1, "M1"},
    {121, 0, R2, 1, 1, "M2"},
    {122, 0, R3, 1, 1, "M3"},
    {123, 0, R4, 1, 1, "M4"},
    {124, 0, R5, 1, 1, "M5"},
    {125, M + 11, R5, 1, 1, "Win"},
});

constexpr bool InKeyOrder() {
    for (std::size_t i = 1; i < kLayout.size(); ++i)
        if (kLayout[i - 1].key >= kLayout[i].key) return false;
    return true;
}
static_assert(InKeyOrder());

}  // namespace

std::span<const KeyPlace> KeyboardLayout() {
    return kLayout;
}

std::optional<KeyPlace> PlaceOf(int key) {
    const auto it = std::lower_bound(kLayout.begin(), kLayout.end(), key,
                                     [](const KeyPlace& p, int k) { return p.key < k; });
    if (it == kLayout.end() || it->key != key) return std::nullopt;
    return *it;
}

}  // namespace korvan::devices::keyboard
