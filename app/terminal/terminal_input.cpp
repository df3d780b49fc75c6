// The input half of Terminal: keys and characters to the bytes of the
// active emulation, the typed line and the command history.
#include "app/terminal/terminal.h"
#include "app/terminal/terminal_keys.h"
#include <string.h>

namespace {

// F1 .. F12 of the ANSI emulation: ESC [ and one final byte, for no
// modifier, Shift, Ctrl and Ctrl+Shift.
const char AnsiFunctionKeys[4][13] = {
    "MNOPQRSTUVWX",
    "YZabcdefghij",
    "klmnopqrstuv",
    "wxyz@[\\]^ `{",
};

}  // namespace

// Every key and typed text leaves through here. Local echo feeds the same bytes to Write, so they
// are interpreted and logged just like host output.
void Terminal::Send(const char* bytes, int n, int repeat) {
    for (int i = 0; i < repeat; i++) {
        if (output) output->Write(bytes, n);
        if (localEcho) Write(bytes, n);
    }
}

// Turns a key into the sequence of the active emulation. True means the key was used; false means
// nothing was sent for it, as for keys that have no sequence here.
bool Terminal::OnKeyDown(int key, bool alt, int repeat) {
    if (keyboardLocked) return false;
    if (alt) {
        // The history dialog; with an empty history none opens.
        if (key == termkey::Down || key == termkey::Up) return ChooseFromHistory(key == termkey::Down);
        // Outside xterm, F10 is the only other key still handled with Alt down.
        if (key != termkey::F10 && !xterm) return false;
    }
    if (xterm) return XtermKey(key, alt, repeat);
    char seq[4] = {0x1B, 0, 0, 0};
    int n = 0;
    if (vt100) {
        if (key >= termkey::Left && key <= termkey::Down) {
            static const char arrows[] = "DACB";  // Left, Up, Right, Down
            seq[1] = cursorKeysApplication ? 'O' : '[';
            // Indexed by the key codes 0x25 to 0x28: Up is entry 1, 'A', sent as ESC [ A or, with
            // application cursor keys, ESC O A.
            seq[2] = arrows[key - termkey::Left];
            n = 3;
        } else if (key >= termkey::F1 && key < termkey::F1 + 4) {
            seq[1] = 'O';
            seq[2] = char('P' + (key - termkey::F1));
            n = 3;
        } else {
            char plain = 0, application = 0;
            if (key >= termkey::Numpad0 && key <= termkey::Numpad9) {
                plain = char('0' + (key - termkey::Numpad0));
                application = char('p' + (key - termkey::Numpad0));
            } else if (key == termkey::Subtract) {
                plain = '-';
                application = 'm';
            } else if (key == termkey::Divide) {
                plain = ',';
                application = 'l';
            } else if (key == termkey::Decimal) {
                plain = '.';
                application = 'n';
            } else if (key == termkey::Add || key == termkey::Separator) {
                plain = '\r';
                application = 'M';
            } else {
                return false;
            }
            if (keypadApplication) {
                seq[1] = 'O';
                seq[2] = application;
                n = 3;
            } else {
                // A plain keypad key is one byte, so it replaces the ESC that seq starts with.
                seq[0] = plain;
                n = 1;
            }
        }
    } else {
        int modifiers = view->Modifiers();
        bool shift = (modifiers & termkey::ShiftDown) != 0;
        bool ctrl = (modifiers & termkey::ControlDown) != 0;
        seq[1] = '[';
        n = 3;
        if (key >= termkey::F1 && key <= termkey::F12) {
            // Ctrl adds 2 and Shift adds 1 to the row: Ctrl+Shift+F3 is row 3, entry 2, which is
            // 'y'.
            seq[2] = AnsiFunctionKeys[(ctrl ? 2 : 0) + (shift ? 1 : 0)][key - termkey::F1];
        } else if (shift || ctrl) {
            return false;
        } else {
            switch (key) {
            case termkey::Up: seq[2] = 'A'; break;
            case termkey::Down: seq[2] = 'B'; break;
            case termkey::Right: seq[2] = 'C'; break;
            case termkey::Left: seq[2] = 'D'; break;
            case termkey::Prior: seq[2] = 'I'; break;
            case termkey::Next: seq[2] = 'G'; break;
            case termkey::Home: seq[2] = 'H'; break;
            case termkey::End: seq[2] = 'F'; break;
            case termkey::Insert: seq[2] = 'L'; break;
            default: return false;
            }
        }
    }
    Send(seq, n, repeat);
    return true;
}

// Returns false only for an empty history; a dialog closed without a choice still counts as
// handled. A chosen line is sent as if typed, and the Return after it moves the line to the front
// of the history.
bool Terminal::ChooseFromHistory(bool dropDown) {
    if (commandHistory.Count() == 0) return false;
    SString chosen = view->ChooseHistory(commandHistory, dropDown);
    if (!chosen.IsEmpty()) {
        SendText(chosen);
        OnChar('\r', 1);
    }
    return true;
}

