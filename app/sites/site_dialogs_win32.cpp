#include "app/sites/site_dialogs_win32.h"
#include "lib/win/wide_text.h"
#include <commdlg.h>
#include "app/site/site_names.h"
#include "app/sites/site_sessions_win32.h"
#include "app/sites/site_shortcut_win32.h"
#include "app/site/url_shortcut_win32.h"
#include "app/terminal/terminal_colors.h"
#include "lib/win/help_pages.h"
#include "lib/win/help_win32.h"
#include "lib/settings/settings.h"
#include <string.h>
#include <string>

namespace {

// Only the low four bits count, so reads stay in entries 0 to 15.
COLORREF PaletteColour(int index) {
    const TerminalRGB& c = TerminalPalette[index & 15];
    return RGB(c.red, c.green, c.blue);
}

int AskYesNo(void* context, const char* question) {
    return MessageBoxUtf8(static_cast<HWND>(context), question, "Zavirev", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The emulation list in the order of the emulations' values.
void FillEmulationList(HWND list, int selected) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    SendMessageW(list, CB_ADDSTRING, 0, LPARAM(L"ANSI"));
    SendMessageW(list, CB_ADDSTRING, 0, LPARAM(L"VT100"));
    SendMessageW(list, CB_ADDSTRING, 0, LPARAM(L"xterm"));
    SendMessageW(list, CB_SETCURSEL, selected >= 0 && selected <= 2 ? selected : 0, 0);
}

void FillProtocolList(HWND list, const char* const (&choices)[2], int selected) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const char* c : choices) SendTextMessage(list, CB_ADDSTRING, 0, c);
    SendMessageW(list, CB_SETCURSEL, selected == 1 ? 1 : 0, 0);
}

std::wstring WideOf(const char* utf8) { return Utf16(utf8); }

SString Utf8Of(const wchar_t* wide) {
    std::string bytes = Utf8(wide);
    return SString(bytes.c_str(), int(bytes.size()));
}

// "Browse..." of a key file field: an OpenSSH private key file, starting in
// the folder of the file named, else the profile's .ssh folder where the
// system's OpenSSH client keeps its keys.
void BrowseKeyFile(HWND dialog, int field, const SString& current) {
    wchar_t path[32768] = L"";
    std::wstring folder;
    if (!current.IsEmpty()) {
        std::wstring now = WideOf(current);
        size_t slash = now.find_last_of(L"\\/");
        if (slash != std::wstring::npos) folder = now.substr(0, slash);
    }
    if (folder.empty()) {
        wchar_t profile[32768];
        DWORD n = GetEnvironmentVariableW(L"USERPROFILE", profile, 32768);
        if (n > 0 && n < 32768) folder = std::wstring(profile) + L"\\.ssh";
    }
    OPENFILENAMEW ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialog;
    ofn.lpstrFilter = L"OpenSSH private keys (id_*)\0id_*;*.pem;*.key\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = DWORD(sizeof path / sizeof path[0]);
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrTitle = L"Private key file";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (GetOpenFileNameW(&ofn)) SetDlgItemTextW(dialog, field, path);
}

// A field's text exactly as typed, however long. Passwords and directories
// are read so: their spaces are part of them, where the dialog reader would
// squeeze them ("  pa  ss " is not "pa ss").
SString TextAsTyped(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    return item ? WindowTextUtf8(item) : SString();
}

int Selection(HWND list) {
    LRESULT i = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return i == CB_ERR ? 0 : int(i);
}

}  // namespace

void CharsetList::Fill(HWND list, bool ftp, const char* stored) {
    forFtp = ftp;
    choices = CharsetChoices(forFtp, stored);
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (const CharsetChoice& c : choices) SendTextMessage(list, CB_ADDSTRING, 0, c.text);
    SendMessageW(list, CB_SETCURSEL, ChoiceOfCharset(forFtp, stored), 0);
}

