/*
 * Shows the session's terminal settings in the preferences dialog and writes the accepted ones
 * back to both the terminal and the session's site. A colour is an attribute byte, and the two
 * lists hold all 256 in order, so an item's index is its attribute. Apply checks the size before
 * it changes anything; when it refuses, the dialog stays open. The button pressed then decides
 * whether the site is also saved and made the default.
 */
#include "app/telnet/telnet_options_win32.h"
#include "lib/win/wide_text.h"
#include "app/telnet/telnet_commands.h"
#include "app/telnet/telnet_window_win32.h"
#include "app/terminal/terminal_colors.h"
#include "lib/win/help_pages.h"
#include "lib/win/help_win32.h"

namespace {

COLORREF PaletteColour(int index) {
    // The mask keeps the index within 0 to 15.
    const TerminalRGB& c = TerminalPalette[index & 15];
    return RGB(c.red, c.green, c.blue);
}

}  // namespace

void TelnetOptions::Initialise() {
    Terminal& t = session->Session().terminal;
    CheckDlgButton(hwnd, IDC_OPT_LOCAL_ECHO, t.localEcho ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_OPT_MAP_CR, t.mapCRtoNL ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hwnd, IDC_OPT_MAP_BS, t.mapBStoDel ? BST_CHECKED : BST_UNCHECKED);
    SetItemText(IDC_OPT_WIDTH, "%d", t.width);
    SetItemText(IDC_OPT_HEIGHT, "%d", t.height);
    // The items are measured before the dialog knows this object: their
    // height (the word "Text" with two pixels around) is set here.
    HDC dc = GetDC(hwnd);
    // Text metrics describe the font selected in the DC, so the dialog's own font goes in first
    // and the old one comes back before the release.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // Item i of each list stands for attribute i.
    for (int id : {IDC_OPT_NORMAL, IDC_OPT_REVERSE}) {
        HWND box = Item(id);
        // Index -1 sets the height of the closed box's selection field, index 0 that of the list's
        // items.
        SendMessageW(box, CB_SETITEMHEIGHT, WPARAM(-1), tm.tmHeight + 4);
        SendMessageW(box, CB_SETITEMHEIGHT, 0, tm.tmHeight + 4);
        // The number itself is passed where a text pointer could stand, so the boxes must be
        // owner-drawn without CBS_HASSTRINGS; otherwise Windows would read i as an address. They
        // must not sort either, or index and attribute would part.
        for (int i = 0; i < 256; i++) SendMessageW(box, CB_ADDSTRING, 0, LPARAM(i));
    }
    SendMessageW(Item(IDC_OPT_NORMAL), CB_SETCURSEL, t.normalColour, 0);
    SendMessageW(Item(IDC_OPT_REVERSE), CB_SETCURSEL, t.reverseColour, 0);
}

void TelnetOptions::DrawItem(const DRAWITEMSTRUCT& d) {
    // Windows sends -1 when there is no item to draw, as in an empty box; only the focus can be
    // shown then.
    if (d.itemID == UINT(-1)) {
        if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &d.rcItem);
        return;
    }
    if (d.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        int attribute = int(d.itemID) & 0xFF;
        COLORREF oldText = SetTextColor(d.hDC, PaletteColour(AttributeForeground((unsigned char)attribute)));
        COLORREF oldBack = SetBkColor(d.hDC, PaletteColour(AttributeBackground((unsigned char)attribute)));
        ExtTextOutUtf8(d.hDC, d.rcItem.left + 2, d.rcItem.top + 2, ETO_OPAQUE, &d.rcItem, "Text", 4);
        SetTextColor(d.hDC, oldText);
        SetBkColor(d.hDC, oldBack);
        if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &d.rcItem);
    } else if (d.itemAction & ODA_FOCUS) {
        // DrawFocusRect works by XOR: a second call on the same rectangle removes the first. A
        // pure focus change therefore needs one call, whether the focus comes or goes.
        DrawFocusRect(d.hDC, &d.rcItem);
    }
}

