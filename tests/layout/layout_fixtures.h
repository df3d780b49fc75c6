// Leaves of fixed sizes for exercising the layout engine without a window.
#pragma once
#include <string>
#include <vector>
#include "lib/layout/area.h"

// A leaf that reports a fixed size, answers pointer calls with its own
// answer value, and logs what happened to it into a shared log.
class FixedArea : public Area {
public:
    FixedArea(int w, int h, std::vector<std::string>* log = nullptr, const char* name = "")
        : w(w), h(h), log(log), name(name) {}
    ~FixedArea() override {
        if (destroyed) *destroyed = true;
    }

    Extent Size(AreaDC, int mode) override {
        sized++;
        return Extent{w, h};
    }
    void Place(AreaDC dc, const Rect& r) override {
        placed++;
        Area::Place(dc, r);
    }
    void Paint(AreaDC, const Rect&) override { Note("paint"); }
    void Arrange(AreaDC dc) override {
        arranged++;
        Area::Arrange(dc);
    }
    int ButtonDown(int x, int y) override { Note("down"); return answer; }
    int HitTest(int x, int y) override { return answer; }
    const char* TipText(int x, int y) override { return tip; }

    void Note(const char* what) {
        if (log) log->push_back(name + std::string(":") + what);
    }

    int w, h;
    std::vector<std::string>* log;
    std::string name;
    int answer = 0;
    const char* tip = nullptr;
    int sized = 0, placed = 0, arranged = 0;
    bool* destroyed = nullptr;
};

#ifndef _WIN32
// A device context that records the drawing calls it receives.
struct RecordingDC : AreaDCRecord {
    struct LineCall {
        AreaPen pen;
        int x0, y0, x1, y1;
    };
    std::vector<LineCall> lines;
    std::vector<std::pair<Rect, int>> fills;
    std::vector<Rect> excluded;
    void Line(AreaPen pen, int x0, int y0, int x1, int y1) override { lines.push_back({pen, x0, y0, x1, y1}); }
    void FillOpaque(const Rect& r, int colour) override { fills.push_back({r, colour}); }
    void ExcludeClip(const Rect& r) override { excluded.push_back(r); }
};
#endif
