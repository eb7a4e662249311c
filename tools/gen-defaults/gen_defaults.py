#!/usr/bin/env python3
"""Generates the shipped factory data under data/DefaultData.

Run from the repository root: python3 tools/gen-defaults/gen_defaults.py
The generated files are committed; this script is kept to regenerate them consistently.
"""
import json
import os
import random

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "data", "DefaultData")


def write(name, value):
    path = os.path.join(OUT, name)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump(value, f, indent=3, ensure_ascii=False, separators=(",", " : "))
        f.write("\n")


def key(usage):
    return 0x200000 | usage


def code(t, v1=0, v2=0):
    return t << 16 | v1 << 8 | v2


# The keyboard's own key numbering: key index -> identity code.
STANDARD_KEYS = (
    [key(0x29)]                                   # 0 Esc
    + [key(u) for u in range(0x3A, 0x46)]         # 1-12 F1-F12
    + [key(0x46), key(0x47), key(0x48)]           # 13-15 Print Screen, Scroll Lock, Pause
    + [code(0xA0, 0x1B)]                          # 16 game-mode key
    + [code(0x30, 0x92, 0x01), code(0x30, 0xE2), code(0x30, 0xEA), code(0x30, 0xE9)]  # 17-20
    + [key(0x35)]                                 # 21 grave accent
    + [key(u) for u in range(0x1E, 0x28)]         # 22-31 digits 1-9, 0
    + [key(0x2D), key(0x2E), key(0x2A)]           # 32 -, 33 =, 34 Backspace
    + [key(0x49), key(0x4A), key(0x4B)]           # 35 Insert, 36 Home, 37 Page Up
    + [key(0x53), key(0x54), key(0x55), key(0x56)]  # 38 Num Lock, 39-41 keypad / * -
    + [key(0x2B)]                                 # 42 Tab
    + [key(u) for u in (0x14, 0x1A, 0x08, 0x15, 0x17, 0x1C, 0x18, 0x0C, 0x12, 0x13)]  # 43-52
    + [key(0x2F), key(0x30), key(0x31)]           # 53 [, 54 ], 55 backslash
    + [key(0x4C), key(0x4D), key(0x4E)]           # 56 Delete, 57 End, 58 Page Down
    + [key(0x5F), key(0x60), key(0x61)]           # 59-61 keypad 7 8 9
    + [key(0x32)]                                 # 62 K42
    + [key(0x39)]                                 # 63 Caps Lock
    + [key(u) for u in (0x04, 0x16, 0x07, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F)]  # 64-72
    + [key(0x33), key(0x34), key(0x28)]           # 73 ;, 74 ', 75 Enter
    + [key(0x5C), key(0x5D), key(0x5E)]           # 76-78 keypad 4 5 6
    + [key(0x8A), key(0x8B), key(0x90), key(0x91), key(0x88)]  # 79-83 K132 K131 K151 K150 K133
    + [code(0x20, 0x02)]                          # 84 left Shift
    + [key(u) for u in (0x1D, 0x1B, 0x06, 0x19, 0x05, 0x11, 0x10)]  # 85-91 Z-M
    + [key(0x36), key(0x37), key(0x38)]           # 92 comma, 93 period, 94 /
    + [code(0x20, 0x20)]                          # 95 right Shift
    + [key(0x52)]                                 # 96 Up
    + [key(0x59), key(0x5A), key(0x5B)]           # 97-99 keypad 1 2 3
    + [key(0x87), key(0x89), key(0x64), key(0x85)]  # 100 K56, 101 K14, 102 K45, 103 K107
    + [code(0x20)]                                # 104 none
    + [code(0x20, 0x01), code(0x20, 0x08), code(0x20, 0x04)]  # 105-107 LCtrl LWin LAlt
    + [key(0x2C)]                                 # 108 Space
    + [code(0x20, 0x40)]                          # 109 right Alt
    + [code(0xA0, 0x01)]                          # 110 Fn
    + [key(0x65)]                                 # 111 Application
    + [code(0x20, 0x10)]                          # 112 right Ctrl
    + [key(0x50), key(0x51), key(0x4F)]           # 113 Left, 114 Down, 115 Right
    + [key(0x62), key(0x63), key(0x58), key(0x57)]  # 116-119 keypad 0 . Enter +
    + [code(0xD0, 0xA2, n) for n in range(1, 6)]  # 120-124 M1-M5
    + [code(0x20, 0x80)]                          # 125 right Win
    + [code(0x20)] * 44                           # 126-169 no key
)
assert len(STANDARD_KEYS) == 170