bool TelnetOptions::Apply(int button) {
    if (RequireItems(IDC_OPT_WIDTH, IDC_OPT_HEIGHT, 0)) return false;
    SString widthText = GetItemText(IDC_OPT_WIDTH);
    SString heightText = GetItemText(IDC_OPT_HEIGHT);
    int w = 0, h = 0;
    ScreenSizeCheck check = CheckScreenSize(widthText, heightText, &w, &h);
    // Nothing has been stored yet, so a wrong size leaves terminal and site as they were. The
    // focus goes to the field at fault, with a message for a bad number and a beep for an empty
    // field.
    if (check != SizeOk) {
        int field = check == WidthEmpty || check == WidthInvalid ? IDC_OPT_WIDTH : IDC_OPT_HEIGHT;
        if (const char* message = ScreenSizeMessage(check)) Message(MB_OK | MB_ICONWARNING, "%s", message);
        else MessageBeep(MB_OK);
        SetFocus(Item(field));
        return false;
    }
    TelnetSession& s = session->Session();
    Terminal& t = s.terminal;
    Site& site = s.CurrentSite();
    // An unchanged size is skipped, so that changing only a colour or a check box keeps the screen
    // and history.
    if (w != t.width || h != t.height) {
        // A new size starts a new, empty screen and history.
        t.ResizeTerminal(w, h);
        site.width = w;
        site.height = h;
        session->TerminalResized(w, h);
    }
    t.localEcho = IsDlgButtonChecked(hwnd, IDC_OPT_LOCAL_ECHO) == BST_CHECKED;
    t.mapCRtoNL = IsDlgButtonChecked(hwnd, IDC_OPT_MAP_CR) == BST_CHECKED;
    t.mapBStoDel = IsDlgButtonChecked(hwnd, IDC_OPT_MAP_BS) == BST_CHECKED;
    site.localEcho = t.localEcho;
    site.mapCrToNl = t.mapCRtoNL;
    site.mapBsToDel = t.mapBStoDel;
    LRESULT normal = SendMessageW(Item(IDC_OPT_NORMAL), CB_GETCURSEL, 0, 0);
    LRESULT reverse = SendMessageW(Item(IDC_OPT_REVERSE), CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR (-1) without a selection; the range test then keeps the old colour
    // instead of turning -1 into 255.
    if (normal >= 0 && normal < 256) t.normalColour = site.normalColor = (unsigned char)normal;
    if (reverse >= 0 && reverse < 256) t.reverseColour = site.reverseColor = (unsigned char)reverse;
    // Has to come after the assignment above, whose new colour it reads.
    t.SetCurrentAttribute(t.normalColour);
    // Saving waits until every field of the site is set. Plain OK changes the terminal and the
    // session's site without calling Save; "as default" saves the site and sets the defaults as
    // well.
    if (button == IDC_OPT_FOR_SITE || button == IDC_OPT_AS_DEFAULT) site.Save();
    if (button == IDC_OPT_AS_DEFAULT) site.SetAsDefaults();
    session->Layout(session->ToolbarShown(), session->UnixbarPosition(), true);
    // The view is repainted whole because text already on the screen may need the new colours;
    // without a window handle there is nothing to repaint.
    if (session->View().Handle()) InvalidateRect(session->View().Handle(), nullptr, TRUE);
    return true;
}

LRESULT TelnetOptions::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        Initialise();
        return TRUE;
    case WM_DRAWITEM:
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDC_OPT_FOR_SITE:
        case IDC_OPT_AS_DEFAULT:
            // The dialog ends only when Apply succeeded, and its result is the button's
            // identifier, so the three ways of accepting can be told apart.
            if (Apply(LOWORD(wParam))) End(LOWORD(wParam));
            return TRUE;
        case IDCANCEL:
            End(IDCANCEL);
            return TRUE;
        case IDC_OPT_HELP:
            ShowHelp(hwnd, HelpTelnetPreferences);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    // Messages and commands not answered above, including unknown control identifiers, go on to
    // the base class.
    return DialogObject::HandleMessage(message, wParam, lParam);
}
