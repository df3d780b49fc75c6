/*
 * Runs a byte-at-a-time state machine over the host's stream and calls TerminalActions whenever a
 * piece is complete. Ground passes on text and control codes, ESC selects one of the longer forms,
 * and each of those returns to Ground when it ends. State, parameters, marker and key text live in
 * members, so a sequence may be split at any byte between two Parse calls. Text runs are not held
 * back: a run cut by the end of a buffer is reported in two parts.
 */
#include "app/terminal/terminal_parser.h"

void TerminalParser::StartSequence() {
    // The whole array is cleared, not just the first entry, because Sequence hands out all of it
    // and promises zeros past the count.
    for (int i = 0; i < MaxParameters; i++) parameters[i] = 0;
    parameterIndex = 0;
    marker = 0;
    state = SequenceStart;
}

void TerminalParser::Parse(const unsigned char* p, int n) {
    int i = 0;
    while (i < n) {
        unsigned char c = p[i];
        switch (state) {
        case Ground: {
            // The longest run of text, handed over in one call.
            int run = i;
            if (controlsShown) {
                while (run < n && p[run] != 0x1B && p[run] != 0x9B) run++;
            } else {
                while (run < n && p[run] >= 0x20) run++;
            }
            if (run > i) {
                actions.Text(p + i, run - i);
                i = run;
                // Skips the i++ at the bottom, so the byte that stopped the run is examined on the
                // next pass.
                continue;
            }
            if (c == 0x1B) state = Escape;
            else if (controlsShown) StartSequence();  // 0x9B
            else actions.Control(c);
            break;
        }
        case Escape:
            // Ground is the default outcome; the cases that start a longer form override it.
            // EscapeFinal is thus called with the parser already ready for new input.
            state = Ground;
            switch (c) {
            case '[': StartSequence(); break;
            case '(':
            case ')':
                marker = c;
                state = Designation;
                break;
            case '#': state = LineAttributeByte; break;
            case 'Q':
                StartSequence();
                keyIndex = 0;
                keyDelimiter = 0;
                // Must follow StartSequence, which clears the key number in parameters[0] but also
                // sets the state to SequenceStart.
                state = KeyDefinitionNumber;
                break;
            default: actions.EscapeFinal(c); break;
            }
            break;
        case LineAttributeByte:
            state = Ground;
            actions.LineAttribute(c);
            break;
        case Designation:
            state = Ground;
            actions.Designate(marker == '(' ? 0 : 1, c);
            marker = 0;
            break;
        case KeyDefinitionNumber:
            // Pairs of bytes: the first is dropped, a digit as the second
            // adds to the key number, anything else is the delimiter.
            if (keyIndex++ & 1) {
                // Odd positions count: the bytes x 1 x 2 x / give key number 12 and the delimiter
                // '/'.
                if (c >= '0' && c <= '9') {
                    if (parameters[0] <= (ParameterLimit - 9) / 10) parameters[0] = parameters[0] * 10 + (c - '0');
                } else {
                    keyDelimiter = c;
                    keyIndex = 0;
                    state = KeyDefinitionText;
                }
            }
            break;
        case KeyDefinitionText:
            // The length test keeps keyIndex within keyText when no delimiter arrives; the
            // definition is then reported with KeyTextSize bytes.
            if (c == keyDelimiter || keyIndex >= KeyTextSize) {
                state = Ground;
                actions.KeyDefinition(parameters[0], keyText, keyIndex);
            } else {
                keyText[keyIndex++] = c;
            }
            break;
        case SequenceStart:
            state = SequenceParameters;
            if (c == '?' || c == '=') {
                marker = c;
                break;
            }
            // Without a marker the first byte is already a digit, a separator or the final byte
            // and is handled as such.
            [[fallthrough]];
        case SequenceParameters:
            if (c >= '0' && c <= '9') {
                int& v = parameters[parameterIndex];
                // Saturates instead of overflowing. Up to 6552 another digit fits, giving at most
                // 65529; a larger value goes to 65535 and stays there, so 99999 reads as 65535.
                v = v <= (ParameterLimit - 9) / 10 ? v * 10 + (c - '0') : ParameterLimit;
            } else if (c == ';') {
                if (parameterIndex + 1 >= MaxParameters) state = Ground;  // too many: dropped
                else parameters[++parameterIndex] = 0;
            } else {
                // Any other byte ends the sequence, controls included.
                state = Ground;
                // ESC [ 5 ; H reports two parameters, 5 and 0, with the final byte H.
                actions.Sequence(marker, parameters, parameterIndex + 1, c);
            }
            break;
        }
        i++;
    }
}