SString CharsetList::Read(HWND list) const {
    int i = Selection(list);
    return i < int(choices.size()) ? choices[size_t(i)].value : SString();
}

namespace {

// Shows what a verdict refused: its box, then the focus on the field (a
// beep for an empty required field).
void ShowRefusal(Dialog& dialog, const DialogVerdict& v) {
    if (v.message) dialog.Message(MB_OK | (v.warning ? MB_ICONWARNING : MB_ICONINFORMATION), "%s", v.message);
    else MessageBeep(MB_OK);
    if (HWND field = dialog.Item(v.focus)) {
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
    }
}

}  // namespace

void FillColourList(HWND list, int selected) {
    SendMessageW(list, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 256; i++) SendMessageW(list, CB_ADDSTRING, 0, LPARAM(i));
    SendMessageW(list, CB_SETCURSEL, selected & 255, 0);
}

bool DrawColourItem(const DRAWITEMSTRUCT* item) {
    if (!item || item->CtlType != ODT_COMBOBOX || item->itemID == UINT(-1)) return false;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    int attribute = int(item->itemID) & 255;
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    COLORREF oldBack = SetBkColor(dc, PaletteColour(attribute >> 4));
    COLORREF oldText = SetTextColor(dc, PaletteColour(attribute & 15));
    RECT sample{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
    ExtTextOutUtf8(dc, r.left + 4, r.top + 2, ETO_OPAQUE | ETO_CLIPPED, &sample, "Text", 4);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
    return true;
}

// SiteDlg

SiteDlg::SiteDlg(const char* editedName, const Site& site)
    : DialogObject("Connect_Dlg"), rules(editedName, site), openedName(site.name) {}

void SiteDlg::Show(const SiteForm& f) {
    // Writing the fields is no typing of the user's: the mirroring stays as
    // the rules set it.
    int mirror = rules.mirrorFtpHost;
    rules.mirrorFtpHost = 0;
    rules.updatingFtpHost = 1;
    SetDlgItemTextUtf8(hwnd, IDC_SITE_NAME, f.name);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_HOST, f.host);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_FTP_HOST, f.ftpHost);
    rules.updatingFtpHost = 0;
    rules.mirrorFtpHost = mirror;
    SetDlgItemTextUtf8(hwnd, IDC_SITE_LOGIN, f.login);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_PASSWORD, f.password);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_PORT, f.port);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_WIDTH, f.width);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_HEIGHT, f.height);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_LOCAL_DIR, f.localDir);
    SetDlgItemTextUtf8(hwnd, IDC_SITE_REMOTE_DIR, f.remoteDir);
    CheckDlgButton(hwnd, IDC_SITE_TELNET, f.telnet ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_SITE_FTP, f.ftp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_SITE_LOCAL_ECHO, f.localEcho ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_SITE_MAP_CR, f.mapCrToNl ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_SITE_MAP_BS, f.mapBsToDel ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextW(hwnd, IDC_SITE_KEY_FILE, WideOf(f.keyFile).c_str());
    SetDlgItemTextUtf8(hwnd, IDC_SITE_KEEPALIVE, f.keepalive);
    SendDlgItemMessageW(hwnd, IDC_SITE_PROTOCOL, CB_SETCURSEL, f.protocol == SiteSsh ? 1 : 0, 0);
    SendDlgItemMessageW(hwnd, IDC_SITE_FTP_PROTOCOL, CB_SETCURSEL, f.ftpProtocol == SiteSftp ? 1 : 0, 0);
    shownProtocol = f.protocol;
    charsets.Fill(Item(IDC_SITE_CHARSET), false, f.charset);
    ftpCharsets.Fill(Item(IDC_SITE_FTP_CHARSET), true, f.ftpCharset);
    SendDlgItemMessageW(hwnd, IDC_SITE_EMULATION, CB_SETCURSEL, f.emulation >= 0 && f.emulation <= 2 ? f.emulation : 0,
                        0);
    SendDlgItemMessageW(hwnd, IDC_SITE_ENCRYPTION, CB_SETCURSEL, ChoiceOfEncryption(f.encryption), 0);
    SendDlgItemMessageW(hwnd, IDC_SITE_NORMAL, CB_SETCURSEL, f.normalColor & 255, 0);
    SendDlgItemMessageW(hwnd, IDC_SITE_REVERSE, CB_SETCURSEL, f.reverseColor & 255, 0);
    SendMessageW(hwnd, WM_SELECT_PAGE, rules.FirstPage(), 0);
    ApplyCheck(IDC_SITE_TELNET);
    ApplyCheck(IDC_SITE_FTP);
}

