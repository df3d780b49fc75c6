// The connection clock of a Telnet window: hours, minutes and seconds since
// the connection was made, repainted about once a second while it runs and
// left showing the time of a finished connection. Drawn in the tooltip font
// of the display areas.
#pragma once
#include <windows.h>
#include "lib/layout/area.h"
#include "lib/win/message_loop.h"

class TelnetClockArea : public Area, public Timer {
public:
    TelnetClockArea() = default;

    void Start(DWORD now);
    void Stop() { running = false; }
    bool Running() const { return running; }
    DWORD Elapsed() const { return lastTick - startTick; }

    Extent Size(AreaDC dc, int mode) override;
    void Paint(AreaDC dc, const Rect& update) override;
    void Tick(DWORD now) override;

private:
    DWORD startTick = 0;
    DWORD lastTick = 0;
    bool running = false;
};
