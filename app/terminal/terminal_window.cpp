#include "app/terminal/terminal_window.h"
#include <limits.h>
#include <string.h>
#include "lib/base/fatal.h"
#include "lib/base/heap.h"

namespace {

class NullTerminalView : public TerminalView {
public:
    void InvalidateCells(const TermRect&) override {}
    void ScrollCells(const TermRect&, int, int) override {}
    void Update() override {}
    void CursorMoved(int, int) override {}
    void HistoryChanged(int) override {}
    void NotifyParent() override {}
    void Bell() override {}
    int Modifiers() override { return 0; }
    SString ChooseHistory(const SArray<SString>&, bool) override { return SString(); }
};

NullTerminalView nullView;

// Buffered history records go to the file once this much has gathered.
const int HistoryFlushSize = 1 << 18;
// While the file takes nothing (a full disk) records wait up to this much;
// rows beyond it are dropped, as a row whose save fails.
const int HistoryBacklogLimit = 4 * HistoryFlushSize;
// The longest record: two parts of a 3-byte header and 2 bytes per cell.
const int MaxRecordSize = 2 * (3 + 2 * 256);

}  // namespace

[[noreturn]] void TerminalAssertFailed(int line) {
    SString text;
    text.Format("Assertion failed: TERMINAL, line %d", line);
    Fatal(text);
}

TerminalWindow::TerminalWindow(int controlId, TerminalView* view)
    : view(view ? view : &nullView), controlId(controlId) {
    OpenHistoryFile(historyFile);
    blankAttribute = 7;
}

void TerminalWindow::OpenHistoryFile(SFile& file) {
    // The system removes the file when it is closed or the process ends,
    // even by a crash or a kill.
    char path[300];
    if (!file.OpenTemp("scr", path, sizeof path, true)) Fatal("Can't create temp file: check disk space.");
    historyPath = path;
}

TerminalWindow::~TerminalWindow() {
    view->ModelGone();
    historyFile.Close();
    oldHistoryFile.Close();
    SFree(characters);
    SFree(attributes);
}

void TerminalWindow::Resize(int w, int h) {
    TERMINAL_ASSERT(w > 0 && h > 0 && w <= 256 && h <= 256);
    size_t cells = size_t(w) * size_t(h + 4);
    unsigned char* c = static_cast<unsigned char*>(SAlloc(cells));
    unsigned char* a = static_cast<unsigned char*>(SAlloc(cells));
    if (!c || !a) Fatal("No memory");
    SFree(characters);
    SFree(attributes);
    characters = c;
    attributes = a;
    width = w;
    height = h;
    memset(characters, ' ', cells);
    memset(attributes, blankAttribute, cells);
    visibleColumns = w;
    visibleRows = h;
    historyFile.Truncate(0);
    historyPending.Reset();
    historyWritten = 0;
    historyFlushAt = HistoryFlushSize;
    historyOffsets.Clear();
    oldHistoryFile.Close();
    oldOffsets.Clear();
    oldDropped = 0;
    view->InvalidateCells(TermRect{0, 0, w, h});
    view->HistoryChanged(0);
}

bool TerminalWindow::Clip(const TermRect& rect, TermRect& out) const {
    out.left = rect.left < 0 ? 0 : rect.left;
    out.top = rect.top < 0 ? 0 : rect.top;
    out.right = rect.right > width ? width : rect.right;
    out.bottom = rect.bottom > height ? height : rect.bottom;
    return out.left < out.right && out.top < out.bottom;
}

void TerminalWindow::PutText(int column, int row, const char* bytes, int n, unsigned char attribute) {
    if (!bytes || n <= 0 || row < 0 || row >= height || column >= width) return;
    if (column < 0) {
        if (-column >= n) return;
        bytes -= column;
        n += column;
        column = 0;
    }
    if (n > width - column) n = width - column;
    int at = row * width + column;
    memcpy(characters + at, bytes, size_t(n));
    memset(attributes + at, attribute, size_t(n));
    view->InvalidateCells(TermRect{column, row, column + n, row + 1});
}

void TerminalWindow::ClearRect(const TermRect& rect, unsigned char attribute) {
    TermRect r;
    if (!Clip(rect, r)) return;
    int n = r.right - r.left;
    if (n == width) {
        memset(characters + r.top * width, ' ', size_t(n) * size_t(r.bottom - r.top));
        memset(attributes + r.top * width, attribute, size_t(n) * size_t(r.bottom - r.top));
    } else {
        for (int y = r.top; y < r.bottom; y++) {
            memset(characters + y * width + r.left, ' ', size_t(n));
            memset(attributes + y * width + r.left, attribute, size_t(n));
        }
    }
    view->InvalidateCells(r);
}