SiteForm SiteDlg::Read() {
    SiteForm f;
    f.name = GetItemText(IDC_SITE_NAME);
    f.host = GetItemText(IDC_SITE_HOST);
    f.login = GetItemText(IDC_SITE_LOGIN);
    f.password = TextAsTyped(hwnd, IDC_SITE_PASSWORD);
    f.port = GetItemText(IDC_SITE_PORT);
    f.width = GetItemText(IDC_SITE_WIDTH);
    f.height = GetItemText(IDC_SITE_HEIGHT);
    f.ftpHost = GetItemText(IDC_SITE_FTP_HOST);
    f.localDir = TextAsTyped(hwnd, IDC_SITE_LOCAL_DIR);
    f.remoteDir = TextAsTyped(hwnd, IDC_SITE_REMOTE_DIR);
    f.telnet = IsDlgButtonChecked(hwnd, IDC_SITE_TELNET) == BST_CHECKED;
    f.ftp = IsDlgButtonChecked(hwnd, IDC_SITE_FTP) == BST_CHECKED;
    f.localEcho = IsDlgButtonChecked(hwnd, IDC_SITE_LOCAL_ECHO) == BST_CHECKED;
    f.mapCrToNl = IsDlgButtonChecked(hwnd, IDC_SITE_MAP_CR) == BST_CHECKED;
    f.mapBsToDel = IsDlgButtonChecked(hwnd, IDC_SITE_MAP_BS) == BST_CHECKED;
    f.emulation = Selection(Item(IDC_SITE_EMULATION));
    f.encryption = EncryptionOfChoice(Selection(Item(IDC_SITE_ENCRYPTION)));
    f.normalColor = Selection(Item(IDC_SITE_NORMAL));
    f.reverseColor = Selection(Item(IDC_SITE_REVERSE));
    f.protocol = Selection(Item(IDC_SITE_PROTOCOL)) == 1 ? SiteSsh : SiteTelnet;
    f.ftpProtocol = Selection(Item(IDC_SITE_FTP_PROTOCOL)) == 1 ? SiteSftp : SiteFtp;
    f.keyFile = TextAsTyped(hwnd, IDC_SITE_KEY_FILE);
    f.keepalive = GetItemText(IDC_SITE_KEEPALIVE);
    f.charset = charsets.Read(Item(IDC_SITE_CHARSET));
    f.ftpCharset = ftpCharsets.Read(Item(IDC_SITE_FTP_CHARSET));
    return f;
}

