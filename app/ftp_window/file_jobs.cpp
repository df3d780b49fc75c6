/*
 * Carries out the FTP window's file jobs: rename, new directory, delete, unzip, open and view.
 * Install hands Run to the core, and Run picks the job by its code. A job first copies the rows it
 * needs on the window's thread, then works on those copies through the server connection or the
 * local disk, and goes back to the window's thread to change a panel. Questions and errors go
 * through the core's message boxes. A connection lost during a rename, new directory or delete
 * leaves the job as a ConnReset exception.
 */
#include "app/ftp_window/file_jobs.h"
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_panels/local_volumes.h"
#include "app/ftp_window/file_ops.h"
#include "app/ftp_window/ftp_window_ids.h"
#include "app/ftp_window/local_files.h"
#include "app/ftp_window/name_ops.h"
#include "app/ftp_window/remote_files.h"
#include "app/ftp_window/tree_delete.h"
#include "app/ftp_window/unzip_command.h"
#include <atomic>
#include <string.h>

namespace {

// The row's entry, copied on the window's thread (texts never cross threads
// shared). With a name, the row must carry it: the one at row when it does,
// else the row of that name wherever it has moved; none when it is gone.
bool RowEntry(FtpCore& core, PanelModel& panel, int row, Entry* out, const char* name = nullptr) {
    bool found = false;
    if (name && !*name) return false;  // a rename names its row, or does nothing
    // The lambda captures locals by reference and found is read right after, so this call has to
    // return only when the lambda has run. The other uses of RunOnWindowThread here rely on the
    // same.
    core.FrontEnd()->RunOnWindowThread([&] {
        // If the job was asked for row 4, "a.txt", and an earlier row has gone since, row 4 no
        // longer carries that name and FindByName gives 3. If the name is gone it gives -1, which
        // the next check turns into false with out untouched.
        if (name && (row < 0 || row >= panel.Count() || strcmp(panel.Entries()[row].name, name) != 0))
            row = panel.FindByName(name);
        if (row < 0 || row >= panel.Count()) return;
        const Entry& e = panel.Entries()[row];
        out->type = e.type;
        out->name = SString(e.name.Text());
        out->time = e.time;
        out->size = e.size;
        found = true;
    });
    return found;
}

// The panel's selection, copied on the window's thread, with the folder its
// rows were listed from (taken together: the rows are in that folder).
void Selection(FtpCore& core, PanelModel& panel, EntryArray& rows, SString* directory = nullptr) {
    core.FrontEnd()->RunOnWindowThread([&] {
        // The panel's address tells which side is meant, so panel must be one of the core's own
        // two panels, not a copy.
        if (directory)
            *directory = &panel == &core.localPanel ? SString(core.LocalListed().Text())
                                                    : SString(core.RemoteDirectory().Text());
        EntryArray shared;
        // false keeps desktop and drive rows in the selection; only up rows are left out. The code
        // that receives the rows has to deal with them.
        panel.CollectSelection(shared, false);
        for (int i = 0; i < shared.Count(); i++) {
            Entry e = shared[i];
            e.name = SString(shared[i].name.Text());
            rows.Add(e);
        }
    });
}

}  // namespace

// Lets the delete code ask and report without knowing the core. It holds a reference, so the core
// must outlive it; Delete creates one on its stack for each job.
class FtpFileJobs::Prompter : public DeletePrompter {
public:
    Prompter(FtpCore& core, bool remote) : core(core), remote(remote) {}
    bool AskYesNo(const char* q) override { return core.Ask(q, kBoxYesNo | kBoxQuestion) == kAnswerYes; }
    bool Stopped() override { return core.Stopped(); }
    Choice ReportFailure(const char* message, unsigned error) override {
        switch (core.Report(error, kBoxAbortRetryIgnore | kBoxWarning, message)) {
        case kAnswerRetry: return CHOICE_RETRY;
        case kAnswerIgnore: return CHOICE_IGNORE;
        // Any answer other than Retry or Ignore counts as abort, never as leave to go on.
        default: return CHOICE_ABORT;
        }
    }
    void Deleted(const char* directory, const Entry& entry) override {
        // The first argument is 0 for a removed entry here and 1 for an added one in UnzipJobHost.
        // The server name is passed only for remote rows.
        core.SendNotify(0, remote ? core.ServerName().Text() : "", directory, entry);
    }

private:
    FtpCore& core;
    bool remote;
};