MOUSE_BUTTONS = [code(0x10, 0x01), code(0x10, 0x02), code(0x10, 0x04), code(0x10, 0x10),
                 code(0x10, 0x08), code(0x13, 0x01), code(0x13, 0x02), code(0x13, 0x03),
                 code(0xA0, 0x1B), code(0x16, 0x90, 0x01), code(0x14, 0x78, 0x02)]

KEYBOARD_MODES = [
    ("light_mode_effect_library", 1), ("light_mode_wave", 1), ("light_mode_surf", 1),
    ("light_mode_snake", 1), ("light_mode_spectrum", 1), ("light_mode_breathing", 1),
    ("light_mode_static", 1), ("light_mode_reactive", 1), ("light_mode_ripple", 1),
    ("light_mode_cross", 1), ("light_mode_starlight", 1), ("light_mode_rainbow_keys", 1),
    ("light_mode_rainbow_rows", 1), ("light_mode_raindrop", 1), ("light_mode_fireworks", 1),
    ("light_mode_twinkle", 1), ("light_mode_diagonal", 1), ("light_mode_area", 1),
    ("light_mode_vortex", 1), ("light_mode_custom", 1), ("light_mode_off", 1),
    ("light_mode_audio_bars", 1), ("light_mode_audio_ripple", 1), ("light_mode_audio_pulse", 1),
    ("light_mode_sweep", 1), ("light_mode_reactive_spread", 1),
    ("light_mode_breathing_four_colours", 1), ("light_mode_flash_four_colours", 1),
    ("light_mode_reserved_28", 0), ("light_mode_music", 1), ("light_mode_screen_colour", 1),
    ("light_mode_reserved_31", 0), ("light_mode_trail", 1), ("light_mode_aurora", 1),
    ("light_mode_flash", 1),
]
assert len(KEYBOARD_MODES) == 35
MOUSE_MODES = ["light_mode_wave", "light_mode_spectrum", "light_mode_breathing",
               "light_mode_static", "light_mode_flash", "light_mode_flowing_wave",
               "light_mode_ripple", "light_mode_breathing_four_colours",
               "light_mode_flash_four_colours", "light_mode_effect_library", "light_mode_off",
               "light_mode_music"]
PAD_MODES = ["light_mode_wave", "light_mode_spectrum", "light_mode_breathing",
             "light_mode_static", "light_mode_flash", "light_mode_effect_library",
             "light_mode_flowing_wave", "light_mode_zone_wave", "light_mode_off"]
AREA_MODES = ["light_area_mode_1", "light_area_mode_2", "light_area_mode_3",
              "light_area_mode_4"]

# Light modes that run the custom effect steps of the light library, by model.
EFFECTS = {
    0: {0: ("light_effect_colour_flow", "effect_kb_colour_flow"),
        21: ("light_effect_audio_bars", "effect_kb_audio_bars"),
        22: ("light_effect_audio_ripple", "effect_kb_audio_ripple"),
        23: ("light_effect_audio_pulse", "effect_kb_audio_pulse")},
    1: {9: ("light_effect_colour_flow", "effect_ms_colour_flow")},
    2: {5: ("light_effect_colour_flow", "effect_pad_colour_flow")},
    3: {5: ("light_effect_colour_flow", "effect_hd_colour_flow")},
}


def step(mode, brightness, speed, multi, rgb, time, direction=0, cycle=0):
    return {"LEDREGMode": mode, "LEDDirection": direction, "LEDBrightness": brightness,
            "LEDSpeed": speed, "LEDMultiColor": multi, "red": rgb[0], "green": rgb[1],
            "blue": rgb[2], "Time": time, "Cyle": cycle}


