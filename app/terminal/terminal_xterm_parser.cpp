/*
 * Splits a terminal byte stream into calls on the XtermActions object, in stream order. Parse
 * drives everything: in Ground it hands over runs of text found by TextEnd, and offers each
 * control sequence to WholeSequence first. What that refuses goes through the state machine one
 * byte at a time, with the half-built sequence kept in seq and string text in command, so input
 * may be cut between calls at any byte. Both routes meet in Dispatch. Clear has to run before a
 * new sequence is collected, because seq is reused.
 */
#include "app/terminal/terminal_xterm_parser.h"
#include <stdint.h>
#include <string.h>

// Leaves count at 1, not 0, because the parameter being read is always at count - 1, even before
// its first digit.
void XtermParser::Clear() {
    // Parameters are only written below count, so only the last sequence's
    // can be other than 0 (a whole new XtermCsi for each sequence cost more
    // than the cursor moves it parses).
    for (int i = 0; i < seq.count; i++) {
        seq.values[i] = 0;
        seq.sub[i] = false;
        seq.given[i] = false;
    }
    seq.marker = 0;
    seq.intermediates[0] = seq.intermediates[1] = 0;
    seq.intermediateCount = 0;
    seq.final = 0;
    seq.count = 1;
}

// The state returns to Ground before the callback, so InGround is already true inside it. The
// handler gets a reference to seq itself, which the next Clear overwrites.
void XtermParser::Dispatch(unsigned char final) {
    seq.final = final;
    state = Ground;
    actions.XtermSequence(seq);
}

namespace {

// memcpy because p may have any alignment, which a cast to uint64_t* would not allow.
inline uint64_t Load8(const unsigned char* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}

// The end of the text from i on: the first C0 control or DEL, or n. Eight
// bytes at a time: a byte below 0x20 (bytes from 0x80 are text) or 0x7F.
inline int TextEnd(const unsigned char* p, int i, int n) {
    const uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (i + 8 <= n) {
        uint64_t v = Load8(p + i);
        uint64_t del = v ^ (0x7F * ones);
        // The first half flags bytes below 0x20: 0x1B - 0x20 wraps to 0xFB, whose high bit is set,
        // while 0x41 gives 0x21 and no flag. "& ~v" drops bytes from 0x80 up. The second half is
        // the same test for zero, as the XOR turned 0x7F into 0.
        uint64_t hit = ((v - 0x20 * ones) & ~v & highs) | ((del - ones) & ~del & highs);
        if (hit) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // The lowest byte flagged is the first (a false flag only ever
            // follows a true one).
            return i + __builtin_ctzll(hit) / 8;
#else
            // Here the lowest flag need not be the first byte in memory, so the byte loop below
            // finds the exact place.
            break;
#endif
        }
        i += 8;
    }
    while (i < n && p[i] >= 0x20 && p[i] != 0x7F) i++;
    return i;
}

}  // namespace

// A control sequence of only parameters and a final byte (most are), whole
// in p, dispatched at once: returns the bytes it took (from the ESC), or 0
// to leave it to the state machine (cut off, or anything else inside).
int XtermParser::WholeSequence(const unsigned char* p, int n) {
    int j = 2;
    Clear();
    if (j < n && p[j] >= 0x3C && p[j] <= 0x3F) seq.marker = p[j++];
    int v = 0;
    bool given = false;
    while (j < n) {
        unsigned char c = p[j];
        if (c >= '0' && c <= '9') {
            // The limit keeps long digit runs from overflowing int. (65535 - 9) / 10 is 6552, so
            // 6552 followed by 9 gives 65529, while 6553 followed by any digit goes to 65535 and
            // stays there.
            v = v <= (XtermCsi::ParameterLimit - 9) / 10 ? v * 10 + (c - '0') : XtermCsi::ParameterLimit;
            given = true;
        } else if (c == ';' || c == ':') {
            if (seq.count >= XtermCsi::MaxParameters) return 0;
            seq.values[seq.count - 1] = v;
            seq.given[seq.count - 1] = given;
            seq.count++;
            // The flag belongs to the parameter after the separator: "4:3" gives values 4 and 3
            // with sub false and true.
            seq.sub[seq.count - 1] = c == ':';
            v = 0;
            given = false;
        } else if (c >= 0x40 && c <= 0x7E) {
            // The last parameter has no separator after it and is stored here. "ESC [ m" thus
            // arrives with count 1, value 0 and given false.
            seq.values[seq.count - 1] = v;
            seq.given[seq.count - 1] = given;
            Dispatch(c);
            return j + 1;
        } else {
            return 0;
        }
        j++;
    }
    return 0;
}

