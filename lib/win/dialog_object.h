// Dialog objects: an object bound to a dialog made from a template in the
// resources, modal or modeless, with the tabbed-page conventions of the
// framework (see tabbed_dialog.cpp) and small operations on dialog items.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "lib/base/sclasslist.h"

// Messages of the tabbed dialogs: the dialog is asked for its first page
// (a non-zero answer keeps every page hidden until it selects one itself),
// and any part of the program may send or post a page selection.
enum {
    WM_FIRST_PAGE = WM_USER + 100,   // 1124, wParam: the requested page
    WM_SELECT_PAGE = WM_USER + 256,  // 1280, wParam: the page to show
};

// Control identifiers of the page conventions.
enum {
    PageButtonFirst = 400,  // 400..499: page buttons, text = page title
    PageMarkerFirst = 500,  // 500: page 0 and where every page is shown
    PageFrame = 600,        // frame of the page area and end of the pages
    PageTabControl = 700,   // the tab control the framework creates
};

// Holds a dialog handle; the item operations work on it.
class Dialog {
public:
    explicit Dialog(HWND dialog = nullptr) : hwnd(dialog) {}
    HWND Handle() const { return hwnd; }
    operator HWND() const { return hwnd; }
    HWND Item(int id) const { return GetDlgItem(hwnd, id); }

    // The item's text with its white space compressed, in default_buf.
    const char* GetItemText(int id);
    // Formats and sets the item's text; returns the length formatted.
    int SetItemText(int id, const char* format, ...);
    // A message box captioned "Zavirev" over the dialog.
    int Message(UINT type, const char* format, ...);
    int SetTitle(const char* format, ...);
    // Each takes a list of item identifiers ended by 0.
    void EnableItems(BOOL enable, ...);
    void LimitItems(int limit, ...);
    void ShowItems(BOOL show, ...);
    // Focuses the first listed item with no text and beeps; 1 if there was one.
    int RequireItems(int id, ...);
    // Offset from first of the first checked button in first..last, or -1.
    int CheckedButton(int first, int last);
    // Moves the item by (dx, dy) and grows it by (dw, dh), without repaint.
    void MoveItem(int id, int dx, int dy, int dw, int dh);

protected:
    HWND hwnd;
};

// The identifier of every dialog's "Help" button; F1 in a dialog presses it.
enum { DialogHelpButton = 199 };

class DialogObject : public Dialog, public SClassList<DialogObject> {
public:
    explicit DialogObject(const char* templateName);
    virtual ~DialogObject();

    // Runs the dialog modal; value is handed to WM_INITDIALOG (for a tabbed
    // dialog, the page to show first). Returns what the dialog ended with,
    // -1 when the template cannot be loaded.
    int DoModal(HWND parent, LPARAM value = 0);
    // Creates the dialog modeless; true when a window was made.
    bool Create(HWND parent, LPARAM value = 0);
    // Ends a modal dialog with result, destroys a modeless one.
    void End(int result);

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void SetAutoDelete(int on) { autoDelete = on; }
    int IsModal() const { return modal; }
    const char* TemplateName() const { return templateName; }

    // The dialog's page shown, -1 before the first is chosen or without pages.
    int Page() const;

    static DialogObject* FromWindow(HWND dialog);
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    // What WM_INITDIALOG receives: the object and the caller's value.
    struct InitRecord {
        DialogObject* object;
        LPARAM value;
    };

private:
    const char* templateName;
    int modal;
    int autoDelete;
};

// A dialog that cannot be made smaller than its first size and tells a
// derived class how much its client area grew.
class ResizedDialogObject : public DialogObject {
public:
    explicit ResizedDialogObject(const char* templateName);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Called with the change of the client size; move items with MoveItem.
    virtual void Resized(int dx, int dy) {}

private:
    int lastWidth, lastHeight;    // client size at the last size message
    int firstWidth, firstHeight;  // window size at the first one, 0 until known
};

// Operations on controls.
const char* ListBoxText(HWND list, int index);
void ListBoxRedrawItem(HWND list, int index);
int InsertColumn(HWND listView, int index, const char* text, int width, int format = LVCFMT_LEFT);
int InsertItem(HWND listView, int index, const char* text, int image = 0, LPARAM param = 0);
BOOL SetSubItemText(HWND listView, int item, int subItem, const char* text);
BOOL SetItemState(HWND listView, int item, UINT state, UINT mask);
int FocusItem(HWND listView, int item);
int SelectItem(HWND listView, int item);
// The small-icon size (SM_CXSMICON) at a screen's pixels per inch.
int SmallIconSize(int pixelsPerInch);
// Gives a list view the small images of a strip of 16-pixel pictures
// (NAME, NAME_150, NAME_200) at the small-icon size of pixelsPerInch (0:
// the list's own screen), freeing the images it had.
void LoadSmallImages(HWND listView, const char* bitmapName, int pixelsPerInch = 0);
int ItemFromPoint(HWND listView, int x, int y, UINT* flags = nullptr);
