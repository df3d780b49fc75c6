#include "app/telnet/telnet_window_win32.h"
#include <commdlg.h>
#include <string.h>
#include <string>
#include "app/ssh/ssh_dialogs_win32.h"
#include "app/telnet/telnet_links_win32.h"
#include "app/telnet/telnet_options_win32.h"
#include "app/unixbar/unixbar_store_win32.h"
#include "app/unixbar/unixbar_win32.h"
#include "lib/base/utf16_win32.h"
#include "lib/settings/program_options.h"
#include "lib/win/bitmap_object.h"
#include "lib/win/help_pages.h"
#include "lib/win/help_win32.h"
#include "lib/win/win_framework.h"

TelnetLinks telnetLinks;
UINT WM_SHOW_SITE = RegisterWindowMessageW(L"WM_SHOW_SITE");

namespace {

BitmapObject toolbarBitmap("Toolbar");
AcceleratorObject& AcceleratorTable() {
    static AcceleratorObject table("Telnet_Main_Menu");
    return table;
}
// xterm's: Ctrl+Shift where the others have Alt, which is Meta there.
AcceleratorObject& XtermAcceleratorTable() {
    static AcceleratorObject table("Telnet_Xterm_Keys");
    return table;
}
WindowClass telnetClass = {nullptr, 0};

const char* TelnetClassName() {
    if (!telnetClass.name)
        RegisterWindowClass(telnetClass, "TelnetWindow", 0, LoadIconW(ModuleInstance, L"AN_ICON"), DEFAULT_CURSOR,
                            GetSysColorBrush(COLOR_BTNFACE));
    return telnetClass.name;
}

// The toolbar's buttons; identifier 0 is a separator.
const ButtonDescriptor toolbarButtons[] = {
    {0, -1, nullptr, nullptr},
    {IDM_SHOW_HISTORY, 0, "...", "Show history"},
    {IDM_CLEAR_HISTORY, -1, "X", "Clear history"},
    {0, -1, nullptr, nullptr},
    {IDM_SAVE_SESSION, 4, "Save", "Save session"},
    {0, -1, nullptr, nullptr},
    {IDM_SEND, 1, "Send", "Send selection as keyboard input"},
    {IDM_COPY, 2, "Copy", "Copy selection"},
    {IDM_PASTE, 3, "Paste", "Paste clipboard"},
    {0, -1, nullptr, nullptr},
    {IDM_FTP_SESSION, 5, "FTP", "Make FTP connection"},
    {IDM_DUPLICATE, 8, "New", "New Telnet Window"},
    {IDM_SHOW_SITES, 12, "Sites", "Show list of sites"},
    {0, -1, nullptr, nullptr},
    {-1, -1, nullptr, nullptr},
};
// Counts the entries before the closing one with identifier -1, and must follow any change to the
// table.
const int ToolbarButtonCount = 14;

// The commands whose state the toolbar shows.
const int toolbarCommands[] = {IDM_SHOW_HISTORY, IDM_CLEAR_HISTORY, IDM_SAVE_SESSION, IDM_SEND, IDM_COPY,
                               IDM_PASTE, IDM_FTP_SESSION, IDM_DUPLICATE, IDM_SHOW_SITES};
// The commands whose state the menus show.
const int menuCommands[] = {IDM_SHOW_HISTORY, IDM_CLEAR_HISTORY, IDM_DISCONNECT, IDM_START_LOGGING,
                            IDM_STOP_LOGGING, IDM_PASTE, IDM_COPY, IDM_SEND, IDM_FTP_SESSION, IDM_DUPLICATE,
                            IDM_NEW_CONNECTION, IDM_SHOW_SITES, IDM_UNIXBAR_CONFIG, IDM_TOOLBAR,
                            IDM_UNIXBAR_RIGHT, IDM_UNIXBAR_TOP};


}  // namespace

IntOption& FixedSizeOption() {
    static IntOption option("Fixed Terminal Size", 0);
    return option;
}

