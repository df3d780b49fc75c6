// The virtual-key codes that Terminal::OnKeyDown takes (the Win32 values, so
// the window side passes WM_KEYDOWN's wParam straight through) and the
// modifier bits that the view reports for the keys held down.
#pragma once

namespace termkey {

enum : int {
    Back = 0x08,
    Tab = 0x09,
    Return = 0x0D,
    Shift = 0x10,
    Control = 0x11,
    Menu = 0x12,
    Prior = 0x21,  // Page Up
    Next = 0x22,   // Page Down
    End = 0x23,
    Home = 0x24,
    Left = 0x25,
    Up = 0x26,
    Right = 0x27,
    Down = 0x28,
    Insert = 0x2D,
    Delete = 0x2E,
    Numpad0 = 0x60,  // through Numpad9 = 0x69
    Numpad9 = 0x69,
    Multiply = 0x6A,
    Add = 0x6B,
    Separator = 0x6C,
    Subtract = 0x6D,
    Decimal = 0x6E,
    Divide = 0x6F,
    F1 = 0x70,  // through F12 = 0x7B
    F10 = 0x79,
    F12 = 0x7B,
    F20 = 0x83,
};

// Modifier state as TerminalView::Modifiers reports it.
enum : int {
    ShiftDown = 1,
    ControlDown = 2,
    AltDown = 4,
};

}  // namespace termkey
