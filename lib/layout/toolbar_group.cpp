/*
 * Lines up a toolbar's areas in the cells of its table and, when the row length changes, takes
 * them all out, resizes the grid and puts them back by cell index. EllipsisPrefix stands apart and
 * uses none of that state.
 */
#include "lib/layout/toolbar_group.h"
#include "lib/base/heap.h"
#include "lib/base/fatal.h"

Extent ToolBarGroup::Size(AreaDC dc, int mode) {
    Extent e = TableGroup::Size(dc, mode);
    if (mode == SizeMinimum) {
        if (columnsPerRow != 0) e.height = 0; else e.width = 0;
    }
    return e;
}

void ToolBarGroup::AddArea(Area* area) {
    int n = int(columnsPerRow);
    if (n == 0 || columns < n) {
        SetCell(columns, 0, area);
        return;
    }
    int i = Count() % n;
    int row = Count() / n;
    while (i < columns && row < rows && cells[row * columns + i].area) i++;
    SetCell(i, row, area);
}

void ToolBarGroup::SetColumnsPerRow(unsigned n) {
    if (n == columnsPerRow) return;
    columnsPerRow = n;
    int count = cellCount;
    Area** entries = static_cast<Area**>(SAlloc(sizeof(Area*) * size_t(count ? count : 1)));
    int* owned = static_cast<int*>(SAlloc(sizeof(int) * size_t(count ? count : 1)));
    if (!entries || !owned) Fatal("No memory");
    for (int i = 0; i < count; i++) {
        entries[i] = cells[i].area;
        if (!entries[i]) continue;
        // Let go without destroying: the areas come back in their new places.
        owned[i] = entries[i]->ownedByParent;
        entries[i]->ownedByParent = 0;
        cells[i].area = nullptr;
        entries[i]->SetParent(nullptr);
        entries[i]->ownedByParent = owned[i];
    }
    // Rounded up so that a part-filled last row gets its cells too: 7 cells at n = 3 give (7 + 2)
    // / 3 = 3 rows.
    if (n != 0) SetSize(int(n), (count + int(n) - 1) / int(n));
    else SetSize(count, 1);
    for (int i = 0; i < count; i++) {
        if (!entries[i]) continue;
        if (n != 0) SetCell(i % int(n), i / int(n), entries[i]);
        else SetCell(i, 0, entries[i]);
    }
    SFree(entries);
    SFree(owned);
}

int EllipsisPrefix(const char* text, int length, int room, int (*measure)(void*, const char*, int), void* context) {
    int lo = 0, hi = length;
    // The first lo characters are known to fit, and hi bounds the search from above. With 8
    // characters of 10 pixels and room 35, mid runs through 4 (too wide), 2 and 3, and 3 is
    // returned.
    for (;;) {
        int mid = (lo + hi) / 2;
        if (mid == lo) break;
        int w = measure(context, text, mid);
        if (w > room) {
            hi = mid;
        } else if (w == room) {
            lo = mid;
            break;
        } else {
            lo = mid;
        }
    }
    return lo;
}