void TerminalWindow::ScrollRows(const TermRect& rect, int n, unsigned char attribute) {
    TermRect r;
    if (n == 0 || !Clip(rect, r)) return;
    int rows = r.bottom - r.top;
    int span = r.right - r.left;
    if (n >= rows || -n >= rows) {
        ClearRect(r, attribute);
        view->ScrollCells(r, 0, -n);
        return;
    }
    int moved = rows - (n > 0 ? n : -n);
    int from = n > 0 ? r.top + n : r.top;
    int to = n > 0 ? r.top : r.top - n;
    if (span == width) {
        // Whole rows are one contiguous block.
        memmove(characters + to * width, characters + from * width, size_t(moved) * size_t(width));
        memmove(attributes + to * width, attributes + from * width, size_t(moved) * size_t(width));
    } else if (n > 0) {
        for (int i = 0; i < moved; i++) {
            memcpy(characters + (to + i) * width + r.left, characters + (from + i) * width + r.left, size_t(span));
            memcpy(attributes + (to + i) * width + r.left, attributes + (from + i) * width + r.left, size_t(span));
        }
    } else {
        for (int i = moved - 1; i >= 0; i--) {
            memcpy(characters + (to + i) * width + r.left, characters + (from + i) * width + r.left, size_t(span));
            memcpy(attributes + (to + i) * width + r.left, attributes + (from + i) * width + r.left, size_t(span));
        }
    }
    TermRect blank = r;
    if (n > 0) blank.top = r.bottom - n; else blank.bottom = r.top - n;
    for (int y = blank.top; y < blank.bottom; y++) {
        memset(characters + y * width + r.left, ' ', size_t(span));
        memset(attributes + y * width + r.left, attribute, size_t(span));
    }
    view->ScrollCells(r, 0, -n);
}

void TerminalWindow::ShiftCells(const TermRect& rect, int n, unsigned char attribute) {
    TermRect r;
    if (n == 0 || !Clip(rect, r)) return;
    int span = r.right - r.left;
    int k = n > 0 ? n : -n;
    if (k > span) k = span;
    for (int y = r.top; y < r.bottom; y++) {
        unsigned char* c = characters + y * width + r.left;
        unsigned char* a = attributes + y * width + r.left;
        if (n > 0) {
            memmove(c, c + k, size_t(span - k));
            memmove(a, a + k, size_t(span - k));
            memset(c + span - k, ' ', size_t(k));
            memset(a + span - k, attribute, size_t(k));
        } else {
            memmove(c + k, c, size_t(span - k));
            memmove(a + k, a, size_t(span - k));
            memset(c, ' ', size_t(k));
            memset(a, attribute, size_t(k));
        }
    }
    view->ScrollCells(r, -n, 0);
}