void SiteDlg::ApplyCheck(int checkBox) {
    HWND box = Item(checkBox);
    if (!box) return;
    BOOL on = IsDlgButtonChecked(hwnd, checkBox) == BST_CHECKED;
    // The controls after the box in the dialog's order, up to the next page
    // marker or the frame.
    for (HWND c = GetWindow(box, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (short(GetDlgCtrlID(c)) >= PageButtonFirst) break;
        EnableWindow(c, on);
    }
    ApplyProtocols();
}

void SiteDlg::ApplyProtocols() {
    // The key file and keepalive are SSH's, the encryption choice FTP's.
    BOOL terminal = IsDlgButtonChecked(hwnd, IDC_SITE_TELNET) == BST_CHECKED;
    BOOL ssh = terminal && Selection(Item(IDC_SITE_PROTOCOL)) == 1;
    for (int id : {IDC_SITE_KEY_FILE, IDC_SITE_KEY_BROWSE, IDC_SITE_KEEPALIVE})
        if (HWND c = Item(id)) EnableWindow(c, ssh);
    BOOL ftp = IsDlgButtonChecked(hwnd, IDC_SITE_FTP) == BST_CHECKED;
    if (HWND c = Item(IDC_SITE_ENCRYPTION)) EnableWindow(c, ftp && Selection(Item(IDC_SITE_FTP_PROTOCOL)) == 0);
}

void SiteDlg::AddToDesktop() {
    // The name the site had when the dialog opened, in the form of the page
    // shown.
    if (const char* refusal = rules.DesktopShortcutRefusal()) {
        Message(MB_OK | MB_ICONINFORMATION, "%s", refusal);
        return;
    }
    int forFtp = Page() == 1;
    SiteShortcutResult r = CreateSiteShortcut(openedName, forFtp);
    if (r == SiteShortcutUnsafeName) Message(MB_OK | MB_ICONWARNING, "%s", UnsafeSiteNameMessage);
    else if (r == SiteShortcutFailed) Message(MB_OK | MB_ICONWARNING, "The shortcut could not be put on the desktop.");
}

void SiteDlg::Ok() {
    // The handle goes along as context for AskYesNo, which may open its box before this call
    // returns.
    DialogVerdict v = rules.Ok(Read(), AskYesNo, hwnd);
    if (v.kind == DialogVerdict::Close) {
        End(IDOK);
    } else if (v.kind == DialogVerdict::Refill) {
        // The rules changed their site and not the form, so a new form is filled from it. The
        // dialog stays open until another OK.
        SiteForm f;
        rules.Fill(f);
        Show(f);
    } else {
        ShowRefusal(*this, v);
    }
}

LRESULT SiteDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: {
        SetTitle("%s", rules.Caption());
        // A site's name is a registry key of at most 255 characters and part
        // of a shortcut's path.
        LimitItems(SiteNameLimit, IDC_SITE_NAME, 0);
        FillColourList(Item(IDC_SITE_NORMAL), rules.site.normalColor);
        FillColourList(Item(IDC_SITE_REVERSE), rules.site.reverseColor);
        FillEmulationList(Item(IDC_SITE_EMULATION), rules.site.emulation);
        FillProtocolList(Item(IDC_SITE_PROTOCOL), kTerminalProtocolChoices, rules.site.protocol);
        FillProtocolList(Item(IDC_SITE_FTP_PROTOCOL), kFtpProtocolChoices, rules.site.ftpProtocol);
        LimitItems(OptionTextMax, IDC_SITE_KEY_FILE, 0);
        for (const char* choice : kEncryptionChoices)
            SendTextMessage(Item(IDC_SITE_ENCRYPTION), CB_ADDSTRING, 0, choice);
        SiteForm f;
        rules.Fill(f);
        Show(f);
        return 1;
    }
    case WM_MEASUREITEM: {
        MEASUREITEMSTRUCT* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (m && m->CtlType == ODT_COMBOBOX) {
            m->itemHeight = 16;
            return 1;
        }
        return 0;
    }
    case WM_DRAWITEM:
        return DrawColourItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)) ? 1 : 0;
    case WM_COMMAND: {
        int id = LOWORD(wParam), code = HIWORD(wParam);
        switch (id) {
        case IDOK:
            Ok();
            return 1;
        case IDCANCEL:
            End(IDCANCEL);
            return 1;
        case IDC_DIALOG_HELP:
            ShowHelp(hwnd, HelpSiteDialog);
            return 1;
        case IDC_SITE_TELNET:
        case IDC_SITE_FTP:
            if (code == BN_CLICKED) ApplyCheck(id);
            return 1;
        case IDC_SITE_ANONYMOUS:
            SetDlgItemTextUtf8(hwnd, IDC_SITE_LOGIN, "anonymous");
            SetDlgItemTextUtf8(hwnd, IDC_SITE_PASSWORD, "");
            return 1;
        case IDC_SITE_DESKTOP:
            AddToDesktop();
            return 1;
        case IDC_SITE_HOST:
            if (code == EN_CHANGE && rules.HostChanged()) {
                char text[1024];
                GetDlgItemTextUtf8(hwnd, IDC_SITE_HOST, text, sizeof text);
                rules.updatingFtpHost = 1;
                SetDlgItemTextUtf8(hwnd, IDC_SITE_FTP_HOST, text);
                rules.updatingFtpHost = 0;
            }
            return 1;
        case IDC_SITE_FTP_HOST:
            if (code == EN_CHANGE) rules.FtpHostChanged();
            return 1;
        case IDC_SITE_PROTOCOL:
            if (code == CBN_SELCHANGE) {
                SiteForm f;
                f.port = GetItemText(IDC_SITE_PORT);
                f.protocol = Selection(Item(IDC_SITE_PROTOCOL)) == 1 ? SiteSsh : SiteTelnet;
                TerminalProtocolChosen(f, shownProtocol);
                shownProtocol = f.protocol;
                SetDlgItemTextUtf8(hwnd, IDC_SITE_PORT, f.port);
                ApplyProtocols();
            }
            return 1;
        case IDC_SITE_FTP_PROTOCOL:
            if (code == CBN_SELCHANGE) ApplyProtocols();
            return 1;
        case IDC_SITE_KEY_BROWSE:
            BrowseKeyFile(hwnd, IDC_SITE_KEY_FILE, TextAsTyped(hwnd, IDC_SITE_KEY_FILE));
            return 1;
        case IDC_SITE_EMULATION:
            if (code == CBN_SELCHANGE) {
                SiteForm f;
                f.emulation = Selection(Item(IDC_SITE_EMULATION));
                SiteDlgRules::EmulationChosen(f);
                SetDlgItemTextUtf8(hwnd, IDC_SITE_WIDTH, f.width);
                SetDlgItemTextUtf8(hwnd, IDC_SITE_HEIGHT, f.height);
            }
            return 1;
        }
        return 0;
    }
    }
    return 0;
}