IntOption& AskBeforeCloseOption() {
    static IntOption option("Ask Before Closing", 1);
    return option;
}

IntOption& AskBeforePasteOption() {
    static IntOption option("Ask Before Paste", 1);
    return option;
}

int Telnet::Accelerators::Translate(MSG& m) {
    if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return 0;
    HWND w = owner.Handle();
    if (!w || (m.hwnd != w && !IsChild(w, m.hwnd))) return 0;
    if (owner.session.terminal.xterm) return XtermAcceleratorTable().Translate(w, m);
    return AcceleratorTable().Translate(w, m);
}

Telnet::Telnet(const Site& site)
    : ApplicationWindow((SString(site.protocol == SiteSsh ? "SSH " : "Telnet ") + site.name).Text()),
      view(IDC_TERMINAL),
      accelerators(*this),
      sshLink(site.protocol == SiteSsh ? new SshLink(site, this, this) : nullptr),
      session(site, sshLink ? static_cast<TelnetTransport*>(sshLink.get()) : static_cast<TelnetTransport*>(this),
              static_cast<TelnetFrontEnd*>(this), &view) {
    if (sshLink) sshLink->Attach(&session);
    // Only a stored site's window remembers where it was.
    keepPlacement = Site::Exists(site.name);
    // A few slices of output wait at most; the network holds back the rest.
    readLimit = 8 * TelnetSession::ReceiveSlice;
    // The scroll-back keeps at most this many rows (at least a screenful).
    session.terminal.historyLimit = historyRowsOption.value > 100 ? historyRowsOption.value : 100;
    view.SetTerminal(&session.terminal);
    view.SetFont(TerminalFont().Description());
    // The grid follows the window unless the user fixed its size; the
    // window opens at the site's size.
    view.fitToWindow = FixedSizeOption().value == 0;
    view.fitGrid = [this](int columns, int rows) {
        session.ResizeTerminal(columns, rows);
        if (sshLink) sshLink->Resize(columns, rows);
    };
    view.titleChanged = [this](const char* title) {
        hostTitle = title;
        ShowTitle();
    };
    view.horzWeight = view.vertWeight = 254;

    AddToolBarButtons(&toolbar, toolbarButtons, ToolbarButtonCount, &toolbarBitmap, 14);
    stretch.horzWeight = 1;
    toolbar.AddArea(&stretch);
    toolbar.AddArea(&lamp);
    toolbar.AddArea(&clock);
    toolbar.columnSpacing = 0;
    toolbar.horzMargin = 2;
    toolbar.vertMargin = 1;
    lamp.SetColor(RGB(92, 92, 92));
    Layout(toolbarOption.value != 0, unixbarOption.value, true);
}

Telnet::~Telnet() {
    // The areas that are members go before the table lets go of them.
    RemoveAll();
}

Telnet* Telnet::OpenSession(const Site& site, Telnet* reuse, const char* file) {
    // A window is reused only for a site of the same kind of connection.
    Telnet* t = reuse && (reuse->sshLink != nullptr) == (site.protocol == SiteSsh) && site.protocol != SiteSsh
                    ? reuse : nullptr;
    if (t) {
        t->Session().ApplySite(site);
        t->hostTitle.clear();
        t->ShowTitle();
        t->ShowKeyNames();
        t->RequestLayout(LayoutWindow);
        t->RefreshCommandStates();
    } else {
        t = new Telnet(site);
        if (!t->CreateSessionWindow()) {
            delete t;
            return nullptr;
        }
    }
    if (file && *file) {
        // Played a slice per message like received data, so the window
        // answers while a long recording plays.
        if (t->Session().StartPlayback(file)) t->PostContinueReceiving();
        else t->Warning((SString("Can't open file ") + file).Text());
    }
    return t;
}

