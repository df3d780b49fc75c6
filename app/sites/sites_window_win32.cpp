#include "app/sites/sites_window_win32.h"
#include "lib/win/wide_text.h"
#include <shellapi.h>
#include <string.h>
#include "app/sites/site_button_area_win32.h"
#include "app/sites/site_dialogs_win32.h"
#include "app/site/site_names.h"
#include "app/site/site_port.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/site_shortcut_win32.h"
#include "app/sites/sites_ids.h"
#include "app/site/url_shortcut_win32.h"
#include "lib/layout/display_areas_win32.h"
#include "lib/layout/info_window_win32.h"
#include "lib/settings/settings.h"
#include "lib/win/bitmap_object.h"
#include "lib/win/font_object.h"
#include "lib/win/help_pages.h"
#include "lib/win/help_win32.h"
#include "lib/win/menu_object.h"
#include "lib/win/win_framework.h"

// A null entry means that kind of session can't be opened; Perform and RebuildSubmenus test for it
// before use.
SiteSessionOpeners SiteSessions = {nullptr, nullptr};
HWND SitesWindowHandle;
int SitesQuit;

UINT ShowSiteMessage() {
    static UINT message = RegisterWindowMessageW(L"WM_SHOW_SITE");
    return message;
}

namespace {

struct ShowSite {
    unsigned flags;
    const char* name;
};

BOOL CALLBACK SendShowSite(HWND window, LPARAM l) {
    ShowSite* s = reinterpret_cast<ShowSite*>(l);
    SendMessageW(window, ShowSiteMessage(), WPARAM(s->flags), LPARAM(s->name));
    return TRUE;
}

}  // namespace

// SendMessage returns only after a window has handled the message, so the structure on the stack
// and the name stay valid throughout, and reports sent while handling it have arrived when this
// returns.
void BroadcastShowSite(unsigned flags, const char* siteName) {
    ShowSite s{flags, siteName};
    EnumThreadWindows(GetCurrentThreadId(), SendShowSite, reinterpret_cast<LPARAM>(&s));
}

namespace {

// One window at a time is asked to report; a report that arrives while a
// window is asked is that window's own (session windows answer at once,
// from inside the message).
struct SiteSessionSearch {
    unsigned flags;
    const char* name;
    HWND self;
    const int* count;  // the button's count of the kind, which reports raise
    std::vector<HWND> found;
};

BOOL CALLBACK AskForSiteSession(HWND window, LPARAM l) {
    SiteSessionSearch* s = reinterpret_cast<SiteSessionSearch*>(l);
    if (window == s->self) return TRUE;
    int before = *s->count;
    SendMessageW(window, ShowSiteMessage(), WPARAM(s->flags), LPARAM(s->name));
    if (!IsWindow(s->self)) return FALSE;  // the sites window, and its buttons, are gone
    if (*s->count > before) s->found.push_back(window);
    return TRUE;
}

}  // namespace

bool SitesWindow::ShowSiteSessions(SiteButtonArea* button, int ftp) {
    SiteButtonState& state = button->state;
    (ftp ? state.ftpOpen : state.telnetOpen) = 0;
    SString name = state.site.name;
    // With the report bit the session windows only report; the ones of this
    // site are then brought forward here, and no other site's.
    SiteSessionSearch search{(ftp ? unsigned(SiteFlagFtp) : 0u) | SiteFlagReport, name, hwnd,
                             ftp ? &state.ftpOpen : &state.telnetOpen, {}};
    EnumThreadWindows(GetCurrentThreadId(), AskForSiteSession, reinterpret_cast<LPARAM>(&search));
    if (!IsWindow(search.self)) return false;
    for (HWND w : search.found) {
        if (!IsWindow(w)) continue;
        if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
        else BringWindowToTop(w);
    }
    return !search.found.empty();
}