// NewConnDlg

NewConnDlg::NewConnDlg() : DialogObject("NewConnect_Dlg") { site.Init(); }

void NewConnDlg::Ok() {
    NewConnForm f;
    f.url = GetItemText(IDC_NEW_URL);
    f.telnetHost = GetItemText(IDC_NEW_TELNET_HOST);
    f.port = GetItemText(IDC_NEW_PORT);
    f.telnetLogin = GetItemText(IDC_NEW_TELNET_LOGIN);
    f.telnetPassword = TextAsTyped(hwnd, IDC_NEW_TELNET_PASSWORD);
    f.emulation = Selection(Item(IDC_NEW_EMULATION));
    f.protocol = Selection(Item(IDC_NEW_PROTOCOL)) == 1 ? SiteSsh : SiteTelnet;
    f.charset = charsets.Read(Item(IDC_NEW_CHARSET));
    f.keyFile = TextAsTyped(hwnd, IDC_NEW_KEY_FILE);
    f.ftpHost = GetItemText(IDC_NEW_FTP_HOST);
    f.ftpProtocol = Selection(Item(IDC_NEW_FTP_PROTOCOL)) == 1 ? SiteSftp : SiteFtp;
    f.ftpCharset = ftpCharsets.Read(Item(IDC_NEW_FTP_CHARSET));
    f.remoteDir = TextAsTyped(hwnd, IDC_NEW_REMOTE_DIR);
    f.ftpLogin = GetItemText(IDC_NEW_FTP_LOGIN);
    f.ftpPassword = TextAsTyped(hwnd, IDC_NEW_FTP_PASSWORD);
    int page = Page();
    DialogVerdict v = NewConnOk(page < 0 ? 0 : page, f, site);
    if (v.kind == DialogVerdict::Close) End(IDOK);
    else ShowRefusal(*this, v);
}