namespace {
// Both stay null until their setters are called. They are atomic because the jobs read them on
// worker threads.
std::atomic<FtpFileJobs::Unpacker> unpacker{nullptr};
std::atomic<FtpFileJobs::ShellRunner> shellRunner{nullptr};

// The focused row's entry, copied on the window's thread.
bool FocusedEntry(FtpCore& core, PanelModel& panel, Entry* out) {
    int row = -1;
    core.FrontEnd()->RunOnWindowThread([&] { row = panel.View() ? panel.View()->FocusedRow() : -1; });
    // Without a view or a focused row, row is still -1 and out is left as it was.
    return row >= 0 && RowEntry(core, panel, row, out);
}
}  // namespace

// Gives the unzip code its questions, disk operations and downloads. The file operations go to the
// local disk even for a remote archive, because that is downloaded before it is unpacked.
class FtpFileJobs::UnzipJobHost : public UnzipHost {
public:
    UnzipJobHost(FtpCore& core, Unpacker unpack) : core(core), unpack(unpack) {}
    bool OkCancel(const char* t) override { return core.Ask(t, kBoxOkCancel | kBoxWarning) == kAnswerOk; }
    Answer YesNoCancel(const char* t) override {
        switch (core.Ask(t, kBoxYesNoCancel | kBoxQuestion)) {
        case kAnswerYes: return YES;
        case kAnswerNo: return NO;
        default: return CANCEL;
        }
    }
    bool YesNo(const char* t) override { return core.Ask(t, kBoxYesNo | kBoxQuestion) == kAnswerYes; }
    void ReportError(const char* message, unsigned error) override { core.Report(error, kBoxWarning, message); }
    unsigned MakeDirectory(const char* path) override { return files.MakeDirectory(path); }
    unsigned RemoveFile(const char* path) override { return files.RemoveFile(path); }
    unsigned MoveTo(const char* from, const char* to) override { return files.Rename(from, to); }
    void Added(const char* directory, const Entry& entry) override { core.SendNotify(1, "", directory, entry); }
    bool Unzip(const char* archive, const char* destination) override {
        return unpack(core, archive, destination);
    }
    void ClearProgress() override { core.FrontEnd()->SetStatusText(""); }
    SString DownloadToTemp(const Entry& entry) override { return core.DownloadToTemp(entry); }
    // Mode 0 is binary, as SetBinaryMode shows, and every other value counts as text. An FTP text
    // transfer may convert line ends, which would damage an archive.
    bool TextMode() override { return core.TextMode() != 0; }
    void SetBinaryMode() override { core.SetTransferMode(0); }
    SString ChooseParentFolder() override {
        SString folder;
        // When no folder is chosen, the empty result tells the caller so and the local directory
        // stays as it is. A chosen folder is also entered before it is returned.
        if (!core.FrontEnd()->AskFolder("Select parent directory:", &folder)) return SString();
        core.EnterLocalDirectory(folder);
        return folder;
    }

private:
    FtpCore& core;
    Unpacker unpack;
    DiskLocalFiles files;
};

void FtpFileJobs::SetUnpacker(Unpacker u) { unpacker = u; }

