// PC key codes by name: what read_key gives. A plain key is its code page 437 code; an extended
// key gives key_code::extended (0) first and then its scan code. The platform, the displayer
// and the tests use these names instead of bare numbers.
#pragma once

#include <cstdint>

namespace key_code {
inline constexpr uint8_t extended = 0;  // an extended key: the scan code follows
inline constexpr uint8_t ctrl_a = 1;    // line input: removes the whole line
inline constexpr uint8_t ctrl_b = 2;
inline constexpr uint8_t break_key = 3; // Ctrl-C / Ctrl-Break as read_key gives it
inline constexpr uint8_t ctrl_d = 4;    // line input: next character of the previous line
inline constexpr uint8_t ctrl_e = 5;
inline constexpr uint8_t ctrl_f = 6;    // line input: rest of the previous line
inline constexpr uint8_t bell = 7;
inline constexpr uint8_t backspace = 8;
inline constexpr uint8_t tab = 9;
inline constexpr uint8_t line_feed = 10;
inline constexpr uint8_t ctrl_k = 11;
inline constexpr uint8_t enter = 13;
inline constexpr uint8_t ctrl_n = 14;
inline constexpr uint8_t ctrl_o = 15;
inline constexpr uint8_t ctrl_q = 17;
inline constexpr uint8_t ctrl_r = 18;
inline constexpr uint8_t ctrl_s = 19;   // line input: removes the last character
inline constexpr uint8_t ctrl_u = 21;
inline constexpr uint8_t ctrl_y = 25;
inline constexpr uint8_t end_mark = 26; // Ctrl-Z: the end of a text
inline constexpr uint8_t esc = 27;
inline constexpr uint8_t del = 127;     // what most terminals send for Backspace
}  // namespace key_code

namespace scan_code {
inline constexpr uint8_t shift_tab = 15;
inline constexpr uint8_t alt_q = 16;  // Alt with a letter: 16-50 in keyboard order
inline constexpr uint8_t alt_e = 18;
inline constexpr uint8_t alt_t = 20;
inline constexpr uint8_t alt_y = 21;
inline constexpr uint8_t alt_i = 23;
inline constexpr uint8_t alt_o = 24;
inline constexpr uint8_t alt_p = 25;
inline constexpr uint8_t alt_g = 34;
inline constexpr uint8_t alt_h = 35;
inline constexpr uint8_t alt_l = 38;
inline constexpr uint8_t alt_x = 45;
inline constexpr uint8_t alt_c = 46;
inline constexpr uint8_t alt_b = 48;
inline constexpr uint8_t alt_n = 49;
inline constexpr uint8_t alt_m = 50;
inline constexpr uint8_t f1 = 59;     // F1-F10: 59-68
inline constexpr uint8_t f2 = 60;
inline constexpr uint8_t f3 = 61;
inline constexpr uint8_t f4 = 62;
inline constexpr uint8_t f5 = 63;
inline constexpr uint8_t f8 = 66;
inline constexpr uint8_t f9 = 67;
inline constexpr uint8_t f10 = 68;
inline constexpr uint8_t home = 71;
inline constexpr uint8_t up = 72;
inline constexpr uint8_t page_up = 73;
inline constexpr uint8_t left = 75;
inline constexpr uint8_t centre = 76;
inline constexpr uint8_t right = 77;
inline constexpr uint8_t end = 79;
inline constexpr uint8_t down = 80;
inline constexpr uint8_t page_down = 81;
inline constexpr uint8_t insert = 82;
inline constexpr uint8_t del = 83;
inline constexpr uint8_t shift_f1 = 84;  // Shift-F1-F10: 84-93
inline constexpr uint8_t shift_f8 = 91;
inline constexpr uint8_t shift_f10 = 93;
inline constexpr uint8_t ctrl_f1 = 94;   // Ctrl-F1-F10: 94-103
inline constexpr uint8_t alt_f1 = 104;   // Alt-F1-F10: 104-113
inline constexpr uint8_t ctrl_left = 115;
inline constexpr uint8_t ctrl_right = 116;
inline constexpr uint8_t ctrl_end = 117;
inline constexpr uint8_t ctrl_page_down = 118;
inline constexpr uint8_t ctrl_home = 119;
inline constexpr uint8_t alt_1 = 120;  // Alt-1-9: 120-128, Alt-0 129
inline constexpr uint8_t alt_6 = 125;
inline constexpr uint8_t alt_0 = 129;
inline constexpr uint8_t alt_minus = 130;
inline constexpr uint8_t alt_equals = 131;
inline constexpr uint8_t ctrl_page_up = 132;
inline constexpr uint8_t f11 = 133;
inline constexpr uint8_t f12 = 134;
inline constexpr uint8_t shift_f11 = 135;
inline constexpr uint8_t shift_f12 = 136;
inline constexpr uint8_t ctrl_f11 = 137;
inline constexpr uint8_t ctrl_f12 = 138;
inline constexpr uint8_t alt_f11 = 139;
inline constexpr uint8_t alt_f12 = 140;
inline constexpr uint8_t ctrl_up = 141;
inline constexpr uint8_t ctrl_centre = 143;
inline constexpr uint8_t ctrl_down = 145;
inline constexpr uint8_t ctrl_insert = 146;
inline constexpr uint8_t ctrl_del = 147;
inline constexpr uint8_t alt_home = 151;
inline constexpr uint8_t alt_up = 152;
inline constexpr uint8_t alt_page_up = 153;
inline constexpr uint8_t alt_left = 155;
inline constexpr uint8_t alt_right = 157;
inline constexpr uint8_t alt_end = 159;
inline constexpr uint8_t alt_down = 160;
inline constexpr uint8_t alt_page_down = 161;
inline constexpr uint8_t alt_insert = 162;
inline constexpr uint8_t alt_del = 163;
// Not a PC key: the terminal's marks around pasted text, when a program asks for them.
inline constexpr uint8_t paste_start = 240;
inline constexpr uint8_t paste_end = 241;
// Not PC keys either: Shift with the moving keys, when a program asks for them apart.
inline constexpr uint8_t shift_up = 242;
inline constexpr uint8_t shift_down = 243;
inline constexpr uint8_t shift_left = 244;
inline constexpr uint8_t shift_right = 245;
inline constexpr uint8_t shift_home = 246;
inline constexpr uint8_t shift_end = 247;
}  // namespace scan_code