LRESULT NewConnDlg::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        FillEmulationList(Item(IDC_NEW_EMULATION), site.emulation);
        FillProtocolList(Item(IDC_NEW_PROTOCOL), kTerminalProtocolChoices, site.protocol);
        FillProtocolList(Item(IDC_NEW_FTP_PROTOCOL), kFtpProtocolChoices, site.ftpProtocol);
        charsets.Fill(Item(IDC_NEW_CHARSET), false, site.charset);
        ftpCharsets.Fill(Item(IDC_NEW_FTP_CHARSET), true, site.ftpCharset);
        LimitItems(OptionTextMax, IDC_NEW_KEY_FILE, 0);
        shownProtocol = site.protocol;
        SetDlgItemTextUtf8(hwnd, IDC_NEW_PORT, PortText(DefaultTerminalPort(site.protocol), site.protocol));
        EnableKeyFile();
        DragAcceptFiles(hwnd, Page() <= 0);
        return 1;
    case WM_SELECT_PAGE:
        // Shortcuts are taken on the URL page only; the page switch follows.
        DragAcceptFiles(hwnd, wParam == 0);
        return 0;
    case WM_DROPFILES: {
        HDROP drop = HDROP(wParam);
        SString url = ReadUrlShortcut(hwnd, drop, 0);
        DragFinish(drop);
        if (!url.IsEmpty()) SetDlgItemTextUtf8(hwnd, IDC_NEW_URL, url);
        return 1;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            Ok();
            return 1;
        case IDCANCEL:
            End(IDCANCEL);
            return 1;
        case IDC_DIALOG_HELP:
            ShowHelp(hwnd, HelpNewConnection);
            return 1;
        case IDC_NEW_PROTOCOL:
            if (HIWORD(wParam) == CBN_SELCHANGE) {
                SString port = GetItemText(IDC_NEW_PORT);
                int now = Selection(Item(IDC_NEW_PROTOCOL)) == 1 ? SiteSsh : SiteTelnet;
                TerminalProtocolChosen(port, shownProtocol, now);
                shownProtocol = now;
                SetDlgItemTextUtf8(hwnd, IDC_NEW_PORT, port);
                EnableKeyFile();
            }
            return 1;
        case IDC_NEW_KEY_BROWSE:
            BrowseKeyFile(hwnd, IDC_NEW_KEY_FILE, TextAsTyped(hwnd, IDC_NEW_KEY_FILE));
            return 1;
        case IDC_NEW_ANONYMOUS:
            SetDlgItemTextUtf8(hwnd, IDC_NEW_FTP_LOGIN, "anonymous");
            SetDlgItemTextUtf8(hwnd, IDC_NEW_FTP_PASSWORD, "");
            return 1;
        }
        return 0;
    }
    return 0;
}

void NewConnDlg::EnableKeyFile() {
    BOOL ssh = Selection(Item(IDC_NEW_PROTOCOL)) == 1;
    for (int id : {IDC_NEW_KEY_FILE, IDC_NEW_KEY_BROWSE})
        if (HWND c = Item(id)) EnableWindow(c, ssh);
}

// Null covers a cancelled dialog as well as an opener that is not set. Telnet is tested first, so
// at most one session is opened, and reuse matters only there. The site belongs to the dialog
// object and ends with this function.
HWND NewConnection(HWND owner, HWND reuse) {
    NewConnDlg dialog;
    if (dialog.DoModal(owner) != IDOK) return nullptr;
    if (dialog.site.telnet) return SiteSessions.telnet ? SiteSessions.telnet(dialog.site, reuse) : nullptr;
    if (dialog.site.ftp) return SiteSessions.ftp ? SiteSessions.ftp(dialog.site) : nullptr;
    return nullptr;
}
