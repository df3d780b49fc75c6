// One site's button in the sites window: a Telnet part, an FTP part and the
// site's name in the site's colours.
#pragma once
#include "app/sites/site_list.h"
#include "lib/layout/area.h"

class SitesWindow;

class SiteButtonArea : public Area {
public:
    // The site loaded from the store by name, or a copy of a record.
    explicit SiteButtonArea(const char* siteName);
    explicit SiteButtonArea(const Site& site);

    void Paint(AreaDC dc, const Rect& update) override;
    void ClipOpaque(AreaDC dc) override;
    Extent Size(AreaDC dc, int mode) override;
    int HitTest(int x, int y) override { return 1; }
    int ButtonDown(int x, int y) override;
    int DoubleClick(int x, int y) override { return 0; }
    // The label, or the whole name and the label when the name is cut.
    const char* TipText(int x, int y) override { return nameCut ? cutTip.Text() : state.label.Text(); }
    const char* PopupMenu(int x, int y) override;
    void PrepareMenu(Menu* menu) override;

    // 1 Telnet, 2 FTP, 3 the context menu, 4 edit (see SitePart).
    void Perform(int action);
    // Repaints the button now.
    void Repaint() { Update(rect); }

    SiteButtonState state;

private:
    Rect PartRect(int part) const;
    // The name's lines as drawn in dc (at most a quarter of the screen wide),
    // and the height of one line.
    std::vector<SString> NameLines(AreaDC dc, int* lineHeight);
    bool nameCut = false;
    SString cutTip;
    SitesWindow* Owner();
};