void FtpFileJobs::Unzip(FtpCore& core, int side, bool singlePanel) {
    // Loaded once, so the pointer tested for null is the one the host calls, even if SetUnpacker
    // runs meanwhile.
    Unpacker u = unpacker;
    if (!u) return;
    UnzipJobHost host(core, u);
    EntryArray rows;
    if (side == SIDE_LOCAL) {
        SString directory;
        // The archives are looked for in the folder the rows were listed from, taken in the same
        // step as the rows.
        Selection(core, core.localPanel, rows, &directory);
        UnzipLocal(host, directory, rows);
    } else {
        Selection(core, core.remotePanel, rows);
        SString local = core.LocalDirectory();
        CopyAndUnzip(host, local, singlePanel, rows);
    }
}

void FtpFileJobs::SetShellRunner(ShellRunner r) { shellRunner = r; }

// Works on the focused row, not on the selection. has is passed on to CanView and DecideOpen
// because f holds only default values when no row has the focus.
void FtpFileJobs::Open(FtpCore& core, int side, bool view) {
    PanelModel& panel = side == SIDE_REMOTE ? core.remotePanel : core.localPanel;
    Entry f;
    bool has = FocusedEntry(core, panel, &f);
    ShellRunner run = shellRunner;
    SString local = core.LocalDirectory();
    if (view) {
        if (!CanView(has, f) || !run) return;
        if (side == SIDE_REMOTE) {
            SString copy = core.DownloadToTemp(f);
            // An empty path means there is no downloaded copy, so nothing is shown. The runner
            // gets the copy's own folder as directory, not the panel's.
            if (!copy.IsEmpty()) run(core, true, copy, LocalParent(copy), core.ServerName(), "");
        } else {
            run(core, true, JoinLocalPath(local, f.name), local, "", "");
        }
        return;
    }
    SString target;
    // target is used only for OPEN_CHDIR; the other cases build their path from the local
    // directory or the downloaded copy.
    switch (DecideOpen(side, has, f, &target)) {
    case OPEN_NOTHING: return;
    case OPEN_CHDIR:
        if (side == SIDE_REMOTE) core.ChangeRemoteDir(target);
        else core.ChangeLocalDir(target);
        return;
    case OPEN_FOLLOW_LINK:
        core.ChangeLocalDir(ShortcutTarget(JoinLocalPath(local, f.name), false));
        return;
    case OPEN_FILE:
        if (run) run(core, false, JoinLocalPath(local, f.name), local, "", "");
        return;
    case OPEN_DOWNLOAD: {
        SString copy = core.DownloadToTemp(f);
        SString server = core.ServerName();
        SString url = MakeFtpUrl(server, core.RemoteDirectory(), f.name);
        if (!copy.IsEmpty() && run) run(core, false, copy, LocalParent(copy), server, url);
        return;
    }
    }
}

void FtpFileJobs::Install() { FtpCore::SetFileJobRunner(Run); }

// number depends on code: the row for rename and new directory, nonzero for a permanent delete,
// nonzero for a single panel with unzip. Open and view ignore it. text and subject matter only to
// rename and new directory, and unknown codes do nothing.
void FtpFileJobs::Run(FtpCore& core, int side, int code, const SString& text, int number, const char* subject) {
    switch (code) {
    case JOB_RENAME: Rename(core, side, text, number, subject); break;
    case JOB_MKDIR: MakeDirectory(core, side, text, number, subject); break;
    case JOB_DELETE: Delete(core, side, number != 0); break;
    case JOB_UNZIP: Unzip(core, side, number != 0); break;
    case JOB_OPEN: Open(core, side, false); break;
    case JOB_VIEW: Open(core, side, true); break;
    default: break;
    }
}