EFFECT_STEPS = {
    "colour_flow": [step(4, 4, 3, 1, (255, 0, 0), 6000), step(0, 4, 2, 0, (0, 160, 255), 4000),
                    step(5, 4, 3, 1, (255, 255, 255), 6000), step(1, 3, 2, 0, (255, 96, 0), 3000)],
    "audio_bars": [step(4, 4, 4, 1, (0, 255, 128), 3000), step(2, 4, 4, 1, (255, 0, 128), 2000)],
    "audio_ripple": [step(0, 4, 4, 0, (0, 128, 255), 2000), step(4, 4, 4, 0, (0, 255, 255), 2000,
                                                                   direction=1)],
    "audio_pulse": [step(0, 4, 3, 1, (255, 0, 0), 2500), step(5, 4, 4, 1, (0, 0, 0), 2500)],
}


def light_info(select, light=4, speed=2, fx=0, multi=1, rgb=(255, 0, 0), sensitivity=20):
    return {"SelectItem": select, "Light": light, "Speed": speed, "Fx": fx, "MultiColor": multi,
            "Red": rgb[0], "Green": rgb[1], "Blue": rgb[2], "ZZCCLedMode": 0, "CustomGroup": 0,
            "OldLedmode": select, "byVoiceLedmodeSwith": 0, "byVoiceLedmode": 0,
            "byVoiceSensitivity": sensitivity}


def light_list(count):
    # The factory setting has no per-LED overrides: every LED follows the mode's effect.
    del count
    return []


def key_list(codes):
    return [{"FnAssignment": 0, "Assignment": c, "DefaultAssignment": c} for c in codes]


def document(entry):
    return {"Device": [entry], "profilename": "Default", "profileUUID": "Default"}


def wheel(x):
    rise = [1, 3, 5, 7, 10, 14, 18, 22, 26, 32, 38, 44, 50, 57, 65, 73, 81, 89, 99, 109, 119,
            129, 140, 152, 164, 176, 188, 200, 213, 227, 241, 255]
    fall = [248, 234, 220, 206, 194, 182, 170, 158, 146, 134, 124, 114, 104, 94, 85, 77, 69, 61,
            53, 47, 41, 35, 29, 24, 20, 16, 12, 8, 6, 4, 2, 0]
    s, i = divmod(x % 192, 32)
    return [(255, rise[i], 0), (fall[i], 255, 0), (0, 255, rise[i]), (0, fall[i], 255),
            (rise[i], 0, 255), (255, 0, fall[i])][s]


# Key index -> grid column, for the rainbow custom group.
GRID = [
    [170, 120, 121, 122, 123, 124], [170, 21, 42, 63, 84, 105], [0, 22, 43, 64, 102, 106],
    [1, 23, 44, 65, 85, 20], [2, 24, 45, 66, 86, 107], [3, 25, 46, 67, 87, 126],
    [4, 26, 47, 68, 88, 127], [18, 27, 48, 69, 89, 108], [5, 28, 49, 70, 90, 128],
    [6, 29, 50, 71, 91, 129], [7, 30, 51, 72, 92, 109], [8, 31, 52, 73, 93, 125],
    [9, 32, 53, 74, 94, 110], [10, 33, 54, 62, 100, 111], [11, 34, 55, 75, 19, 130],
    [12, 101, 103, 79, 95, 112], [13, 35, 56, 82, 80, 113], [14, 36, 57, 83, 96, 114],
    [15, 37, 58, 17, 81, 115], [170, 38, 59, 76, 97, 116], [170, 39, 60, 77, 98, 104],
    [170, 40, 61, 78, 99, 117], [170, 41, 16, 119, 118, 131],
]


def custom_groups():
    column = {}
    for c, keys in enumerate(GRID):
        for k in keys:
            column.setdefault(k, c)
    white = [{"Red": 255, "Green": 255, "Blue": 255, "Alpha": 255} for _ in range(170)]
    gaming = []
    for k in range(170):
        if k in (44, 64, 65, 66, 96, 113, 114, 115):  # W A S D and the arrows
            gaming.append({"Red": 255, "Green": 0, "Blue": 0, "Alpha": 255})
        else:
            gaming.append({"Red": 0, "Green": 64, "Blue": 255, "Alpha": 160})
    rainbow = []
    for k in range(170):
        r, g, b = wheel(column.get(k, 0) * 8)
        rainbow.append({"Red": r, "Green": g, "Blue": b, "Alpha": 255})
    return [white, gaming, rainbow]