void XtermParser::Parse(const unsigned char* p, int n) {
    int i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (state == CsiParam) {
            // Digits and separators, the bulk of a control sequence.
            int& v0 = seq.values[seq.count - 1];
            // Starts from the stored value, so a number cut between two calls goes on: "12", then
            // "3", gives 123.
            int v = v0;
            bool digits = false;
            while (i < n && p[i] >= '0' && p[i] <= '9') {
                v = v <= (XtermCsi::ParameterLimit - 9) / 10 ? v * 10 + (p[i] - '0') : XtermCsi::ParameterLimit;
                digits = true;
                i++;
            }
            if (digits) {
                v0 = v;
                seq.given[seq.count - 1] = true;
                // Back to the loop head, because c still holds the first digit and i may have
                // reached n.
                continue;
            }
        }
        if (state == Ground) {
            int run = TextEnd(p, i, n);
            if (run > i) {
                actions.XtermText(p + i, run - i);
                i = run;
                continue;
            }
            if (c == 0x1B) {
                // Needs at least one byte after "ESC [", otherwise there can be no final byte yet.
                if (i + 2 < n && p[i + 1] == '[') {
                    int took = WholeSequence(p + i, n - i);
                    if (took) {
                        i += took;
                        continue;
                    }
                }
                Clear();
                state = Escape;
            } else {
                actions.XtermControl(c);
            }
            i++;
            continue;
        }
        // From here on c counts as consumed; a branch that wants it read again has to step i back.
        i++;
        // In strings only ESC (the start of ST), BEL, CAN and SUB matter.
        if (state == Command || state == DeviceString || state == StringIgnore) {
            if (c == 0x1B) {
                state = state == Command ? CommandEscape : state == DeviceString ? DeviceStringEscape : StringEscape;
            } else if (c == 0x07 && state == Command) {
                state = Ground;
                actions.XtermCommand(command, false);
            } else if (c == 0x18 || c == 0x1A) {
                state = Ground;
                actions.XtermCancelled();
            } else if (state != StringIgnore && c >= 0x20 && command.size() < MaxCommandLength) {
                command += char(c);
            }
            continue;
        }
        if (state == CommandEscape || state == DeviceStringEscape || state == StringEscape) {
            int was = state;
            // Set before the callbacks, and right for a backslash; the other case below replaces
            // it with Escape.
            state = Ground;
            if (c == '\\') {
                if (was == CommandEscape) actions.XtermCommand(command, true);
                else if (was == DeviceStringEscape) actions.XtermDeviceString(command);
                continue;
            }
            // Any other escape ends the string unfinished and starts anew.
            actions.XtermCancelled();
            Clear();
            state = Escape;
            // Gives the byte back to be read in Escape: in "ESC ] 0 ; a ESC [ m" the "[" opens a
            // new control sequence.
            i--;
            continue;
        }
        // Controls inside escape and control sequences.
        if (c == 0x18 || c == 0x1A) {
            state = Ground;
            actions.XtermCancelled();
            continue;
        }
        if (c == 0x1B) {
            actions.XtermCancelled();
            Clear();
            state = Escape;
            continue;
        }
        if (c < 0x20) {
            // The state stays as it is, so the sequence goes on around the control: "ESC [ 1 LF 2
            // H" runs the LF and then dispatches H with parameter 12.
            actions.XtermControl(c);
            continue;
        }
        if (c == 0x7F) continue;
        switch (state) {
        case Escape:
            if (c >= 0x20 && c <= 0x2F) {
                seq.intermediates[0] = c;
                seq.intermediateCount = 1;
                state = EscapeIntermediate;
            } else if (c == '[') {
                Clear();
                state = CsiEntry;
            } else if (c == ']') {
                command.clear();
                state = Command;
            } else if (c == 'P') {
                command.clear();
                state = DeviceString;
            } else if (c == 'X' || c == '^' || c == '_') {
                state = StringIgnore;
            } else {
                state = Ground;
                // A byte from 0x80 up ends the escape without any report.
                if (c < 0x80) actions.XtermEscape(nullptr, 0, c);
            }
            break;
        case EscapeIntermediate:
            if (c >= 0x20 && c <= 0x2F) {
                // Intermediates after the second are dropped and the escape is still reported,
                // whereas a control sequence with a third one is ignored whole.
                if (seq.intermediateCount < 2) seq.intermediates[seq.intermediateCount++] = c;
            } else {
                state = Ground;
                if (c < 0x80) actions.XtermEscape(seq.intermediates, seq.intermediateCount, c);
            }
            break;
        case CsiEntry:
            if (c >= 0x3C && c <= 0x3F) {
                seq.marker = c;
                // A marker counts only as the first byte. Moving to CsiParam makes a later one
                // spoil the sequence.
                state = CsiParam;
                break;
            }
            state = CsiParam;
            [[fallthrough]];
        case CsiParam:
            if (c >= '0' && c <= '9') {
                int& v = seq.values[seq.count - 1];
                // Only a digit straight after "ESC [" gets here; the loop at the top of Parse
                // takes those that come in CsiParam.
                v = v <= (XtermCsi::ParameterLimit - 9) / 10 ? v * 10 + (c - '0') : XtermCsi::ParameterLimit;
                seq.given[seq.count - 1] = true;
            } else if (c == ';' || c == ':') {
                if (seq.count < XtermCsi::MaxParameters) {
                    // The new entry needs no reset, since Clear left everything from count on at
                    // 0.
                    seq.count++;
                    seq.sub[seq.count - 1] = c == ':';
                } else {
                    // A separator after the 32nd parameter discards the whole sequence instead of
                    // dispatching a shortened one.
                    state = CsiIgnore;
                }
            } else if (c >= 0x3C && c <= 0x3F) {
                state = CsiIgnore;
            } else if (c >= 0x20 && c <= 0x2F) {
                seq.intermediates[0] = c;
                seq.intermediateCount = 1;
                state = CsiIntermediate;
            } else if (c >= 0x40 && c <= 0x7E) {
                Dispatch(c);
            } else {
                state = CsiIgnore;
            }
            break;
        case CsiIntermediate:
            if (c >= 0x20 && c <= 0x2F) {
                if (seq.intermediateCount < 2) seq.intermediates[seq.intermediateCount++] = c;
                else state = CsiIgnore;
            } else if (c >= 0x40 && c <= 0x7E) {
                Dispatch(c);
            } else {
                state = CsiIgnore;
            }
            break;
        case CsiIgnore:
            // The final byte is still awaited, so that the rest of a bad sequence isn't shown as
            // text.
            if (c >= 0x40 && c <= 0x7E) state = Ground;
            break;
        default:
            state = Ground;
            break;
        }
    }
}