bool Terminal::OnChar(int character, int repeat) {
    // Unlike OnKeyDown, this reports the character as handled, so typing into a locked keyboard is
    // swallowed.
    if (keyboardLocked) return true;
    if (repeat < 1) repeat = 1;
    if (xterm) {
        // Backspace is DEL (Shift+Backspace BS); Alt as Meta puts ESC first.
        std::string bytes;
        if (altIsMeta && (view->Modifiers() & termkey::AltDown)) bytes += '\x1b';
        bool shift = (view->Modifiers() & termkey::ShiftDown) != 0;
        if (character == 0x08) bytes += shift ? '\x08' : '\x7F';
        else if (character == '\t' && shift) bytes += "\x1b[Z";
        else if (character == '\r' && (mapCRtoNL || xt.newLineMode)) bytes += "\r\n";  // LNM as well
        else if (character >= 0x80 && charset && HasCells() && charset->CharsetKind() != TerminalCharset::Oem) charset->Encode(char32_t(character), bytes);
        else bytes += char(character);
        for (int i = 0; i < repeat; i++) Send(bytes.data(), int(bytes.size()), 1);
        unsigned char last = static_cast<unsigned char>(bytes.back());
        KeepTyped(last == 0x7F ? 0x08 : bytes[0] == '\x1b' ? 0x1B : last, repeat);
        return true;
    }
    if (HasCells() && charset && character >= 0x80) {
        // A character of the Unicode grid's session, in its set.
        std::string bytes;
        charset->Encode(char32_t(character), bytes);
        for (int i = 0; i < repeat; i++) Send(bytes.data(), int(bytes.size()), 1);
        for (char b : bytes) KeepTyped(static_cast<unsigned char>(b), repeat);
        return true;
    }
    unsigned char c = static_cast<unsigned char>(character);
    bool shift = (view->Modifiers() & termkey::ShiftDown) != 0;
    if (c == '\t' && shift) {
        Send("\x1B[Z", 3, repeat);
        KeepTyped(0x1B, repeat);
    } else if (c == 0x08) {
        // Shift reverses the setting: DEL goes out when exactly one of the two is true, BS
        // otherwise.
        if (mapBStoDel != shift) {
            Send("\x7F", 1, 1);  // a DEL goes once, whatever the repeat
            KeepTyped(0x7F, 1);
        } else {
            Send("\x08", 1, repeat);
            KeepTyped(0x08, repeat);
        }
    } else if (c == '\r' && mapCRtoNL) {
        Send("\r\n", 2, repeat);
        // Only the '\r' is passed on: it completes the typed line, while a '\n' would just discard
        // it.
        KeepTyped('\r', repeat);
    } else {
        char b = char(c);
        Send(&b, 1, repeat);
        KeepTyped(c, repeat);
    }
    return true;
}

// Rebuilds the line being typed from the bytes sent, so that Return can store it. Backspace
// shortens it, and a control code other than Tab and Return empties it, since its effect on the
// host's line is unknown.
void Terminal::KeepTyped(unsigned char sent, int repeat) {
    if (sent == 0x08) {
        typedLineLength -= repeat;
        if (typedLineLength < 0) typedLineLength = 0;
    } else if (sent == '\r') {
        typedLine[typedLineLength] = 0;
        // Lines of one or two characters are not stored: "ls" is left out, "dir" is kept.
        if (typedLineLength > 2) {
            SString line(typedLine, typedLineLength);
            // Removes earlier copies, so a repeated command appears once, at the front. Counting
            // down keeps the remaining indices valid after each RemoveAt.
            for (int i = commandHistory.Count() - 1; i >= 0; i--)
                if (strcmp(commandHistory[i], line) == 0) commandHistory.RemoveAt(i);
            commandHistory.InsertFirst(line);
            SelectionChanged();
        }
        typedLineLength = 0;
    } else if (sent == '\t' || sent >= 0x20) {
        // One place is left for the closing zero; characters beyond that are still sent but not
        // remembered.
        for (int i = 0; i < repeat && typedLineLength < TypedLineSize - 1; i++) typedLine[typedLineLength++] = char(sent);
    } else {
        typedLineLength = 0;
    }
    typedLine[typedLineLength] = 0;
}

// Sends a whole string and adds it to the typed line, so a following Return stores it in the
// history. The text is recoded only when a Unicode grid uses a set other than UTF-8.
void Terminal::SendText(const char* text) {
    if (!text) return;
    int n = int(strlen(text));
    if (n == 0) return;
    // Declared outside the block because text points into it until the end of the method.
    std::string encoded;
    if (HasCells() && charset && charset->CharsetKind() != TerminalCharset::Utf8) {
        // UTF-8 text in the session's set.
        Utf8Decoder decoder;
        char32_t codes[257];
        for (int at = 0; at < n; at += 256) {
            int k = n - at < 256 ? n - at : 256;
            // The decoder keeps its state between chunks, so a character split at a 256-byte
            // boundary still comes out whole.
            int got = decoder.Decode(reinterpret_cast<const unsigned char*>(text) + at, k, codes);
            for (int i = 0; i < got; i++) charset->Encode(codes[i], encoded);
        }
        if (decoder.Flush(codes)) charset->Encode(codes[0], encoded);
        text = encoded.c_str();
        n = int(encoded.size());
    }
    Send(text, n, 1);
    // Text that does not fit is sent but left out of the typed line altogether, rather than cut.
    if (typedLineLength + n < TypedLineSize - 1) {
        memcpy(typedLine + typedLineLength, text, size_t(n));
        typedLineLength += n;
        typedLine[typedLineLength] = 0;
    }
}

// Command ids 1000 to 1019 stand for the first 20 history entries, so 1003 resends entry 3.
// Returns 1 if a line was sent, and 0 for other ids or an entry that does not exist.
int Terminal::OnCommand(int id) {
    if (id < 1000 || id > 1019) return 0;
    int index = id - 1000;
    if (index >= commandHistory.Count()) return 0;
    SString entry = commandHistory[index];
    SendText(entry);
    OnChar('\r', 1);
    return 1;
}

void Terminal::ClearHistory() {
    commandHistory.Clear();
    SelectionChanged();
}