bool Telnet::CreateSessionWindow() {
    HMENU menu = LoadMenuW(ModuleInstance, L"Telnet_Main_Menu");
    if (!ApplicationWindow::Create(TelnetClassName(), "Zavirev", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, menu,
                                   nullptr)) {
        if (menu) DestroyMenu(menu);
        return false;
    }
    SetAutoDelete(1);
    ShowTitle();
    ShowKeyNames();
    ShowWindow(hwnd, SW_SHOW);
    UpdateWindow(hwnd);
    // SSH keepalives and the writes that waited for the channel.
    if (sshLink) SetTimer(hwnd, SshTimerId, 1000, nullptr);
    session.Start();
    return true;
}

// Layout

void Telnet::Layout(bool t, int u, bool force) {
    // A position outside 0 to 2, which a stored option could hold, becomes 1.
    if (u < 0 || u > 2) u = 1;
    // Callers use force when something other than these two values has changed: the font, the
    // terminal's size or the bar's buttons.
    if (!force && t == toolbarShown && u == unixbarPosition) return;
    toolbarShown = t;
    unixbarPosition = u;
    TelnetLayoutPlan plan = PlanTelnetLayout(t, u);
    // The toolbar, the bar and the view are members, so they outlive their cells and can be placed
    // again in another arrangement.
    RemoveAll();
    SetSize(plan.columns, plan.rows);
    columnSpacing = rowSpacing = 2;
    horzMargin = vertMargin = 0;
    frameStyle = 0;
    if (plan.toolbarRow >= 0) {
        SetCell(0, plan.toolbarRow, &toolbar, plan.columns, 1);
        SetCellColor(0, plan.toolbarRow, int(GetSysColor(COLOR_BTNFACE)));
    }
    if (plan.unixbarRow >= 0) {
        // The bar gets its buttons the first time it is shown.
        if (!unixbarFilled) FillUnixbar();
        unixbar.SetColumnsPerRow(plan.unixbarVertical ? 1 : 0);
        if (plan.unixbarVertical) {
            unixbar.columnSpacing = unixbar.rowSpacing = 0;
            unixbar.horzMargin = unixbar.vertMargin = 0;
            unixbar.frameStyle = -1;
        } else {
            unixbar.horzMargin = 4;
            unixbar.frameStyle = 0;
        }
        SetCell(plan.unixbarColumn, plan.unixbarRow, &unixbar);
        SetCellColor(plan.unixbarColumn, plan.unixbarRow, int(GetSysColor(COLOR_BTNFACE)));
    }
    SetCell(plan.terminalColumn, plan.terminalRow, &view);
    // The options are saved only when they differ, so a forced layout normally writes nothing. A
    // stored bar position of 7 has become 1 by now and is corrected here.
    if (toolbarOption.value != int(t)) {
        toolbarOption.value = t;
        toolbarOption.Save();
    }
    if (unixbarOption.value != u) {
        unixbarOption.value = u;
        unixbarOption.Save();
    }
    RequestLayout(LayoutPlace);
    // The constructor also calls Layout, before there is a window to repaint.
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void Telnet::FillUnixbar() {
    BuildUnixBar(unixbar, DefaultUnixBarStore());
    unixbarFilled = true;
}

// Clearing the flag makes Layout fill the bar again. If the bar is hidden, this waits until it is
// next shown.
void Telnet::RebuildUnixbar() {
    unixbarFilled = false;
    Layout(toolbarShown, unixbarPosition, true);
}

SString Telnet::Selection() { return session.terminal.GetSelectionText(); }

SString Telnet::UserName() { return session.CurrentSite().login; }

// The Return is given as a key press, so it is treated like a typed one. An empty line sends
// nothing, not even the Return.
void Telnet::TypeLine(const char* line) {
    if (!line || !*line) return;
    session.terminal.SendText(line);
    session.terminal.OnChar('\r', 1);
}

// Command states

TelnetCommandInputs Telnet::CommandInputs() {
    TelnetCommandInputs in;
    const Site& site = session.CurrentSite();
    in.historyEmpty = session.terminal.CommandHistory().Count() == 0;
    // The socket is asked, not the session, so a login still pending counts as connected.
    in.connected = Socket::state == StateConnected;
    in.logging = session.IsLogging();
    // This is the format Paste reads; Windows also offers it when the clipboard holds another text
    // format it can convert.
    in.clipboardHasText = IsClipboardFormatAvailable(CF_OEMTEXT) != 0;
    in.hasSelection = view.HasSelection();
    in.siteFtp = site.ftp != 0;
    in.siteTelnet = site.telnet != 0;
    in.toolbar = toolbarShown;
    in.unixbar = unixbarPosition;
    in.ftpAvailable = telnetLinks.openFtp != nullptr;
    in.newConnectionAvailable = telnetLinks.newConnection != nullptr;
    in.sitesAvailable = telnetLinks.showSites != nullptr;
    in.unixbarConfigAvailable = true;
    return in;
}

void Telnet::RefreshCommandStates() {
    TelnetCommandInputs in = CommandInputs();
    for (int id : toolbarCommands) toolbar.EnableCommand(id, TelnetCommandState(id, in).enabled);
}

void Telnet::RefreshSelectionStates() {
    // The terminal tells of every write: only what its selection and command
    // history decide, with no call to the system (the clipboard is asked
    // when the window is activated).
    bool history = session.terminal.CommandHistory().Count() != 0;
    bool selection = view.HasSelection();
    toolbar.EnableCommand(IDM_SHOW_HISTORY, history);
    toolbar.EnableCommand(IDM_CLEAR_HISTORY, history);
    toolbar.EnableCommand(IDM_COPY, selection);
    toolbar.EnableCommand(IDM_SEND, selection);
}

void Telnet::UpdateMenu(HMENU menu) {
    TelnetCommandInputs in = CommandInputs();
    for (int id : menuCommands) {
        CommandState s = TelnetCommandState(id, in);
        EnableMenuItem(menu, UINT(id), MF_BYCOMMAND | (s.enabled ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | (s.checked ? MF_CHECKED : MF_UNCHECKED));
    }
    CheckMenuItem(menu, IDM_FIXED_SIZE, MF_BYCOMMAND | (FixedSizeOption().value ? MF_CHECKED : MF_UNCHECKED));
}

void Telnet::ShowPopupMenu(int x, int y) {
    MenuObject popup("Popup_Menu");
    if (!popup.Handle()) return;
    // The top level of the loaded menu only holds the popup, whose entries are in its first
    // submenu.
    HMENU items = GetSubMenu(popup.Handle(), 0);
    if (items) UpdateMenu(items);
    POINT p{x, y};
    // The click comes in client coordinates, while popup menus are placed on the screen.
    ClientToScreen(hwnd, &p);
    popup.PopupAt(hwnd, p.x, p.y, TPM_RIGHTBUTTON);
}

// Commands

bool Telnet::AskFileName(const char* title, bool creating, char* path, int size) {
    // The dialog works in UTF-16; the chosen path comes back as UTF-8.
    wchar_t wide[MAX_PATH * 4] = L"";
    WideArg wideTitle(title);
    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFilter = L"Text File (*.txt)\0*.txt\0";
    ofn.lpstrFile = wide;
    ofn.nMaxFile = DWORD(sizeof wide / sizeof wide[0]);
    ofn.lpstrTitle = wideTitle;
    ofn.lpstrDefExt = L"txt";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOREADONLYRETURN | OFN_EXPLORER |
                (creating ? OFN_CREATEPROMPT : OFN_OVERWRITEPROMPT);
    if (!GetSaveFileNameW(&ofn)) return false;
    std::string chosen = Utf8(wide);
    if (chosen.empty() || chosen.size() >= size_t(size)) return false;
    memcpy(path, chosen.c_str(), chosen.size() + 1);
    return true;
}

void Telnet::SaveSession() {
    char path[MAX_PATH * 4] = "";
    if (!AskFileName("Save Telnet Session", false, path, sizeof path)) return;
    switch (session.SaveSession(path)) {
    case TelnetSession::CantCreate: Warning("Can't create file"); break;
    case TelnetSession::WriteError: Warning("Can't save session: write error"); break;
    default: break;
    }
}

void Telnet::StartLogging() {
    char path[MAX_PATH * 4] = "";
    if (!AskFileName("Log Output to file", true, path, sizeof path)) return;
    session.StartLogging(path);
    RefreshCommandStates();
}

namespace {

std::string Utf8Of(const WCHAR* text, size_t n) {
    if (n == 0) return std::string();
    int k = WideCharToMultiByte(CP_UTF8, 0, text, int(n), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(k > 0 ? k : 0), '\0');
    if (k > 0) WideCharToMultiByte(CP_UTF8, 0, text, int(n), &s[0], k, nullptr, nullptr);
    return s;
}

}  // namespace

void Telnet::Paste() {
    if (!OpenClipboard(hwnd)) return;
    std::string text;
    const TerminalCharset* set = session.terminal.Charset();
    bool oem = !set || set->CharsetKind() == TerminalCharset::Oem;
    if (oem) {
        // An OEM session types the OEM bytes, as it always did.
        if (HANDLE data = GetClipboardData(CF_OEMTEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(data))) {
                // The block may hold no terminator of its own: never read past it.
                SIZE_T n = GlobalSize(data);
                text.assign(p, strnlen(p, n));
                GlobalUnlock(data);
            }
        }
    } else if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const WCHAR* p = static_cast<const WCHAR*>(GlobalLock(data))) {
            SIZE_T n = GlobalSize(data) / sizeof(WCHAR);
            text = Utf8Of(p, wcsnlen(p, n));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (text.empty()) return;
    bool bracketed = session.terminal.xterm && session.terminal.Xterm().bracketedPaste;
    int lines = PasteLineCount(text.c_str());
    if (!bracketed && lines > 1 && session.IsConnected() && !Ask(PasteQuestion(lines), AskBeforePasteOption()))
        return;
    // xterm wraps the text in the bracketed-paste markers when the host
    // asked; UTF-8 text is encoded in the session's set.
    if (session.terminal.xterm) session.terminal.Paste(text.c_str());
    else session.Paste(text.c_str());
}

namespace {

struct AskDialogData {
    std::wstring text;
    bool again;
};

INT_PTR CALLBACK AskDialogProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
    AskDialogData* d = reinterpret_cast<AskDialogData*>(GetWindowLongPtrW(dlg, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        d = reinterpret_cast<AskDialogData*>(lParam);
        SetWindowLongPtrW(dlg, DWLP_USER, LONG_PTR(d));
        SetDlgItemTextW(dlg, IDC_ASK_TEXT, d->text.c_str());
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDYES || LOWORD(wParam) == IDNO || LOWORD(wParam) == IDCANCEL) {
            if (d) d->again = IsDlgButtonChecked(dlg, IDC_ASK_AGAIN) != BST_CHECKED;
            EndDialog(dlg, LOWORD(wParam) == IDYES ? IDYES : IDNO);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

std::wstring WideOf(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring w(size_t(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &w[0], n);
    w.resize(wcslen(w.c_str()));
    return w;
}

}  // namespace

bool Telnet::Ask(const SString& question, IntOption& option) {
    if (option.value == 0) return true;
    AskDialogData data = {WideOf(question.Text()), true};
    INT_PTR r = DialogBoxParamW(ModuleInstance, L"ASK_DLG", hwnd, AskDialogProc, LPARAM(&data));
    if (r != IDYES) return false;
    // "Don't ask again" counts for the answer Yes: the question goes for good.
    if (!data.again) {
        option.value = 0;
        option.Save();
    }
    return true;
}

void Telnet::ShowKeyNames() {
    HMENU menu = hwnd ? GetMenu(hwnd) : nullptr;
    if (!menu) return;
    bool xterm = session.terminal.xterm;
    struct {
        int id;
        const char* text;
        const char* key;
    } items[] = {
        {IDM_START_LOGGING, "Start &Logging ...", "L"},
        {IDM_STOP_LOGGING, "Stop L&ogging", "S"},
        {IDM_CLOSE, "C&lose Session", "X"},
    };
    for (auto& item : items) {
        std::wstring text = WideOf(item.text);
        text += xterm ? L"\tCtrl+Shift+" : L"\tAlt-";
        text += WideOf(item.key);
        ModifyMenuW(menu, UINT(item.id), MF_BYCOMMAND | MF_STRING, UINT_PTR(item.id), text.c_str());
    }
    DrawMenuBar(hwnd);
}

void Telnet::ShowTitle() {
    const char* kind = session.OverSsh() ? "SSH" : "Telnet";
    if (hostTitle.empty() || !session.IsConnected()) {
        SetTitle("%s %.1000s", kind, SiteName());
        return;
    }
    SString site(kind);
    site += " ";
    site += SiteName();
    std::wstring title = WideOf(hostTitle.c_str()) + L" - " + WideOf(site.Text());
    SetWindowTextW(hwnd, title.c_str());
}

void Telnet::Command(int id, LPARAM lParam) {
    switch (id) {
    case IDC_TERMINAL: RefreshSelectionStates(); return;
    case IDM_DISCONNECT: session.Disconnect(); return;
    case IDM_SAVE_SESSION: SaveSession(); return;
    case IDM_PASTE: Paste(); return;
    case IDM_COPY:
        view.CopySelection();
        RefreshCommandStates();
        return;
    case IDM_SELECT_ALL: view.SelectAll(); return;
    case IDM_FONT:
        if (view.ChooseTerminalFont(hwnd)) Layout(toolbarShown, unixbarPosition, true);
        return;
    case IDM_STOP_LOGGING:
        session.StopLogging();
        RefreshCommandStates();
        return;
    case IDM_START_LOGGING: StartLogging(); return;
    case IDM_PREFERENCES: {
        TelnetOptions options(this);
        options.DoModal(hwnd);
        return;
    }
    case IDM_CLOSE: PostMessageW(hwnd, WM_CLOSE, 0, 0); return;
    case IDM_FTP_SESSION:
        if (telnetLinks.openFtp && session.CurrentSite().ftp) telnetLinks.openFtp(session.CurrentSite());
        return;
    case IDM_NEW_CONNECTION:
        if (telnetLinks.newConnection) telnetLinks.newConnection(hwnd, session.State() == TelnetSession::Idle ? this : nullptr);
        return;
    case IDM_SEND: session.SendSelection(); return;
    case IDM_SHOW_HISTORY: view.ShowHistoryMenu(); return;
    case IDM_UNIXBAR_RIGHT:
    case IDM_UNIXBAR_TOP: Layout(toolbarShown, NextUnixbarPosition(unixbarPosition, id), false); return;
    case IDM_TOOLBAR: Layout(!toolbarShown, unixbarPosition, false); return;
    case IDM_FIXED_SIZE:
        FixedSizeOption().value = FixedSizeOption().value ? 0 : 1;
        FixedSizeOption().Save();
        view.fitToWindow = FixedSizeOption().value == 0;
        if (view.fitToWindow) view.Refit();
        return;
    case IDM_UNIXBAR_CONFIG:
        if (ConfigureUnixBar(hwnd, DefaultUnixBarStore())) RebuildUnixbar();
        return;
    case IDM_DUPLICATE:
        if (session.CurrentSite().telnet)
            OpenSession(session.CurrentSite(), session.State() == TelnetSession::Idle ? this : nullptr);
        return;
    case IDM_SHOW_SITES:
        if (telnetLinks.showSites) telnetLinks.showSites();
        return;
    case IDM_CLEAR_HISTORY: session.terminal.ClearHistory(); return;
    case IDM_HELP: ShowHelp(hwnd, HelpTelnetWindow); return;
    default:
        if (UnixBarCommand(hwnd, id, lParam, *this, DefaultUnixBarStore()) == UnixBarRebuild) RebuildUnixbar();
        return;
    }
}

// Window messages

void Telnet::TellSitesWindow(WPARAM wParam) {
    HWND sites = telnetLinks.sitesWindow ? telnetLinks.sitesWindow() : nullptr;
    if (sites) SendMessageW(sites, WM_SITE_COUNT, wParam, LPARAM(SiteName()));
}

// Bit 0 keeps Telnet windows from answering, and 0x8000 marks an answer. A value of 2 is answered
// with 0x8002 and nothing more; only 0 also brings the window to the front.
void Telnet::ShowSite(WPARAM wParam) {
    if ((wParam & 1) || session.closing) return;
    TellSitesWindow(wParam | 0x8000);
    if (wParam == 0) {
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        else BringWindowToTop(hwnd);
    }
}

void Telnet::DpiChanged(int, int dpi) {
    // The terminal's font in points at the new scale; the grid then fits
    // the window again.
    view.SetFont(TerminalFont().Description());
    SetWindowIcons(hwnd, "AN_ICON", dpi);
}

LRESULT Telnet::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        LRESULT r = ApplicationWindow::HandleMessage(message, wParam, lParam);
        SetWindowIcons(hwnd, "AN_ICON");
        AddUnixMenuEntries(GetMenu(hwnd));
        TellSitesWindow(0);
        return r;
    }
    case WM_DESTROY:
        session.closing = true;
        TellSitesWindow(0);
        break;
    case WM_SETFOCUS:
        if (view.Handle()) SetFocus(view.Handle());
        RefreshCommandStates();
        return 0;
    case WM_ACTIVATE:
        RefreshCommandStates();
        break;
    case WM_CLOSE:
        // A live session is not closed without a word.
        if (session.IsConnected() && !Ask(CloseQuestion(session.CurrentSite().host), AskBeforeCloseOption()))
            return 0;
        if (Socket::handle != INVALID_SOCKET) session.Disconnect();
        break;
    case WM_INITMENUPOPUP:
        UpdateMenu(HMENU(wParam));
        break;
    case WM_PARENTNOTIFY:
        // A host that takes the mouse gets the right button too (Shift
        // with it still gives the menu).
        if (LOWORD(wParam) == WM_RBUTTONDOWN && !view.MouseReported(GetKeyState(VK_SHIFT) < 0 ? MK_SHIFT : 0)) {
            ShowPopupMenu(short(LOWORD(lParam)), short(HIWORD(lParam)));
            return 0;
        }
        break;
    case WM_COMMAND:
        Command(LOWORD(wParam), lParam);
        return 0;
    case ContinueReceivingMessage:
        continuePosted = false;
        ContinueReceiving();
        return 0;
    case WM_TIMER:
        if (wParam == ContinueReceivingTimer) {
            KillTimer(hwnd, ContinueReceivingTimer);
            continueTimed = false;
            ContinueReceiving();
            return 0;
        }
        if (wParam == SshTimerId && sshLink) {
            sshLink->Tick();
            return 0;
        }
        break;
    default:
        if (message == WM_SHOW_SITE && message != 0) {
            ShowSite(wParam);
            return 0;
        }
        break;
    }
    return ApplicationWindow::HandleMessage(message, wParam, lParam);
}

// Host and socket notices

void Telnet::Resolved(int success) {
    if (sshLink) sshLink->Resolved(success != 0);
    else session.Resolved(success != 0);
}

void Telnet::Connected() {
    if (sshLink) sshLink->Connected();
    else session.Connected();
}

void Telnet::Received(int) { PostContinueReceiving(); }

void Telnet::ContinueReceiving() {
    bool more = session.Playing() && session.PlaySlice();
    if (readBuffer.IsEmpty() && !sshLink) {
        if (more) PostContinueReceiving();
        return;
    }
    if (sshLink) {
        // The link may still hold the host's output after the socket's
        // buffer is empty: it is asked every time.
        bool held = readBuffer.Length() >= readLimit;
        more = sshLink->Received(readBuffer) || more;
        if (held && readBuffer.Length() < readLimit) ResumeReading();
        if (more) PostContinueReceiving();
        return;
    }
    bool held = readBuffer.Length() >= readLimit;
    more = session.Received(readBuffer) || more;
    // The socket stopped reading at its limit: it may go on.
    if (held && readBuffer.Length() < readLimit) ResumeReading();
    if (more) PostContinueReceiving();
}

void Telnet::PostContinueReceiving() {
    // What came is handled a slice per message, one such message at a time:
    // the socket's own events only fill its buffer. The system hands out
    // posted messages before keys and clicks, so a posted slice after every
    // slice would keep the user's input waiting for as long as the host
    // sends. While input waits, the next slice comes from a timer instead,
    // whose message comes only after the input (and the painting).
    if (continuePosted || continueTimed || !hwnd) return;
    // GetInputState looks for keys and mouse buttons without marking them
    // as seen (GetQueueStatus would, and a loop that waits for new input,
    // as a menu's does, would then sleep on them).
    if (GetInputState()) {
        continueTimed = SetTimer(hwnd, ContinueReceivingTimer, USER_TIMER_MINIMUM, nullptr) != 0;
        if (continueTimed) return;
    }
    continuePosted = PostMessageW(hwnd, ContinueReceivingMessage, 0, 0) != 0;
}

void Telnet::Closed() {
    if (sshLink) sshLink->Closed(&readBuffer);
    else session.Closed(&readBuffer);
}

void Telnet::Tick(DWORD now) {
    Socket::Tick(now);
    if (session.Tick(now)) PostContinueReceiving();
}

// The result goes on unchanged, so SetName must keep to the 1, 0 and -1 of ResolveHost.
int Telnet::ResolveHost(const char* host) { return SetName(host); }

bool Telnet::ConnectTo(const std::vector<NetAddress>& addresses, int port) { return Connect(addresses, port) == 1; }

int Telnet::SendBytes(const void* bytes, int n) { return Socket::Write(bytes, n); }

void Telnet::DisconnectNow() { Socket::Disconnect(); }

// What the session shows

void Telnet::StateChanged(int state) {
    LampRgb c = TelnetSession::LampColour(state);
    lamp.SetColor(RGB(c.red, c.green, c.blue));
    RefreshCommandStates();
}

void Telnet::ConnectionStarted() {
    clock.Start(GetTickCount());
    // An interactive session may stay quiet for as long as the user likes.
    activity = 0;
    RefreshCommandStates();
}

void Telnet::ConnectionEnded() {
    clock.Stop();
    // The host's title belonged to the session.
    hostTitle.clear();
    ShowTitle();
    RefreshCommandStates();
}

// The text is passed as an argument, so a percent sign in it is not read as a format.
void Telnet::Warning(const char* text) { Message(MB_OK | MB_ICONWARNING, "%s", text); }

void Telnet::Beep() { MessageBeep(MB_OK); }

SshFrontEnd::HostKeyAnswer Telnet::AskHostKey(const SshHostKeyQuestion& question) {
    return AskSshHostKey(ModuleInstance, hwnd, question);
}

bool Telnet::AskText(const std::string& title, const std::string& instruction, const std::string& prompt, bool echo,
                     std::string* answer) {
    return AskSshText(ModuleInstance, hwnd, title, instruction, prompt, echo, answer);
}

void Telnet::TerminalResized(int columns, int rows) {
    if (sshLink) sshLink->Resize(columns, rows);
    // The window takes the size that shows the new grid.
    RequestLayout(LayoutWindow);
}
