// Telnet: a Telnet session's top-level window ("TelnetWindow"). It is at
// once the window, the host being resolved and the socket, and forwards
// their notices to its TelnetSession, which decides; the window shows the
// terminal, the toolbar with the connection lamp and clock, the UnixBar, the
// menus and the preferences dialog, and runs the commands.
#pragma once
#include <windows.h>
#include "app/site/site_count.h"
#include "app/telnet/telnet_clock_win32.h"
#include "app/telnet/telnet_commands.h"
#include <memory>
#include "app/telnet/ssh_link.h"
#include "app/telnet/telnet_session.h"
#include "app/terminal/terminal_view_win32.h"
#include "app/unixbar/unix_session.h"
#include "lib/layout/display_areas_win32.h"
#include "lib/layout/space_area.h"
#include "lib/layout/toolbar_group.h"
#include "lib/layout/window_object_group_win32.h"
#include "lib/net/host.h"
#include "lib/net/socket.h"
#include "lib/settings/settings.h"
#include "lib/win/menu_object.h"

// The window's stored choices: the grid keeps its size ("Fixed Terminal
// Size"; otherwise it follows the window), and whether closing a connected
// session ("Ask Before Closing") or pasting several lines into a host that
// did not turn bracketed paste on ("Ask Before Paste") asks first.
IntOption& FixedSizeOption();
IntOption& AskBeforeCloseOption();
IntOption& AskBeforePasteOption();

// The registered broadcast with which the sites window asks which sites
// have open sessions; the answer sent to it is WM_SITE_COUNT.
extern UINT WM_SHOW_SITE;

class Telnet : public ApplicationWindow,
               public Host,
               public Socket,
               public TelnetTransport,
               public TelnetFrontEnd,
               public SshTransport,
               public SshFrontEnd,
               public UnixSession {
public:
    explicit Telnet(const Site& site);
    ~Telnet() override;

    // Opens a session for the site: in reuse (an idle window) or in a new
    // window; plays the file into the terminal when one is given. Null when
    // no window could be made.
    static Telnet* OpenSession(const Site& site, Telnet* reuse = nullptr, const char* file = nullptr);
    // Creates the window (the title then names the site) and starts.
    bool CreateSessionWindow();

    TelnetSession& Session() { return session; }
    WinTerminalView& View() { return view; }
    ToolBarGroup& UnixBar() { return unixbar; }
    LampArea& Lamp() { return lamp; }
    TelnetClockArea& Clock() { return clock; }
    bool ToolbarShown() const { return toolbarShown; }
    int UnixbarPosition() const { return unixbarPosition; }
    const char* SiteName() const { return session.CurrentSite().name; }

    // Lays toolbar, UnixBar and terminal out; unless forced, nothing
    // happens when neither changed. Stores both as the options.
    void Layout(bool toolbar, int unixbar, bool force);
    // Fills the UnixBar again (after its configuration changed).
    void RebuildUnixbar();
    // UnixSession: the selection, the site's user name, and a line typed
    // into the session followed by Enter.
    SString Selection() override;
    SString UserName() override;
    void TypeLine(const char* line) override;
    // The command states now, for menus, toolbar and tests.
    TelnetCommandInputs CommandInputs();
    void RefreshCommandStates();
    // After a notice of the terminal: the commands of selection and history.
    void RefreshSelectionStates();
    // Runs a command as the menus and buttons do (lParam: a button's text).
    void Command(int id, LPARAM lParam = 0);

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DpiChanged(int fromDpi, int toDpi) override;

    // Host and Socket notices.
    void Resolved(int success) override;
    void Connected() override;
    void Received(int count) override;
    void Closed() override;
    // The socket's tick, then the session's watch over a host held back
    // for its unread answers.
    void Tick(DWORD now) override;

    // TelnetTransport
    int ResolveHost(const char* host) override;
    std::vector<NetAddress> HostAddresses() override { return Host::addresses; }
    bool ConnectTo(const std::vector<NetAddress>& addresses, int port) override;
    int SendBytes(const void* bytes, int n) override;
    void DisconnectNow() override;
    long PendingOutput() override { return writeBuffer.Length(); }
    long OutputTaken() override { return bytesWritten; }

    // TelnetFrontEnd
    void StateChanged(int state) override;
    void ConnectionStarted() override;
    void ConnectionEnded() override;
    void Warning(const char* text) override;
    void Beep() override;
    // An SSH site's questions, as modal dialogs over the window.
    HostKeyAnswer AskHostKey(const SshHostKeyQuestion& question) override;
    bool AskText(const std::string& title, const std::string& instruction, const std::string& prompt, bool echo,
                 std::string* answer) override;
    // The terminal's size changed (preferences): an SSH host's pty follows.
    void TerminalResized(int columns, int rows);
    SshLink* Ssh() { return sshLink.get(); }

private:
    void SaveSession();
    // A Yes/No question with "don't ask again" (kept in the option); true
    // for Yes, and at once while the option says not to ask.
    bool Ask(const SString& question, IntOption& option);
    // The menus name the window's keys of the session's emulation.
    void ShowKeyNames();
    // The window's title: the host's (OSC 0 or 2) before the site's while
    // connected, the site's alone otherwise.
    void ShowTitle();
    std::string hostTitle;
    void StartLogging();
    void Paste();
    void FillUnixbar();
    void PostContinueReceiving();
    void UpdateMenu(HMENU menu);
    void ShowPopupMenu(int x, int y);
    void TellSitesWindow(WPARAM wParam);
    void ShowSite(WPARAM wParam);
    bool AskFileName(const char* title, bool creating, char* path, int size);

    // Gives the window's accelerators their commands before its terminal
    // sees the keys: made after the terminal's window, so asked before it.
    class Accelerators : public MessageTranslator {
    public:
        explicit Accelerators(Telnet& owner) : owner(owner) {}
        int Translate(MSG& message) override;

    private:
        Telnet& owner;
    };

    // The terminal's window comes first: the terminal is made with it.
    WinTerminalView view;
    Accelerators accelerators;
    // An SSH site's transport, between the socket and the session.
    std::unique_ptr<SshLink> sshLink;
    TelnetSession session;
    ToolBarGroup toolbar;
    ToolBarGroup unixbar;
    SpaceArea stretch;
    LampArea lamp;
    TelnetClockArea clock;
    bool toolbarShown = true;
    int unixbarPosition = 1;
    bool unixbarFilled = false;
    bool continuePosted = false;
    bool continueTimed = false;
    enum { ContinueReceivingMessage = WM_APP + 20, ContinueReceivingTimer = 20, SshTimerId = 30 };
    void ContinueReceiving();
    TelnetCommandInputs shownStates;
    bool statesShown = false;
};
