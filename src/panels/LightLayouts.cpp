#include "panels/LightLayouts.h"

#include <initializer_list>
#include <span>
#include <utility>

namespace korvan::panels {
namespace {

constexpr Set K = Set::Keep;
constexpr Set Y = Set::On;
constexpr Set N = Set::Off;

constexpr std::uint64_t Modes(std::initializer_list<int> modes) {
    std::uint64_t mask = 0;
    for (const int m : modes) mask |= std::uint64_t{1} << m;
    return mask;
}

constexpr DirectionLabels kRightLeft{"light_set_right_to_left_text",
                                     "light_set_left_to_right_text"};
constexpr DirectionLabels kClockwise{"light_set_clockwise_text", "light_set_anticlockwise_text"};
constexpr DirectionLabels kDownUp{"light_set_down_to_up_text", "light_set_up_to_down_text"};
constexpr DirectionLabels kUpDown{"light_set_up_to_down_text", "light_set_down_to_up_text"};
constexpr DirectionLabels kOutIn{"light_set_outside_to_inside_text",
                                 "light_set_inside_to_outside_text"};

struct Row {
    std::uint64_t modes;  // 0: every mode no other row names
    LightLayout layout;
};

// Row layouts by the letters of the tables: effect, multicolour, colour, palette, brightness,
// speed, direction.
constexpr LightLayout L(Set e, Set m, Set c, Set p, Set b, Set s, Set f) {
    LightLayout l;
    l.effect = e;
    l.multi = m;
    l.colour = c;
    l.palette = p;
    l.bright = b;
    l.speed = s;
    l.fx = f;
    return l;
}

constexpr LightLayout With(LightLayout l, auto change) {
    change(l);
    return l;
}

constexpr auto kSame = [](LightLayout& l) { l.sameShown = Y; };
constexpr auto kNoColour = [](LightLayout& l) { l.colourLayout = N; };
constexpr auto kOutInLabels = [](LightLayout& l) {
    l.colourLayout = N;
    l.labels = kOutIn;
};
// The keyboard's own sound-reactive modes take the sensitivity.
constexpr auto kVoice = [](LightLayout& l) { l.sensitivityShown = Y; };

// ---- keyboard ----
constexpr LightLayout kKeyboardReset = With(LightLayout{}, [](LightLayout& l) {
    l.customShown = N;
    l.sameShown = N;
    l.fx = Y;
    l.speedShown = Y;
    l.areaShown = N;
    l.colourLayout = Y;
    l.labels = kRightLeft;
    l.audioShown = N;
    l.sensitivityShown = N;
    l.musicShown = N;
    l.colourTab = 0;
});

constexpr Row kKeyboard[] = {
    {Modes({1, 2}), L(Y, Y, Y, Y, Y, Y, K)},
    {Modes({3, 24}), With(L(Y, Y, Y, Y, Y, Y, K), [](LightLayout& l) { l.labels = kClockwise; })},
    {Modes({4}), With(L(Y, N, N, N, Y, Y, N),
                      [](LightLayout& l) {
                          l.colourLayout = N;
                          l.sameShown = Y;
                      })},
    {Modes({5, 34}), With(L(Y, Y, Y, Y, Y, Y, N), kSame)},
    {Modes({6}), With(L(Y, Y, Y, Y, Y, N, N), kSame)},
    {Modes({21, 23}), With(With(L(Y, Y, Y, Y, Y, N, N), kSame), kVoice)},
    {Modes({7, 8, 9, 10, 13, 14, 15, 25, 33}), L(Y, Y, Y, Y, Y, Y, N)},
    {Modes({11, 26}), With(L(Y, N, N, N, Y, Y, N), kNoColour)},
    {Modes({12}), With(L(Y, N, N, N, Y, Y, K), [](LightLayout& l) { l.labels = kDownUp; })},
    {Modes({16}), L(Y, Y, Y, Y, Y, N, N)},
    {Modes({17}), With(L(Y, N, N, N, Y, Y, N),
                       [](LightLayout& l) {
                           l.speedShown = N;
                           l.areaShown = Y;
                           l.colourLayout = N;
                       })},
    {Modes({18}), With(L(Y, N, N, N, Y, N, Y), kOutInLabels)},
    {Modes({22}), With(With(L(Y, N, N, N, Y, N, Y), kOutInLabels), kVoice)},
    {Modes({19}), With(L(Y, N, Y, Y, Y, N, N),
                       [](LightLayout& l) {
                           l.speedShown = N;
                           l.customShown = Y;
                       })},
    {Modes({20}), With(L(Y, N, N, N, N, N, N), kSame)},
    {Modes({27}), L(Y, N, N, N, Y, Y, N)},
    {Modes({29}), With(L(Y, Y, Y, Y, Y, N, K),
                       [](LightLayout& l) {
                           l.speedShown = N;
                           l.audioShown = Y;
                           l.colourTab = 1;
                       })},
    // The external colour comes from the audio capture program's music styles.
    {Modes({30}), With(With(L(Y, N, N, N, Y, N, N), kNoColour),
                       [](LightLayout& l) { l.musicShown = Y; })},
    {Modes({32}), With(L(Y, Y, Y, Y, Y, Y, K), [](LightLayout& l) { l.labels = kUpDown; })},
    {0, L(Y, N, N, N, N, N, N)},
};

// ---- mouse: the same-effect button never shows ----
constexpr LightLayout kMouseReset = With(LightLayout{}, [](LightLayout& l) {
    l.audioShown = N;
    l.colourTab = 0;
    l.speedShown = Y;
    l.sameShown = N;
    l.fx = Y;
    l.labels = kDownUp;
});

constexpr Row kMouse[] = {
    {Modes({0, 5}), L(Y, Y, Y, Y, Y, Y, K)},
    {Modes({1}), L(Y, N, N, N, Y, Y, N)},
    {Modes({2, 4, 6}), L(Y, Y, Y, Y, Y, Y, N)},
    {Modes({3}), L(Y, N, Y, Y, Y, N, N)},
    {Modes({7, 8}), L(Y, N, N, N, Y, Y, N)},
    {Modes({10}), L(Y, N, N, N, N, N, N)},
    // The music mode: the mouse takes its own colour, and no audio colours or style, which
    // only the keyboard keeps; its colour stays on show instead.
    {Modes({11}), With(L(Y, Y, Y, Y, Y, N, K), [](LightLayout& l) { l.speedShown = N; })},
    {0, L(Y, N, N, N, N, N, N)},
};

// ---- mouse pad and headset ----
constexpr LightLayout kPadReset = With(LightLayout{}, [](LightLayout& l) {
    l.sameShown = N;
    l.fx = Y;
});

constexpr Row kPad[] = {
    {Modes({0}), L(Y, Y, Y, Y, Y, Y, K)},
    {Modes({1}), With(L(Y, N, N, N, Y, Y, N), kSame)},
    {Modes({2, 4}), With(L(Y, Y, Y, Y, Y, Y, N), kSame)},
    {Modes({3}), With(L(Y, N, Y, Y, Y, N, N), kSame)},
    {Modes({8}), With(L(Y, N, N, N, N, N, N), kSame)},
    {0, L(Y, N, N, N, N, N, N)},
};

// ---- any other kind: nothing is reset ----
constexpr Row kOther[] = {
    {Modes({0, 2, 3}), L(Y, Y, Y, Y, Y, Y, K)},
    {Modes({1}), L(Y, N, Y, Y, Y, N, K)},
    {Modes({4}), L(Y, N, N, N, Y, Y, K)},
    {0, L(Y, N, N, N, N, N, K)},
};

struct KindTable {
    LightLayout reset;
    std::span<const Row> rows;
};

KindTable TableOf(int kind) {
    switch (static_cast<LightKind>(kind)) {
        case LightKind::Keyboard:
            return {kKeyboardReset, kKeyboard};
        case LightKind::Mouse:
            return {kMouseReset, kMouse};
        case LightKind::MousePad:
        case LightKind::Headset:
        case LightKind::HeadsetAlt:
            return {kPadReset, kPad};
        default:
            return {LightLayout{}, kOther};
    }
}

void Merge(Set& into, Set from) {
    if (from != Set::Keep) into = from;
}

}  // namespace

LightLayout LayoutFor(int kind, int mode) {
    const KindTable table = TableOf(kind);
    const Row* row = &table.rows.back();
    if (mode >= 0 && mode < 64)
        for (const Row& r : table.rows)
            if (r.modes & (std::uint64_t{1} << mode)) {
                row = &r;
                break;
            }
    LightLayout out = table.reset;
    const LightLayout& l = row->layout;
    for (auto [into, from] : {std::pair{&out.effect, l.effect},
                              {&out.multi, l.multi},
                              {&out.colour, l.colour},
                              {&out.palette, l.palette},
                              {&out.bright, l.bright},
                              {&out.speed, l.speed},
                              {&out.fx, l.fx},
                              {&out.colourLayout, l.colourLayout},
                              {&out.speedShown, l.speedShown},
                              {&out.areaShown, l.areaShown},
                              {&out.customShown, l.customShown},
                              {&out.audioShown, l.audioShown},
                              {&out.sensitivityShown, l.sensitivityShown},
                              {&out.musicShown, l.musicShown},
                              {&out.sameShown, l.sameShown}})
        Merge(*into, from);
    if (l.colourTab >= 0) out.colourTab = l.colourTab;
    if (l.labels) out.labels = l.labels;
    return out;
}

}  // namespace korvan::panels