def keyboard():
    return document({
        "LightInfo": light_info(1),
        "AudioLightInfo": {"AudioMode": 0, "BkColorR": 0, "BkColorG": 0, "BkColorB": 32,
                           "FgColorR": 0, "FgColorG": 255, "FgColorB": 255, "7ColorFlags": 1,
                           "ColorTypeFlags": 1},
        "LightList": light_list(170),
        "KeyList": key_list(STANDARD_KEYS),
        "SystemStages": {"Repeat": 3, "RepeatDelay": 1, "Key6Flag": 0, "PollingRate": 3,
                         "WFlag": 0, "WinFlag": 0},
        "FnKeysetFlag": False,
        "CustomLightMode": {"LightColorInfo": custom_groups(), "CustomLightModeGroupIndex": 0},
    })


def mouse():
    stages = [(3, (255, 0, 0)), (7, (0, 255, 0)), (15, (0, 0, 255)), (31, (255, 255, 0)),
              (54, (255, 0, 255))]
    return document({
        "LightInfo": light_info(0),
        "LightList": light_list(15),
        "KeyList": key_list(MOUSE_BUTTONS),
        "SystemStages": {"DoubleClickTime": 5, "MouseSpeed": 10, "PointerPrecision": 1,
                         "ScorllPage": 0, "WheelScorlllinse": 3},
        "DPIStages": {"StageActive": 1, "StageDPIs": [
            {"StageActive": 1, "StageXY": 0, "StageDPIX": x, "StageDPIY": x,
             "StageColorR": c[0], "StageColorG": c[1], "StageColorB": c[2]}
            for x, c in stages]},
        "ReportStages": {"StageActive": 3},
        "CorrectInfo": [
            {"CorrectName": "Off", "CorrectPixThresh": 0, "CorrectMinSq": 0, "CorrectSelect": 0},
            {"CorrectName": "Light", "CorrectPixThresh": 3, "CorrectMinSq": 2,
             "CorrectSelect": 0},
            {"CorrectName": "Strong", "CorrectPixThresh": 6, "CorrectMinSq": 4,
             "CorrectSelect": 0},
        ],
    })


def mouse_pad():
    return document({"LightInfo": light_info(0), "LightList": light_list(15)})


