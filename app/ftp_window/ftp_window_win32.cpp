// The FTP window: construction, layouts, creation and destruction, the
// window procedure and the ways windows are opened. Commands, the panels'
// notifications, menus and the focus cycle are in ftp_window_commands_win32.cpp.
#include "app/ftp_window/ftp_window_win32.h"
#include <algorithm>
#include "lib/base/utf16_win32.h"
#include "lib/win/wide_text.h"
#include <objbase.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <string.h>
#include <string>
#include <vector>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/folder_completion.h"
#include "app/ftp_window/ftp_commands.h"
#include "app/ftp_window/ftp_window_form.h"
#include "app/ftp_window/ftp_window_jobs_win32.h"
#include "app/ftp_window/ftp_window_links_win32.h"
#include "lib/settings/settings.h"
#include "lib/win/font_object.h"
#include "lib/win/win_framework.h"

// Entries start out null, so test each one before calling it, as TellSitesWindow does.
FtpWindowLinks ftpWindowLinks;

namespace {

// A null name means the class is not registered yet; RegisterFtpWindowClass tests it.
WindowClass ftpClass = {nullptr, 0};

UINT ShowSiteMessage() {
    static UINT message = RegisterWindowMessageW(L"WM_SHOW_SITE");
    return message;
}

void DestroyFtpWindow(HWND w) { DestroyWindow(w); }

}  // namespace

void CaptionControl::SetText(const char* t) {
    text = t;
    if (hwnd) SetWindowTextUtf8(hwnd, t);
    RequestLayout(LayoutPlace);
}

bool CaptionControl::Create(AreaWindow window) {
    if (!WinControlArea::Create(window)) return false;
    SendMessageW(hwnd, WM_SETFONT, WPARAM(DefaultFont.Handle()), FALSE);
    SetWindowTextUtf8(hwnd, text);
    return true;
}

