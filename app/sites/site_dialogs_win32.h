// The site dialog ("Connect_Dlg": add or edit a stored site, terminal
// (Telnet or SSH) and FTP (FTP or SFTP) pages) and the new-connection dialog
// ("NewConnect_Dlg": a one-off connection from a URL, a terminal host or an
// FTP host).
#pragma once
#include <windows.h>
#include <vector>
#include "app/sites/site_dialog_rules.h"
#include "lib/win/dialog_object.h"

// A "Character set" list and the stored values of its entries.
class CharsetList {
public:
    void Fill(HWND list, bool forFtp, const char* stored);
    SString Read(HWND list) const;  // the value of the entry chosen

private:
    bool forFtp = false;
    std::vector<CharsetChoice> choices;
};

class SiteDlg : public DialogObject {
public:
    // editedName: the stored name of the site shown, empty when adding one.
    SiteDlg(const char* editedName, const Site& site);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    SiteDlgRules rules;

private:
    SString openedName;  // the site's name when the dialog opened
    int shownProtocol = SiteTelnet;  // the terminal protocol chosen before the last change
    CharsetList charsets, ftpCharsets;
    void Show(const SiteForm& form);
    SiteForm Read();
    // Enables the controls a connection check box governs.
    void ApplyCheck(int checkBox);
    // Enables the SSH-only and FTP-only fields for the protocols chosen.
    void ApplyProtocols();
    void AddToDesktop();
    void Ok();
};

class NewConnDlg : public DialogObject {
public:
    NewConnDlg();
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

    Site site;

private:
    int shownProtocol = SiteTelnet;
    CharsetList charsets, ftpCharsets;
    void Ok();
    void EnableKeyFile();
};

// Runs the new-connection dialog over owner and opens what it names: a
// Telnet session (in reuse, an idle Telnet window, when given) or an FTP
// window. Returns the window opened, or null.
HWND NewConnection(HWND owner, HWND reuse);

// Fills an owner-drawn list with the 256 terminal attributes and draws its
// items: the word "Text" in the attribute's colours.
void FillColourList(HWND list, int selected);
bool DrawColourItem(const DRAWITEMSTRUCT* item);