EQ_PRESETS = [
    [0] * 10,  # row 0 is not a preset; choice 0 reads row 1
    [7, 11, 2, -3, -1, 4, 9, 12, 9, 5],
    [7, 11, 6, -3, -11, -1, 6, 13, 6, 13],
    [10, 4, 0, -3, -4, -3, -2, -1, 0, 0],
    [2, 1, -2, -3, -5, -7, 0, 4, 9, 8],
    [0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    [7, 14, -13, -6, -1, 8, 13, 7, 2, 6],
    [14, 10, 4, 0, -4, -3, -1, 1, 2, 3],
    [2, 1, -2, -3, -5, -1, 7, 11, 15, 13],
    [8, 2, -4, -8, 1, 3, 8, 11, 14, 16],
    [-3, 4, 10, 0, -11, 3, 9, 13, 6, 0],
    [18, 14, 8, 2, -3, -6, -1, 2, 5, 6],
    [2, 1, -2, -4, -8, 4, 12, 16, 18, 15],
]


def headset():
    return document({
        "LightInfo": light_info(0),
        "LightList": light_list(13),
        "SystemSetStages": {"MagicEnable": 0, "MagicType": 1, "EqType": 1,
                            "CustomEqSeletIndex": 0, "MicInSelect": 1, "MicInValue": 80,
                            "MicMoniterSelect": 0, "MicMoniterValue": 50},
        "EQHzValueInfo": [[{"value": v} for v in row] for row in EQ_PRESETS],
        "CustomEQNameInfo": [],
        "CustomEQHzValueInfo": [],
    })


def default_light():
    def modes(names, visible=None):
        return [{"LightName": n, "visible": 1 if visible is None else visible[i], "value": i}
                for i, n in enumerate(names)]
    return {
        "DefaultLightName": [
            modes([n for n, _ in KEYBOARD_MODES], [v for _, v in KEYBOARD_MODES]),
            modes(MOUSE_MODES), modes(PAD_MODES), modes(PAD_MODES)],
        "AreaLightName": [[{"LightName": n} for n in AREA_MODES], [], [], []],
    }


def light_library():
    mode_names = [[n for n, _ in KEYBOARD_MODES], MOUSE_MODES, PAD_MODES, PAD_MODES]
    info = []
    for model, names in enumerate(mode_names):
        entries = []
        for mode, name in enumerate(names):
            text, guid = EFFECTS[model].get(mode, (name, ""))
            entries.append({"LightName": text, "Guid": guid})
        info.append(entries)
    return {"LightInfo": info}


def effect_files():
    for model in EFFECTS.values():
        for _, guid in model.values():
            kind = guid.split("_", 2)[2]
            write(guid + ".light", {"LEDEffectList": EFFECT_STEPS[kind]})


GUNS = [
    # (delay ms, y start, y peak, ramp bullets, x pattern amplitude, x drift)
    (100, 4, 10, 10, 2, 1),   # assault rifle
    (67, 3, 6, 6, 1, 0),      # sub-machine gun
    (80, 5, 14, 14, 2, -1),   # light machine gun
    (150, 12, 16, 3, 1, 0),   # marksman rifle
]


def shoot_events(gun):
    delay, y0, y1, ramp, amplitude, drift = GUNS[gun]
    rng = random.Random(1000 + gun)
    events = []
    for b in range(30):
        y = y0 + (y1 - y0) * min(b, ramp) // ramp if ramp else y1
        y += rng.choice((-1, 0, 0, 1)) if b >= ramp else 0
        x = drift if b < ramp else rng.randint(-amplitude, amplitude)
        x_dir = "down" if x < 0 else "up"
        events += [
            {"Action": "down", "Button": 1, "Delay": 10, "Type": 1},
            {"Action": "up", "Button": 1, "Delay": 0, "Type": 1},
            {"Action": x_dir, "Button": abs(x), "Delay": 5, "Type": 4},
            {"Action": "up", "Button": max(y, 0), "Delay": delay, "Type": 5},
            {"Action": x_dir, "Button": 0, "Delay": 0, "Type": 4},
            {"Action": "up", "Button": 0, "Delay": 0, "Type": 5},
        ]
    return {"Events": events}


def palette():
    presets = ["FFFF0000", "FFFF8000", "FFFFFF00", "FF80FF00", "FF00FF00", "FF00FF80",
               "FF00FFFF", "FF0080FF", "FF0000FF", "FF8000FF", "FFFF00FF", "FFFF0080",
               "FFFFFFFF", "FFC0C0C0", "FF808080", "FFFF6060", "FF60FF60", "FF6060FF",
               "FFFFC080", "FF80C0FF"]
    return {"coloroptioninfo": {
        "palletDialogcoloroption": [{"color": c} for c in presets],
        "palletDialogcoloroption_selectitem": 4,
        "palletDialogcollectcoloroption": [{"color": "FFFFFFFF"} for _ in range(10)],
        "palletDialogcollectcoloroption_selectitem": 0,
    }}


def main():
    os.makedirs(OUT, exist_ok=True)
    write("keyboard.Json", keyboard())
    write("mouse.Json", mouse())
    write("MousePad.Json", mouse_pad())
    write("HD.Json", headset())
    write("default_light.json", default_light())
    write("kuvex_light.config", light_library())
    effect_files()
    for g in range(4):
        write("ShootData_%d.Shoot" % g, shoot_events(g))
    write("Language.config", {"Language": [
        {"Language_ID": 1033, "Language_name": "English", "Language_file": "lang/English.xml",
         "Language_text": "language_english_text"},
        {"Language_ID": 2052, "Language_name": "简体中文",
         "Language_file": "lang/SimplifiedChinese.xml", "Language_text": "language_chinese_text"},
    ]})
    write("AudioFile.json", {"Device": {"AudioLightInfo": {
        "nAudioStyle": 0, "nStyleName1": "第一组", "nStyleName2": "第二组",
        "nStyleName3": "第三组", "nStyleName4": "第四组",
        "nStyleR0": 9, "nStyleG0": 0, "nStyleB0": 0, "nStyleR1": 0, "nStyleG1": 9,
        "nStyleB1": 0, "nStyleR2": 0, "nStyleG2": 0, "nStyleB2": 9, "nStyleR3": 9,
        "nStyleG3": 9, "nStyleB3": 9}}})
    write("color_option_info.config", palette())


if __name__ == "__main__":
    main()