Extent CaptionControl::Size(AreaDC dc, int mode) {
    if (text.IsEmpty()) return Extent{0, 0};
    RECT r{0, 0, 360, 0};
    HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
    DrawTextUtf8(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    int width = mode == SizeMaximum ? GetSystemMetrics(SM_CXSCREEN) : int(r.right);
    return Extent{width, int(r.bottom)};
}

Extent StretchArea::Size(AreaDC, int mode) {
    if (mode == SizeMaximum) return Extent{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return Extent{0, 0};
}

namespace {

// The radio buttons are as high as the default font and a little more.
int RadioHeight() {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, DefaultFont.Handle());
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return int(tm.tmHeight) + 4;
}

}  // namespace

void RegisterFtpWindowClass() {
    if (ftpClass.name) return;
    RegisterWindowClass(ftpClass, "FTPWindow", CS_DBLCLKS, LoadIconW(ModuleInstance, L"FTP"), DEFAULT_CURSOR,
                        GetSysColorBrush(COLOR_BTNFACE));
    InstallFtpWindowJobs();
}

const char* FTPWindow::ClassName() {
    RegisterFtpWindowClass();
    return ftpClass.name;
}

FTPWindow::FTPWindow(const Site& s, int m)
    : ApplicationWindow(FtpPlacementName(s.name, m)),
      SClassList<FTPWindow>(this),
      mode(m),
      link(s, m),
      drag(link, [](HWND h) -> FtpWindowLink* {
          FTPWindow* w = FtpWindowFromHandle(h);
          return w ? &w->Link() : nullptr;
      }),
      remotePath("EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ID_REMOTE_PATH),
      localPath("EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, ID_LOCAL_PATH),
      textRadio("BUTTON", WS_TABSTOP | BS_RADIOBUTTON, 0, ID_TEXT_RADIO),
      binaryRadio("BUTTON", WS_TABSTOP | BS_RADIOBUTTON, 0, ID_BINARY_RADIO),
      topSpace(0, 2),
      buttonStretch(0, -4),
      reducedSpace(0, 4) {
    site.Copy(s);
    // Only a stored site's window remembers where it was.
    keepPlacement = Site::Exists(site.name);
    link.destroyWindow = DestroyFtpWindow;
    link.openBackgroundWindow = [](const Site& s, const EntryArray& rows, const char* remote, const char* local,
                                   int m) {
        return ::OpenBackgroundWindow(s, rows, remote, local, m == MODE_BG_UPLOAD ? SIDE_LOCAL : SIDE_REMOTE) !=
               nullptr;
    };
    link.onModeChanged = [this](int, const char* source, const char* target) { EnterDownloadForm(source, target); };
    link.onSecurity = [this](const char* protocol) {
        if (hwnd) SetTitle("%.1000s", FtpWindowTitle(site.name, protocol).Text());
    };

    ApplyDpiSizes();
    remotePath.horzWeight = localPath.horzWeight = 1;
    remoteCaption.SetText("Remote Directory");
    localCaption.SetText("Local Directory");
    remoteCaption.format = localCaption.format = DT_LEFT | DT_SINGLELINE;

    for (int i = 0; i < kButtonRows; i++) {
        const ButtonLabels& b = kButtonTable[i];
        if (b.id) buttons[i].reset(new ButtonArea(b.id, b.localLabel, b.localTip));
    }
    // The Text/Binary pair, one above the other.
    modeGroup.SetSize(1, 2);
    modeGroup.rowSpacing = 0;
    modeGroup.SetCell(0, 0, &textRadio);
    modeGroup.SetCell(0, 1, &binaryRadio);
    // The button column: the commands, the mode pair, room, then Exit.
    buttonColumn.SetSize(1, kButtonRows + 1);
    buttonColumn.rowSpacing = 2;
    for (int i = 0; i < kButtonRows; i++) {
        if (buttons[i]) buttonColumn.SetCell(0, i == kButtonRows - 1 ? kButtonRows : i, buttons[i].get());
        else {
            buttonColumn.SetCell(0, i, &modeGroup);
            buttonColumn.SetCell(0, i + 1, &buttonStretch);
        }
    }

    if (mode == MODE_NORMAL) BuildNormalLayout();
}

FTPWindow::~FTPWindow() {
    // The areas that are members go before the table lets go of them.
    RemoveAll();
    for (HFONT f : scaledFonts) DeleteObject(f);
}

void FTPWindow::ApplyDpiSizes() {
    remotePath.height = localPath.height = DpiScaled(18);
    textRadio.width = binaryRadio.width = DpiScaled(40);
    textRadio.height = binaryRadio.height = RadioHeight();
}

// Null is an ordinary answer here: rows without a button are skipped and an unknown id matches
// nothing.
ButtonArea* FTPWindow::Button(int id) {
    for (auto& b : buttons)
        if (b && b->CommandId() == id) return b.get();
    return nullptr;
}

int FTPWindow::BackgroundColor(Area* child) {
    // The value -1 from the table means it has no colour for the child, which then gets the button
    // face colour.
    int c = TableGroup::BackgroundColor(child);
    return c == -1 ? int(GetSysColor(COLOR_BTNFACE)) : c;
}

// Layouts

void FTPWindow::BuildNormalLayout() {
    // Runs again whenever the panel count changes, so the old cells are emptied before the table
    // is resized to 3 or 2 columns.
    RemoveAll();
    int columns = LayoutColumns(LayoutFor(mode, singlePanel));
    SetSize(columns, 5);
    horzMargin = vertMargin = 0;
    columnSpacing = 4;
    rowSpacing = 2;
    SetCell(0, 0, &topSpace, columns, 1);
    SetCell(0, 1, &remoteCaption);
    SetCell(0, 2, &remotePath);
    SetCell(0, 3, &link.RemotePanel());
    SetCell(1, 3, &buttonColumn);
    // Column 2 exists only in the three-column layout, so these cells are set under the same
    // condition that gave the table its width.
    if (!singlePanel) {
        SetCell(2, 1, &localCaption);
        SetCell(2, 2, &localPath);
        SetCell(2, 3, &link.LocalPanel());
    }
    SetCell(0, 4, &link.Status(), columns, 1);
    // The local side keeps its rows and text while it is hidden.
    localPath.Show(!singlePanel);
    link.LocalPanel().Show(!singlePanel);
    localCaption.Show(!singlePanel);
}

// Hides or shows the child controls themselves. Taking a control out of the table does not destroy
// it, so without this it could stay visible over the reduced form.
void FTPWindow::ShowNormalParts(bool visible) {
    remotePath.Show(visible);
    localPath.Show(visible);
    link.RemotePanel().Show(visible);
    link.LocalPanel().Show(visible);
    textRadio.Show(visible);
    binaryRadio.Show(visible);
}

void FTPWindow::BuildReducedLayout(const char* transfer, const char* items) {
    RemoveAll();
    transferCaption.SetText(transfer);
    itemsCaption.SetText(items);
    // The items row is optional and shifts what follows: with it the stretch and status line sit
    // in rows 3 and 4 of five, without it in rows 2 and 3 of four.
    bool withItems = *items != 0;
    SetSize(1, withItems ? 5 : 4);
    horzMargin = vertMargin = 0;
    rowSpacing = 4;
    SetCell(0, 0, &reducedSpace);
    SetCell(0, 1, &transferCaption);
    if (withItems) SetCell(0, 2, &itemsCaption);
    // The room between the captions and the status line grows with the
    // window: a placement saved by a taller form of the same site still fits.
    SetCell(0, withItems ? 3 : 2, &reducedStretch);
    SetCell(0, withItems ? 4 : 3, &link.Status());
    // A window that changes form later makes its captions now.
    if (hwnd) {
        for (CaptionControl* c : {&transferCaption, &itemsCaption}) {
            if (!c->Handle()) c->Create(hwnd);
            c->Show(c == &transferCaption || withItems);
        }
    }
}

void FTPWindow::SetActiveSide(int side) {
    activeSide = side;
    for (auto& b : buttons) {
        if (!b) continue;
        const char *label, *tip;
        if (ButtonText(b->CommandId(), side, singlePanel, &label, &tip)) b->SetContents(b->CommandId(), label, tip);
    }
    if (hwnd) {
        const Rect& r = buttonColumn.Bounds();
        RECT rc{r.left, r.top, r.right, r.bottom};
        InvalidateRect(hwnd, &rc, TRUE);
        PostMessageW(hwnd, WM_FTP_UPDATE, 0, 0);
    }
}

void FTPWindow::SetSinglePanel(bool on) {
    singlePanel = on;
    SetActiveSide(SIDE_REMOTE);
    BuildNormalLayout();
    // Long names show whole in the wider panel.
    link.RemotePanel().SetNameFillsPanel(on);
    RequestLayout(LayoutPlace);
    if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

// The single-file download: the window turns into its reduced form.
void FTPWindow::EnterDownloadForm(const char* source, const char* target) {
    mode = MODE_DOWNLOAD;
    name = FtpPlacementName(site.name, mode);
    ShowNormalParts(false);
    ReducedCaptions c = DownloadCaptions(source, target);
    BuildReducedLayout(c.transfer, c.items);
    if (hwnd) {
        HMENU menu = GetMenu(hwnd);
        SetMenu(hwnd, nullptr);
        if (menu) DestroyMenu(menu);
        SetTitle("%.1000s", FtpWindowTitle(site.name).Text());
        RequestLayout(LayoutWindowForce);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// Creation and destruction

bool FTPWindow::CreateFtpWindow(int show) {
    HMENU menu = ModeHasMenu(mode) ? LoadMenuW(ModuleInstance, L"Ftp_Main_Menu") : nullptr;
    bool placed = keepPlacement && !GetOption("Windows", name, "").IsEmpty();
    if (!ApplicationWindow::Create(ClassName(), "Zavirev", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, menu,
                                   nullptr)) {
        if (menu) DestroyMenu(menu);
        return false;
    }
    SetAutoDelete(1);
    SetTitle("%.1000s", FtpWindowTitle(site.name).Text());
    // The panels take whatever room they get: without a saved placement a
    // normal window opens at a size that shows them.
    // (At the screen's scale, and never larger than the screen.)
    if (!placed && mode == MODE_NORMAL)
        SetWindowPos(hwnd, nullptr, 0, 0, std::min(DpiScaled(760), ScreenWidth), std::min(DpiScaled(480), ScreenHeight),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(hwnd, show);
    UpdateWindow(hwnd);
    return true;
}

namespace {

// The local path box completes folder names as they are typed: the shell's
// autocomplete object, fed by our own list of the typed folder's subfolders
// (it names the folder to list through IACList::Expand). The object lives
// as long as the box, in the window thread's COM apartment, which is
// entered once and kept.
std::string Utf8Of(const wchar_t* text) { return Utf8(text); }

std::wstring WideOf(const std::string& text) { return Utf16(text); }

class FolderList : public IEnumString, public IACList {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IEnumString)) *out = static_cast<IEnumString*>(this);
        else if (IsEqualIID(iid, IID_IACList)) *out = static_cast<IACList*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs)); }
    STDMETHODIMP_(ULONG) Release() override {
        LONG n = InterlockedDecrement(&refs);
        if (!n) delete this;
        return ULONG(n);
    }
    STDMETHODIMP Next(ULONG count, LPOLESTR* out, ULONG* fetched) override {
        ULONG given = 0;
        for (; given < count && next < items.size(); given++, next++) {
            const std::wstring& item = items[next];
            size_t bytes = (item.size() + 1) * sizeof(wchar_t);
            out[given] = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
            if (!out[given]) break;
            memcpy(out[given], item.c_str(), bytes);
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) override {
        next += count;
        return next <= items.size() ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        next = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumString** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Expand(PCWSTR root) override {
        // The folder the user has typed, up to its last separator.
        std::string folder = Utf8Of(root ? root : L"");
        if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
        items.clear();
        for (const std::string& path : FolderCompletions(folder)) items.push_back(WideOf(path));
        next = 0;
        return S_OK;
    }

private:
    virtual ~FolderList() = default;
    LONG refs = 1;
    std::vector<std::wstring> items;
    size_t next = 0;
};

void CompleteFolderNames(HWND box) {
    if (!box) return;
    static thread_local bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (!com) return;
    IAutoComplete2* complete = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AutoComplete, nullptr, CLSCTX_INPROC_SERVER, IID_IAutoComplete2,
                                reinterpret_cast<void**>(&complete))) ||
        !complete)
        return;
    FolderList* list = new FolderList;
    if (SUCCEEDED(complete->Init(box, static_cast<IEnumString*>(list), nullptr, nullptr)))
        complete->SetOptions(ACO_AUTOSUGGEST | ACO_AUTOAPPEND);
    list->Release();
    complete->Release();
}

}  // namespace

void FTPWindow::DpiChanged(int fromDpi, int toDpi) {
    SetWindowIcons(hwnd, "FTP", toDpi);
    ApplyDpiSizes();
    // The panels draw in the list view's own font: each gets it at the new
    // scale, and the columns their widths there. (The status line has the
    // default font, which the program remade already.)
    std::vector<HFONT> fonts;
    for (int side : {SIDE_REMOTE, SIDE_LOCAL}) {
        HWND list = Panel(side).Handle();
        if (!list) continue;
        Panel(side).LoadSmallImages("FTP", toDpi);
        if (HFONT f = ScaleControlFont(list, fromDpi, toDpi)) fonts.push_back(f);
        HWND header = (HWND)SendMessageW(list, LVM_GETHEADER, 0, 0);
        int columns = header ? (int)SendMessageW(header, HDM_GETITEMCOUNT, 0, 0) : 0;
        for (int c = 0; c < columns; c++) {
            int width = (int)SendMessageW(list, LVM_GETCOLUMNWIDTH, c, 0);
            SendMessageW(list, LVM_SETCOLUMNWIDTH, c, MAKELPARAM(MulDiv(width, toDpi, fromDpi), 0));
        }
    }
    // The fonts of the old scale go once their controls have the new ones.
    for (HFONT f : scaledFonts) DeleteObject(f);
    scaledFonts = fonts;
}

void FTPWindow::OnCreate() {
    link.Attach(hwnd);
    if (mode == MODE_NORMAL) drag.Attach(hwnd);  // the reduced forms show no panels
    link.remotePathBox = remotePath.Handle();
    link.localPathBox = localPath.Handle();
    for (HWND h : {remotePath.Handle(), localPath.Handle(), textRadio.Handle(), binaryRadio.Handle()})
        if (h) SendMessageW(h, WM_SETFONT, WPARAM(DefaultFont.Handle()), FALSE);
    CompleteFolderNames(localPath.Handle());
    SetWindowTextUtf8(textRadio.Handle(), "Text");
    SetWindowTextUtf8(binaryRadio.Handle(), "Binary");
    SetTransferMode(Core().TextMode());
    wchar_t temp[MAX_PATH + 1] = L"";
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    Core().SetTempDirectory(n > 0 && n < MAX_PATH + 1 ? Utf8(temp, n).c_str() : "");
    Core().StartRemoteJob(JOB_CONNECT);
    if (mode == MODE_NORMAL) {
        // Copies of Open and View are looked at now and then: one the user
        // changed is offered back as soon as the change is seen.
        SetTimer(hwnd, kCopyWatchTimer, 2000, nullptr);
        Core().StartLocalJob(JOB_CONNECT);
        SetActiveSide(SIDE_LOCAL);
    }
    TellSitesWindow(1);
}

void FTPWindow::TellSitesWindow(WPARAM wParam) {
    HWND sites = ftpWindowLinks.sitesWindow ? ftpWindowLinks.sitesWindow() : nullptr;
    if (sites) SendMessageW(sites, WM_SITE_COUNT, wParam, LPARAM(site.name.Text()));
}

void FTPWindow::ShowSite(WPARAM wParam) {
    // Bit 0 must be set for an answer. The reply carries the same value with 0x8000 added, so 1 is
    // answered with 0x8001. Only the exact value 1 also brings the window up; 3 would get the
    // reply alone.
    if (!(wParam & 1) || closing) return;
    TellSitesWindow(wParam | 0x8000);
    if (wParam == 1) {
        if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
        else BringWindowToTop(hwnd);
    }
}

LRESULT FTPWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Drag and drop: rows between panels and windows, files from the shell.
    LRESULT dragResult;
    if (drag.HandleMessage(message, wParam, lParam, &dragResult)) return dragResult;

    LRESULT result = 0;
    switch (message) {
    case WM_CREATE: {
        LRESULT r = ApplicationWindow::HandleMessage(message, wParam, lParam);
        SetWindowIcons(hwnd, "FTP");
        OnCreate();
        return r;
    }
    case WM_CLOSE:
        // A copy of Open or View that the user changed is offered back
        // first; the window closes once that upload has ended.
        if (!link.Closing() && Core().OfferChangedCopies(true)) {
            closeAfterUpload = true;
            return 0;
        }
        if (link.RequestClose()) DestroyWindow(hwnd);
        return 0;
    case WM_TIMER:
        if (wParam == kCopyWatchTimer) {
            Core().OfferChangedCopies(false);
            return 0;
        }
        break;
    case WM_DESTROY: {
        closing = true;
        // However the window goes, a job still running is aborted now.
        link.HandleMessage(message, wParam, lParam, &result);
        TellSitesWindow(1);
        LRESULT r = ApplicationWindow::HandleMessage(message, wParam, lParam);
        // Controls outside the table (a hidden local side) go with the window.
        for (WinControlArea* a : {static_cast<WinControlArea*>(&remotePath), static_cast<WinControlArea*>(&localPath),
                                  static_cast<WinControlArea*>(&textRadio), static_cast<WinControlArea*>(&binaryRadio),
                                  static_cast<WinControlArea*>(&link.RemotePanel()),
                                  static_cast<WinControlArea*>(&link.LocalPanel())})
            a->Destroy();
        return r;
    }
    case WM_SIZE: {
        LRESULT r = ApplicationWindow::HandleMessage(message, wParam, lParam);
        int width = LOWORD(lParam);
        if (wParam != SIZE_MINIMIZED && width != shownWidth) {
            shownWidth = width;
            for (int side : {SIDE_REMOTE, SIDE_LOCAL})
                if (HWND list = Panel(side).ListHandle()) InvalidateRect(list, nullptr, TRUE);
        }
        return r;
    }
    case WM_SETFOCUS:
        if (mode == MODE_NORMAL && Panel(activeSide).ListHandle()) {
            SetFocus(Panel(activeSide).ListHandle());
            return 0;
        }
        break;
    case WM_FTP_UPDATE:
        updatePosted = false;
        link.HandleMessage(message, wParam, lParam, &result);
        UpdateCommands();
        return 0;
    case WM_FTP_UNZIP:
        link.Status().SetUnzipProgress(int(wParam), lParam ? reinterpret_cast<const char*>(lParam) : "");
        return 0;
    case WM_INITMENUPOPUP:
        UpdateMenu(HMENU(wParam));
        break;
    case WM_CTLCOLORSTATIC:
        if (HWND(lParam) == textRadio.Handle() || HWND(lParam) == binaryRadio.Handle() ||
            HWND(lParam) == transferCaption.Handle() || HWND(lParam) == itemsCaption.Handle()) {
            HDC dc = HDC(wParam);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == link.Status().StatusHandle()) {
            ShowStatusMenu(lParam);
            return 0;
        }
        break;
    case WM_NOTIFY:
        if (link.HandleMessage(message, wParam, lParam, &result)) return result;
        OnNotify(reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    case WM_COMMAND:
        if (LOWORD(wParam) == CMD_JOBS_ENDED && closeAfterUpload && !Core().Busy()) {
            closeAfterUpload = false;
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        if (link.HandleMessage(message, wParam, lParam, &result)) return result;
        Command(LOWORD(wParam));
        return 0;
    default:
        if (message == ShowSiteMessage() && message != 0) {
            ShowSite(wParam);
            return 0;
        }
        if (link.HandleMessage(message, wParam, lParam, &result)) return result;
        break;
    }
    return ApplicationWindow::HandleMessage(message, wParam, lParam);
}

// Opening windows

HWND OpenFtpWindow(const Site& site) {
    FTPWindow* w = new FTPWindow(site, MODE_NORMAL);
    // On failure the object is still ours to delete; on success it deletes itself with its window.
    if (!w->CreateFtpWindow()) {
        delete w;
        return nullptr;
    }
    return w->Handle();
}

HWND OpenBackgroundWindow(const Site& site, const EntryArray& rows, const char* remoteDirectory,
                          const char* localDirectory, int side) {
    int mode = side == SIDE_LOCAL ? MODE_BG_UPLOAD : MODE_BG_DOWNLOAD;
    FTPWindow* w = new FTPWindow(site, mode);
    FtpCore& core = w->Core();
    // Directories and rows must be in the core before CreateFtpWindow, because WM_CREATE already
    // starts the connect job.
    core.SetRemoteDirectory(remoteDirectory);
    core.SetLocalDirectory(localDirectory);
    core.SetBackgroundRows(rows);
    ReducedCaptions c = BackgroundCaptions(mode, core.ServerName(), remoteDirectory, localDirectory, rows);
    // Built before the window exists, so the captions are in the table when the window creates its
    // controls.
    w->BuildReducedLayout(c.transfer, c.items);
    // SW_SHOWNOACTIVATE leaves the focus in the window the user is working in.
    if (!w->CreateFtpWindow(SW_SHOWNOACTIVATE)) {
        delete w;
        return nullptr;
    }
    return w->Handle();
}

FTPWindow* FtpWindowFromHandle(HWND window) {
    if (!window) return nullptr;
    // The cast yields null when the handle belongs to another kind of window object, so callers
    // must check the result.
    return dynamic_cast<FTPWindow*>(WindowObject::FromWindow(window));
}