void FtpFileJobs::Rename(FtpCore& core, int side, const SString& text, int row, const char* subject) {
    PanelModel& panel = side == SIDE_REMOTE ? core.remotePanel : core.localPanel;
    Entry entry;
    if (!RowEntry(core, panel, row, &entry, subject)) return;
    NameOutcome o;
    if (side == SIDE_REMOTE) {
        ConnectionFiles files(core.Connection());
        EntryArray shown;
        core.FrontEnd()->RunOnWindowThread([&] {
            // RenameRemote runs on the worker while the panel belongs to the window's thread, so
            // it gets a snapshot of the rows.
            for (const Entry& e : panel.Entries()) shown.Add(PrivateCopy(e));
        });
        o = RenameRemote(files, entry, text, shown, [&](const char* question) {
            // The second button, No, is the default, so pressing Enter by reflex does not confirm.
            return core.Ask(question, kBoxYesNo | kBoxQuestion | kBoxDefaultSecond) == kAnswerYes;
        });
    } else {
        DiskLocalFiles files;
        o = RenameLocal(files, core.LocalDirectory(), entry.name, text);
    }
    // entry.name is still the old name, by which the row is found again.
    ShowNameOutcome(core, panel, entry.name, o);
}

bool FtpFileJobs::ShowNameOutcome(FtpCore& core, PanelModel& panel, const char* name, const NameOutcome& o) {
    switch (o.kind) {
    case NameOutcome::DONE:
        core.FrontEnd()->RunOnWindowThread([&] {
            // Searched by name because rows may have moved during the operation. If the row has
            // gone, the result is still true, since the rename or new directory itself succeeded.
            int row = panel.FindByName(name);
            if (row >= 0) panel.RenameItem(row, o.name);
        });
        return true;
    case NameOutcome::RESET: throw ConnReset();
    // FAILED carries an error number for Report; REFUSED has only a message, shown in a plain box
    // whose answer is not used.
    case NameOutcome::FAILED: core.Report(o.error, kBoxWarning, o.message); break;
    case NameOutcome::REFUSED: core.Ask(o.message, kBoxWarning); break;
    case NameOutcome::UNCHANGED: break;
    }
    return false;
}

// Expects a placeholder row already in the panel, named subject. If that is "New" and the user
// typed "docs", success puts the resulting name on the row; a failed, refused or unchanged outcome
// removes the row.
void FtpFileJobs::MakeDirectory(FtpCore& core, int side, const SString& text, int row, const char* subject) {
    PanelModel& panel = side == SIDE_REMOTE ? core.remotePanel : core.localPanel;
    Entry entry;
    if (!RowEntry(core, panel, row, &entry, subject)) return;
    NameOutcome o;
    if (side == SIDE_REMOTE) {
        ConnectionFiles files(core.Connection());
        o = MakeRemoteDir(files, entry.name, text);
    } else {
        DiskLocalFiles files;
        o = MakeLocalDir(files, core.LocalDirectory(), entry.name, text);
    }
    if (ShowNameOutcome(core, panel, entry.name, o)) return;
    // The placeholder row goes when no directory was made.
    core.FrontEnd()->RunOnWindowThread([&] {
        // Looked up afresh, because the row number from the start of the job may be stale by now.
        int placeholder = panel.FindByName(entry.name);
        if (placeholder >= 0) panel.RemoveEntry(placeholder);
    });
}

void FtpFileJobs::Delete(FtpCore& core, int side, bool permanent) {
    EntryArray rows;
    SString directory;
    if (side == SIDE_REMOTE) {
        // Rows and directory come from one step on the window's thread, so changing the folder
        // afterwards cannot turn the same names into paths elsewhere.
        Selection(core, core.remotePanel, rows, &directory);
        ConnectionFiles files(core.Connection());
        Prompter ui(core, true);
        // Thrown only after the delete code has returned, so the job ends here. permanent plays no
        // part on the server side.
        if (DeleteRemoteRows(files, ui, directory, rows) == DELETE_RESET) throw ConnReset();
    } else {
        Selection(core, core.localPanel, rows, &directory);
        DiskLocalFiles files;
        Prompter ui(core, false);
        DeleteLocalRows(files, ui, directory, rows, permanent);
    }
}