static inline bool HasZeroByte(uint64_t v) {
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

int EncodeHistoryRun(const unsigned char* row, int n, unsigned char* out) {
    int o = 0;
    int i = 0;
    while (i < n) {
        // Text is mostly bytes that differ from the next one: copy such a
        // stretch at once (a run of 2 or 3 is written as it is anyway).
        int j = i;
        while (j + 9 <= n) {
            // Eight at a time while no byte is 0 or equal to the next.
            uint64_t x, y;
            memcpy(&x, row + j, 8);
            memcpy(&y, row + j + 1, 8);
            if (HasZeroByte(x) || HasZeroByte(x ^ y)) break;
            j += 8;
        }
        while (j + 1 < n && row[j] != 0 && row[j] != row[j + 1]) j++;
        if (j + 1 == n && row[j] != 0) j = n;
        if (j > i) {
            memcpy(out + o, row + i, size_t(j - i));
            o += j - i;
            i = j;
            continue;
        }
        unsigned char c = row[i];
        int limit = n - i < 255 ? n - i : 255;
        int run = 1;
        uint64_t pattern = 0x0101010101010101ull * c;
        while (run + 8 <= limit) {
            uint64_t word;
            memcpy(&word, row + i + run, 8);
            if (word != pattern) break;
            run += 8;
        }
        while (run < limit && row[i + run] == c) run++;
        if (run == 1) {
            out[o++] = 0;
            out[o++] = 0;
        } else if (run <= 3 && c != 0) {
            for (int k = 0; k < run; k++) out[o++] = c;
        } else {
            out[o++] = 0;
            out[o++] = static_cast<unsigned char>(run);
            out[o++] = c;
        }
        i += run;
    }
    return o;
}

int DecodeHistoryRun(const unsigned char* code, int n, unsigned char* row, int w) {
    int filled = 0;
    for (int i = 0; i < n && filled < w;) {
        unsigned char b = code[i++];
        if (b != 0) {
            row[filled++] = b;
        } else if (i < n && code[i] == 0) {
            i++;
            row[filled++] = 0;
        } else if (i + 1 < n) {
            int count = code[i];
            unsigned char c = code[i + 1];
            i += 2;
            if (count > w - filled) count = w - filled;
            memset(row + filled, c, size_t(count));
            filled += count;
        } else {
            break;
        }
    }
    return filled;
}

// A part of a record: its length in one byte, or, for an encoding longer
// than 255 bytes (only possible on wide rows with few runs), a 0 byte and
// the length in two bytes, low byte first. No row encodes to nothing, so the
// 0 byte cannot be taken for an empty part. Returns the bytes written.
static int EncodePart(const unsigned char* row, int w, unsigned char* out) {
    int n = EncodeHistoryRun(row, w, out + 1);
    if (n <= 255) {
        out[0] = static_cast<unsigned char>(n);
        return n + 1;
    }
    memmove(out + 3, out + 1, size_t(n));
    out[0] = 0;
    out[1] = static_cast<unsigned char>(n & 0xFF);
    out[2] = static_cast<unsigned char>(n >> 8);
    return n + 3;
}

// Decodes a record (its characters, then its attributes) of got bytes into
// rows of w cells; false when it is cut short.
static bool DecodeRecord(const unsigned char* record, int got, unsigned char* c, unsigned char* a, int w) {
    int at = 0;
    for (int part = 0; part < 2; part++) {
        if (at >= got) return false;
        int n = record[at++];
        if (n == 0) {
            if (at + 2 > got) return false;
            n = record[at] | (record[at + 1] << 8);
            at += 2;
        }
        if (n > got - at) return false;
        DecodeHistoryRun(record + at, n, part == 0 ? c : a, w);
        at += n;
    }
    return true;
}

void TerminalWindow::DropOldestRow() {
    if (OldRows() > 0 && ++oldDropped < oldOffsets.Count()) return;
    // The old generation is gone entirely.
    oldHistoryFile.Close();
    oldOffsets.Clear();
    oldDropped = 0;
}

bool TerminalWindow::StartHistoryGeneration() {
    // The current rows become the old generation: their file complete, the
    // new current file empty.
    if (!FlushHistory()) return false;
    SFile fresh;
    OpenHistoryFile(fresh);
    oldHistoryFile.Close();
    oldHistoryFile.handle = historyFile.handle;
    historyFile.handle = fresh.handle;
    fresh.handle = -1;
    // Once a generation: a copy of limit offsets for limit rows saved.
    oldOffsets = historyOffsets;
    historyOffsets.Clear();
    oldDropped = 0;
    historyWritten = 0;
    historyFlushAt = HistoryFlushSize;
    return true;
}

void TerminalWindow::SaveRowToHistory(int row) {
    if (row < 0 || row >= height) return;
    if (historyLimit < 1) historyLimit = 1;
    if (historyOffsets.Count() >= historyLimit && !StartHistoryGeneration()) return;
    while (HistoryLength() >= historyLimit) DropOldestRow();
    // Rows past what a 32-bit offset can reach (2 GB of history) are dropped.
    if (historyWritten > INT_MAX - MaxRecordSize - historyPending.Length()) return;
    // A full backlog is tried once more before the row is given up.
    if (historyPending.Length() >= HistoryBacklogLimit - MaxRecordSize && !FlushHistory()) return;
    int offset = historyWritten + historyPending.Length();
    unsigned char record[MaxRecordSize];
    int n = EncodePart(characters + row * width, width, record);
    n += EncodePart(attributes + row * width, width, record + n);
    historyPending.Write(record, n);
    historyOffsets.Add(offset);
    // After a failed write the next try waits for another flush's worth,
    // so a full disk is not asked again at every row.
    if (historyPending.Length() >= historyFlushAt) {
        historyFlushAt = FlushHistory() ? HistoryFlushSize : historyPending.Length() + HistoryFlushSize;
    }
    view->HistoryChanged(historyOffsets.Count());
}

bool TerminalWindow::FlushHistory() {
    int n = historyPending.Length();
    if (n == 0) return true;
    if (historyFile.Seek(historyWritten, 0) != historyWritten) return false;
    int written = historyFile.Write(historyPending.Data(), n);
    if (written != n) {
        // Keep what did not reach the file for the next try.
        if (written > 0) {
            historyPending.Read(nullptr, written);
            historyWritten += written;
        }
        return false;
    }
    historyPending.Read(nullptr, n);
    historyWritten += n;
    return true;
}

bool TerminalWindow::FetchRow(int row) {
    if (row >= height || row < -HistoryLength() || !characters) return false;
    unsigned char* c = characters + height * width;
    unsigned char* a = attributes + height * width;
    if (row >= 0) {
        memcpy(c, characters + row * width, size_t(width));
        memcpy(a, attributes + row * width, size_t(width));
        return true;
    }
    memset(c, 0, size_t(width));
    memset(a, 0, size_t(width));
    int index = HistoryLength() + row;
    unsigned char record[MaxRecordSize];
    int got;
    if (index < OldRows()) {
        // The old generation's file holds all of its records.
        int offset = oldOffsets[oldDropped + index];
        if (oldHistoryFile.Seek(offset, 0) != offset) return false;
        got = oldHistoryFile.Read(record, MaxRecordSize);
        if (got < 0) return false;
        return DecodeRecord(record, got, c, a, width);
    }
    int offset = historyOffsets[index - OldRows()];
    if (offset >= historyWritten) {
        // Still in memory.
        got = historyPending.Length() - (offset - historyWritten);
        if (got > MaxRecordSize) got = MaxRecordSize;
        memcpy(record, historyPending.Data() + (offset - historyWritten), size_t(got));
    } else {
        if (historyFile.Seek(offset, 0) != offset) return false;
        int inFile = historyWritten - offset;
        int want = inFile < MaxRecordSize ? inFile : MaxRecordSize;
        got = historyFile.Read(record, want);
        if (got < 0) return false;
        if (got == inFile && got < MaxRecordSize) {
            // The record runs on into what is still buffered.
            int more = historyPending.Length();
            if (more > MaxRecordSize - got) more = MaxRecordSize - got;
            memcpy(record + got, historyPending.Data(), size_t(more));
            got += more;
        }
    }
    return DecodeRecord(record, got, c, a, width);
}

void TerminalWindow::SetCursor(int column, int row) {
    cursorColumn = column;
    cursorRow = row;
    view->CursorMoved(column, row);
}

static int TrimmedLength(const unsigned char* row, int n) {
    while (n > 0 && row[n - 1] == ' ') n--;
    return n;
}

bool TerminalWindow::SaveAsText(SOStream& file) {
    SBuffer out;
    for (int row = -HistoryLength(); row < height; row++) {
        if (FetchRow(row)) {
            int n = TrimmedLength(FetchedChars(), width);
            out.Write(FetchedChars(), n);
        }
        out.Write("\r\n", 2);
        if (out.Length() >= 65536 || row == height - 1) {
            int n = out.Length();
            if (file.Write(out.Data(), n) != n) return false;
            out.Read(nullptr, n);
        }
    }
    return true;
}

SString TerminalWindow::GetSelectionText() {
    if (selectionDirection == 0) return SString();
    int c1 = anchorColumn, r1 = anchorRow, c2 = endColumn, r2 = endRow;
    if (selectionDirection < 0) {
        c1 = endColumn; r1 = endRow; c2 = anchorColumn; r2 = anchorRow;
    }
    SBuffer text;
    bool first = true;
    for (int row = r1; row <= r2; row++) {
        if (!FetchRow(row)) continue;
        int from = row == r1 ? c1 : 0;
        int to = row == r2 ? c2 : width;
        if (from < 0) from = 0;
        if (to > width) to = width;
        if (!first) text.Write("\r\n", 2);
        first = false;
        if (to > from) {
            const unsigned char* piece = FetchedChars() + from;
            text.Write(piece, TrimmedLength(piece, to - from));
        }
    }
    return SString(text.Data(), text.Length());
}