namespace {

BitmapObject ToolbarBitmap("Toolbar");
BitmapObject TelnetMenuBitmap("Telnet_bmp");
BitmapObject FtpMenuBitmap("Ftp_bmp");

const ButtonDescriptor toolbarButtons[] = {
    {CMD_SITE_NEW, 10, "New Site", "Create New Site"},
    {CMD_NEW_CONNECTION, 10, "New Connection", "New Connection"},
    {CMD_SITES_HELP, 11, "Help ...", "Site Window Help"},
    {-1, -1, nullptr, nullptr},
};

const char* WindowClassName() {
    static WindowClass holder;
    if (!holder.name)
        RegisterWindowClass(holder, "SitesWindow", CS_DBLCLKS, LoadIconW(GetModuleHandleW(nullptr), L"SITES"),
                            DEFAULT_CURSOR, HBRUSH(COLOR_BTNFACE + 1));
    return holder.name;
}

int AskOverwrite(void* context, const char* question, int withCancel) {
    HWND owner = static_cast<HWND>(context);
    int answer = MessageBoxUtf8(owner, question, "Zavirev", (withCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONWARNING);
    return answer == IDYES ? 1 : answer == IDCANCEL ? -1 : 0;
}

}  // namespace

const char* const SitesWindow::EmptyText = "No sites yet. New Site stores one; New Connection connects without storing.";

namespace {

// Set once the user sizes the sites window by its frame: from then on it
// keeps that size instead of following its rows.
const char* const UserSizedOption = "SitesWindowSized";

}  // namespace

SitesWindow::SitesWindow() : ApplicationWindow("Sites"), current(nullptr) {
    rowSpacing = 2;
    horzMargin = 2;
    vertMargin = 2;
    userSized = GetIntOption("Options", UserSizedOption, 0) != 0;
    Build();
    // A window that follows its rows opens fitted to them, at its stored
    // position.
    if (!userSized) RequestLayout(LayoutWindowForce);
}

// Site i goes into row i + 1: three sites make four rows, with buttons in rows 1 to 3. The count
// of 3 passed for the toolbar leaves out the closing entry of toolbarButtons.
void SitesWindow::Build() {
    SArray<SString> names;
    ListSortedSites(names);
    RemoveAll();
    SetSize(1, names.Count() + 1);
    ToolBarGroup* toolbar = new ToolBarGroup;
    toolbar->ownedByParent = 1;
    AddToolBarButtons(toolbar, toolbarButtons, 3, &ToolbarBitmap, 14);
    SetCell(0, 0, toolbar);
    for (int i = 0; i < names.Count(); i++) {
        SiteButtonArea* b = new SiteButtonArea(names[i].Text());
        b->ownedByParent = 1;
        SetCell(0, i + 1, b);
    }
    RequestLayout(LayoutPlace);
}

HWND SitesWindow::Open() {
    HMENU menu = LoadMenuW(GetModuleHandleW(nullptr), L"Main_Menu");
    HWND w = Create(WindowClassName(), "Zavirev", WS_OVERLAPPEDWINDOW | WS_VSCROLL, WS_EX_WINDOWEDGE, menu, nullptr);
    if (!w && menu) DestroyMenu(menu);
    return w;
}

namespace {

// The rectangle the empty window's text is drawn in, for a client width;
// its height is measured.
RECT EmptyTextRect(AreaDC dc, int top, int width) {
    RECT r{10, top + 10, width - 10, top + 10};
    HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
    DrawTextUtf8(dc, SitesWindow::EmptyText, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    r.right = width - 10;
    return r;
}

// The height of everything but the client of a window of that style.
int FrameHeight(HWND w) {
    DWORD style = w ? DWORD(GetWindowLongW(w, GWL_STYLE)) : WS_OVERLAPPEDWINDOW | WS_VSCROLL;
    DWORD exStyle = w ? DWORD(GetWindowLongW(w, GWL_EXSTYLE)) : WS_EX_WINDOWEDGE;
    RECT r{0, 0, 100, 100};
    AdjustWindowRectEx(&r, style, TRUE, exStyle);
    return int(r.bottom - r.top) - 100;
}

}  // namespace

Extent SitesWindow::Size(AreaDC dc, int mode) {
    Extent e = ApplicationWindow::Size(dc, mode);
    if (e.width < DpiScaled(350)) e.width = DpiScaled(350);
    if (ButtonCount() == 0) {
        // Room for the empty window's text.
        RECT text = EmptyTextRect(dc, e.height, e.width);
        int height = int(text.bottom) + 10;
        if (mode != SizeMaximum || e.height < height) e.height = height;
    }
    if (mode == SizePreferred) {
        // Up to three quarters of the work area; the rest scrolls.
        RECT work{0, 0, ScreenWidth, ScreenHeight};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        int limit = int(work.bottom - work.top) * 3 / 4 - FrameHeight(hwnd);
        if (e.height > limit && limit > 0) e.height = limit;
    }
    return e;
}

void SitesWindow::Place(AreaDC dc, const Rect& area) {
    // The rows keep their own height in a taller window (the toolbar of an
    // empty window, a maximised one); the rest stays below the last row.
    Extent rows = TableGroup::Size(dc, SizePreferred);
    Rect r = area;
    if (r.Height() > rows.height) r.bottom = r.top + rows.height;
    ApplicationWindow::Place(dc, r);
}

void SitesWindow::Paint(AreaDC dc, const Rect& update) {
    if (!hwnd) {
        ApplicationWindow::Paint(dc, update);
        return;
    }
    // What no area covers (the margins and everything below the last row)
    // is filled in the button face by the paint itself, so nothing stale of
    // another window remains there even where no erase came first.
    RECT client;
    GetClientRect(hwnd, &client);
    SaveDC(dc);
    ClipOpaque(dc);
    FillRect(dc, &client, FaceBrush.Handle());
    RestoreDC(dc, -1);
    ApplicationWindow::Paint(dc, update);
    const Cell* last = CellAt(0, Rows() - 1);
    int bottom = last && last->area ? last->area->Bounds().bottom : 0;
    if (ButtonCount() == 0) {
        RECT text = EmptyTextRect(dc, bottom, int(client.right));
        text.bottom = client.bottom;
        HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
        int mode = SetBkMode(dc, TRANSPARENT);
        COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        DrawTextUtf8(dc, EmptyText, -1, &text, DT_WORDBREAK | DT_NOPREFIX);
        SetTextColor(dc, colour);
        SetBkMode(dc, mode);
        SelectObject(dc, old);
    }
}

int SitesWindow::BackgroundColor(Area*) { return int(GetSysColor(COLOR_BTNFACE)); }

// The pointers reach into the button areas, so the list must not be kept across a change of the
// rows.
SiteButtons SitesWindow::Buttons() {
    SiteButtons out;
    for (int row = 1; row < Rows(); row++)
        if (SiteButtonArea* b = ButtonAtCell(row)) out.push_back(&b->state);
    return out;
}

// Row 0 is the toolbar, so it gives null just as a row past the end does; callers can pass a
// decoded number unchecked.
SiteButtonArea* SitesWindow::ButtonAtCell(int cell) {
    if (cell < 1 || cell >= Rows()) return nullptr;
    const Cell* c = CellAt(0, cell);
    return c ? dynamic_cast<SiteButtonArea*>(c->area) : nullptr;
}

SiteButtonArea* SitesWindow::ButtonNamed(const char* name) {
    for (int row = 1; row < Rows(); row++)
        if (SiteButtonArea* b = ButtonAtCell(row))
            if (strcmp(b->state.site.name, name) == 0) return b;
    return nullptr;
}

void SitesWindow::Insert(SiteButtonArea* button) {
    button->ownedByParent = 1;
    int row = Rows();
    SetSize(1, row + 1);
    SetCell(0, row, button);
    if (hwnd) button->Create(hwnd);
    PlaceSorted(button);
    Fit();
}

void SitesWindow::PlaceSorted(SiteButtonArea* button) {
    int column, row;
    if (!FindCell(button, &column, &row) || row < 1) return;
    int index = SiteInsertIndex(Buttons(), button->state.site.name, row - 1);
    MoveRow(row, index + 1);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void SitesWindow::Fit() {
    if (hwnd && !userSized && !IsZoomed(hwnd) && !IsIconic(hwnd)) RequestLayout(LayoutWindowForce);
    else RequestLayout(LayoutPlace);
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void SitesWindow::FocusButton(SiteButtonArea* button) {
    SiteButtonArea* old = focused;
    focused = button;
    if (old && old != button) old->Repaint();
    if (!button || !hwnd) return;
    // Into sight: the table scrolls with the window's scroll bar.
    RECT client;
    GetClientRect(hwnd, &client);
    Rect b = button->Bounds();
    int to = -1;
    if (b.top < 0) to = scrollY + b.top;
    else if (b.bottom > client.bottom) to = scrollY + b.bottom - int(client.bottom);
    if (to >= 0) SendMessageW(hwnd, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, to), 0);
    button->Repaint();
}

int SitesWindow::KeyDown(WPARAM key) {
    bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
    int which = -1;
    switch (key) {
    case VK_UP: which = SiteKeyUp; break;
    case VK_DOWN: which = SiteKeyDown; break;
    case VK_HOME: which = SiteKeyHome; break;
    case VK_END: which = SiteKeyEnd; break;
    case VK_PRIOR: which = SiteKeyPageUp; break;
    case VK_NEXT: which = SiteKeyPageDown; break;
    case VK_RETURN:
        // Enter opens (or brings forward) the site's terminal session,
        // Shift+Enter or Ctrl+Enter its FTP window.
        if (focused) Perform(focused, shift || control ? SitePartFtp : SitePartTelnet);
        return 1;
    case VK_F10:
        if (!shift) return 0;
        KeyboardMenu();
        return 1;
    case VK_APPS:
        KeyboardMenu();
        return 1;
    default:
        return 0;
    }
    SiteButtons buttons = Buttons();
    int at = -1;
    for (size_t i = 0; i < buttons.size(); i++)
        if (focused && buttons[i] == &focused->state) at = int(i);
    RECT client;
    GetClientRect(hwnd, &client);
    int height = focused ? focused->Bounds().Height() + rowSpacing : 24;
    int next = SiteFocusAfterKey(at, int(buttons.size()), which, int(client.bottom) / (height > 0 ? height : 1) - 1);
    if (next >= 0) FocusButton(ButtonAtCell(next + 1));
    return 1;
}

void SitesWindow::TypeAhead(const char* c) {
    // Letters typed within a second of each other make one prefix.
    DWORD now = GetTickCount();
    if (now - typedAt > 1000) typed = SString();
    typedAt = now;
    typed += c;
    SiteButtons buttons = Buttons();
    int at = 0;
    for (size_t i = 0; i < buttons.size(); i++)
        if (focused && buttons[i] == &focused->state) at = int(i);
    if (!focused && typed.Length() == 1) at = int(buttons.size()) - 1;  // the search starts at the first
    int found = SiteTypeAhead(buttons, at, typed);
    if (found >= 0) FocusButton(ButtonAtCell(found + 1));
    else MessageBeep(0);
}

void SitesWindow::KeyboardMenu() {
    if (!focused) return;
    current = focused;
    MenuObject menu("Site_Menu");
    if (!menu.Handle()) return;
    focused->PrepareMenu(&menu);
    Rect b = focused->Bounds();
    POINT at{b.left + 2 * DpiScaled(SitePartWidth) + 4, b.bottom};
    ClientToScreen(hwnd, &at);
    menu.PopupAt(hwnd, at.x, at.y, TPM_RIGHTBUTTON);
}

void SitesWindow::Recount(SiteButtonArea* button, int ftp) {
    // A copy, so that the name sent stays valid whatever the receivers cause to happen to the
    // button.
    SString name = button->state.site.name;
    BroadcastShowSite(button->state.BeginRecount(ftp), name);
    button->Repaint();
}

void SitesWindow::SiteCount(unsigned flags, const char* name) {
    SiteButtons changed, recount;
    // Fills two lists of button states. Recount and Repaint need the areas instead, so the loop
    // below finds each area by comparing state addresses row by row.
    ReceiveSiteCount(Buttons(), flags, name, changed, recount);
    for (int row = 1; row < Rows(); row++) {
        SiteButtonArea* b = ButtonAtCell(row);
        if (!b) continue;
        for (SiteButtonState* s : recount)
            if (s == &b->state) Recount(b, (flags & SiteFlagFtp) != 0);
        for (SiteButtonState* s : changed)
            if (s == &b->state) b->Repaint();
    }
}

void SitesWindow::Perform(SiteButtonArea* button, int action) {
    SiteButtonState& s = button->state;
    switch (action) {
    case SitePartTelnet:
    case SitePartFtp: {
        int ftp = action == SitePartFtp;
        // A kind of window the program was built without is drawn disabled.
        if (!s.Offers(action) || (ftp ? !SiteSessions.ftp : !SiteSessions.telnet)) return;
        // The open sessions of the site come forward; only when none is
        // open, a new one opens.
        ShowSiteSessions(button, ftp);
        if (!WindowObject::IsLive(this) || s.OpenCount(ftp)) break;
        Site copy;
        copy.Copy(s.site);
        if (ftp) SiteSessions.ftp(copy);
        else SiteSessions.telnet(copy, nullptr);
        break;
    }
    case SitePartName: {
        current = button;
        MenuObject menu("Site_Menu");
        if (!menu.Handle()) return;
        button->PrepareMenu(&menu);
        menu.PopupAtCursor(hwnd, TPM_RIGHTBUTTON);
        return;
    }
    case SiteActionEdit: {
        // Asked anyway (the menus gray it): the open sessions are told apart
        // by the site's name, which the dialog may change.
        if (SiteMenuGraysFor(s).edit) {
            Message(MB_OK | MB_ICONINFORMATION, "%s", EditWhileOpenMessage);
            return;
        }
        Site stored;
        SString edited = s.site.name;
        stored.Load(edited);
        SiteDlg dialog(edited, stored);
        if (dialog.DoModal(hwnd, dialog.rules.FirstPage()) != IDOK) return;
        s.SetSite(dialog.rules.site);
        // A shortcut made under the old name now starts nothing: said, not
        // silently left behind.
        if (strcmp(edited, dialog.rules.site.name) != 0)
            for (const SString& link : SiteShortcutsOnDesktop(edited))
                MessageBoxUtf8(hwnd, RenamedShortcutMessage(link, dialog.rules.site.name), "Zavirev",
                            MB_OK | MB_ICONINFORMATION);
        button->RequestLayout(LayoutPlace);
        // A renamed site moves to its place in the order.
        PlaceSorted(button);
        Fit();
        break;
    }
    default:
        return;
    }
    if (WindowObject::IsLive(this)) button->Repaint();
}

void SitesWindow::DeleteSite(SiteButtonArea* button) {
    SString name = button->state.site.name;
    if (Message(MB_YESNO | MB_ICONQUESTION, "Delete Site \"%.1000s\"", name.Text()) != IDYES) return;
    Site::RemoveSite(name);
    int column, row;
    if (!FindCell(button, &column, &row)) return;
    if (current == button) current = nullptr;
    if (focused == button) {
        // The focus stays in the list, on the button that takes its place.
        SiteButtonArea* next = ButtonAtCell(row + 1) ? ButtonAtCell(row + 1) : ButtonAtCell(row - 1);
        focused = next;
    }
    DeleteRow(row);
    Fit();
}

void SitesWindow::NewSite() {
    Site fresh;
    fresh.Load("");
    SiteDlg dialog("", fresh);
    if (dialog.DoModal(hwnd, dialog.rules.FirstPage()) != IDOK) return;
    SiteButtonArea* button = new SiteButtonArea(dialog.rules.site.name.Text());
    Insert(button);
    FocusButton(button);
}

void SitesWindow::DropFiles(HDROP drop) {
    UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; i++) {
        SString url = ReadUrlShortcut(hwnd, drop, i);
        if (url.IsEmpty()) continue;
        SString path = DroppedFileName(drop, i);
        if (path.IsEmpty()) continue;
        Site stored;
        const char* problem = "";
        SiteDropResult r = AddDroppedSite(path, url, i + 1 < count, AskOverwrite, hwnd, stored, &problem);
        if (r == SiteDropBadUrl) Message(MB_OK | MB_ICONWARNING, "Unsupported URL type");
        else if (r == SiteDropBadPort) Message(MB_OK | MB_ICONWARNING, "%s", BadPortMessage);
        else if (r == SiteDropNoName) Message(MB_OK | MB_ICONWARNING, "%s", NoSiteNameMessage);
        else if (r == SiteDropTooLong) Message(MB_OK | MB_ICONWARNING, "%s", problem);
        else if (r == SiteDropUnsafeName) Message(MB_OK | MB_ICONWARNING, "%s", UnsafeSiteNameMessage);
        else if (r == SiteDropAdded) Insert(new SiteButtonArea(stored));
        else if (r == SiteDropOverwritten) {
            // The button shows the stored record at once: its tooltip and
            // colours follow.
            if (SiteButtonArea* b = ButtonNamed(stored.name)) {
                b->state.SetSite(stored);
                b->RequestLayout(LayoutPlace);
                b->Repaint();
            }
        } else if (r == SiteDropCancelled)
            break;
    }
    DragFinish(drop);
    RequestLayout(LayoutPlace);
}

void SitesWindow::RebuildSubmenus(HMENU popup) {
    static const int positions[4] = {2, 3, 6, 7};
    SiteButtons buttons = Buttons();
    for (int which = 0; which < 4; which++) {
        wchar_t title[64] = L"";
        GetMenuStringW(popup, positions[which], title, 64, MF_BYPOSITION);
        HMENU sub = CreatePopupMenu();
        for (const SiteMenuEntry& e : SiteSubmenuEntries(buttons, which, 1)) {
            MENUITEMINFOW item;
            WideArg name(e.name.Text());
            memset(&item, 0, sizeof item);
            item.cbSize = sizeof item;
            item.fMask = MIIM_ID | MIIM_STRING | MIIM_BITMAP | MIIM_STATE;
            item.wID = UINT(e.command);
            item.dwTypeData = name.Writable();
            const BitmapObject& picture = e.telnetBitmap ? TelnetMenuBitmap : FtpMenuBitmap;
            item.hbmpItem = picture.HandleFor(WindowDpi(hwnd));
            bool available = which == SubmenuTelnet ? SiteSessions.telnet != nullptr
                             : which == SubmenuFtp  ? SiteSessions.ftp != nullptr
                                                    : true;
            item.fState = available && !e.grayed ? MFS_ENABLED : MFS_GRAYED;
            InsertMenuItemW(sub, GetMenuItemCount(sub), TRUE, &item);
        }
        // Replacing a popup item frees the submenu it had.
        ModifyMenuW(popup, positions[which], MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(sub), title);
    }
}

void SitesWindow::Command(int command) {
    int submenu, cell;
    if (DecodeSiteCommand(command, &submenu, &cell)) {
        SiteButtonArea* b = ButtonAtCell(cell);
        if (!b) return;
        current = b;
        static const int actions[3] = {SitePartTelnet, SitePartFtp, SiteActionEdit};
        if (submenu == SubmenuDelete) DeleteSite(b);
        else Perform(b, actions[submenu]);
        return;
    }
    switch (command) {
    case CMD_SITE_OPEN_TELNET:
        if (current) Perform(current, SitePartTelnet);
        break;
    case CMD_SITE_OPEN_FTP:
        if (current) Perform(current, SitePartFtp);
        break;
    case CMD_SITE_EDIT:
        if (current) Perform(current, SiteActionEdit);
        break;
    case CMD_SITE_DELETE:
        if (current) DeleteSite(current);
        break;
    case CMD_SITE_NEW:
        NewSite();
        break;
    case CMD_NEW_CONNECTION:
        NewConnection(hwnd, nullptr);
        break;
    case CMD_SITES_CLOSE:
        PostMessageW(hwnd, WM_CLOSE, 0, 0);
        break;
    case CMD_SITES_HELP:
        ShowHelp(hwnd, HelpSitesWindow);
        break;
    case CMD_HELP_CONTENTS:
        ShowHelp(hwnd, HelpContents);
        break;
    }
}

void SitesWindow::DpiChanged(int, int dpi) { SetWindowIcons(hwnd, "SITES", dpi); }

LRESULT SitesWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        LRESULT r = ApplicationWindow::HandleMessage(message, wParam, lParam);
        SetWindowIcons(hwnd, "SITES");
        SitesWindowHandle = hwnd;
        DragAcceptFiles(hwnd, TRUE);
        for (int ftp = 0; ftp <= 1; ftp++)
            for (int row = 1; row < Rows(); row++)
                if (SiteButtonArea* b = ButtonAtCell(row)) Recount(b, ftp);
        focused = ButtonAtCell(1);
        return r;
    }
    case WM_DESTROY:
        SitesWindowHandle = nullptr;
        current = nullptr;
        focused = nullptr;
        HideTip();
        // The last window of the program: the start-up loop ends.
        if (LiveWindowCount <= 1) SitesQuit = 1;
        break;
    case WM_INITMENUPOPUP:
        if (LOWORD(lParam) == 0 && !HIWORD(lParam) && HMENU(wParam) == GetSubMenu(GetMenu(hwnd), 0))
            RebuildSubmenus(HMENU(wParam));
        break;
    case WM_DROPFILES:
        DropFiles(HDROP(wParam));
        return 0;
    case WM_SIZING:
        // Only the user's dragging of the frame sends this.
        if (!userSized) {
            userSized = 1;
            SetIntOption("Options", UserSizedOption, 1);
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (focused) focused->Repaint();
        break;
    case WM_KEYDOWN:
        if (KeyDown(wParam)) return 0;
        break;
    case WM_CHAR:
        // A Unicode window: the character comes in UTF-16 (a character
        // beyond the first plane as two halves, which type nothing).
        if (wParam > ' ' && (wParam < 0xD800 || wParam > 0xDFFF) && GetKeyState(VK_CONTROL) >= 0) {
            wchar_t typedChar = wchar_t(wParam);
            TypeAhead(Utf8(&typedChar, 1).c_str());
            return 0;
        }
        if (wParam == ' ') return 0;
        break;
    case WM_CONTEXTMENU:
        // The context-menu key (the pointer's right button has its own menu).
        if (lParam == -1) {
            KeyboardMenu();
            return 0;
        }
        break;
    case SiteCountMessage:
        SiteCount(unsigned(wParam), reinterpret_cast<const char*>(lParam));
        return 0;
    case WM_COMMAND:
        // Menus, accelerators and the toolbar's buttons (which pass their
        // text in lParam).
        Command(LOWORD(wParam));
        return 0;
    }
    return ApplicationWindow::HandleMessage(message, wParam, lParam);
}

HWND ShowSitesWindow() {
    if (SitesWindowHandle) {
        if (IsIconic(SitesWindowHandle)) ShowWindow(SitesWindowHandle, SW_RESTORE);
        else BringWindowToTop(SitesWindowHandle);
        SetForegroundWindow(SitesWindowHandle);
        return SitesWindowHandle;
    }
    SitesWindow* w = new SitesWindow;
    // Leaves deletion to the window's own end; if no window is made, the object is deleted below.
    w->SetAutoDelete(1);
    HWND h = w->Open();
    if (!h) {
        delete w;
        return nullptr;
    }
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
    return h;
}
