/*
 * Runs the unzip commands of the two panels, with dialogs, downloads and disk work all reached
 * through UnzipHost. Each row passes through Prepare, which checks and asks and makes the target
 * directory, and is then unpacked straight from the local folder or from a temporary copy. One
 * answer or failure may skip a row or end the command. The record layout for the unpacking DLL and
 * its error texts are kept here too.
 */
#include "app/ftp_window/unzip_command.h"
#include <string.h>
#include "app/ftp_panels/ftp_paths.h"
#include "app/ftp_window/file_ops.h"

const char* UnzipErrorText(int32_t result) {
    switch (result) {
    case 2: return "Unexpected end of zip file";
    case 3: return "Zip file structure invalid";
    case 4:
    case 5: return "Out of memory";
    case 9: return "File not found";
    case 11: return "No files to test, extract, etc.";
    case 12: return "The same disk volume can not be used as both the source and destination";
    case 25: return "Index out of bounds";
    case 28: return "Error creating output file";
    case 29: return "Error opening archive";
    case 39: return "Bad CRC";
    case 40: return "Application cancelled operation";
    case 41: return "File skipped, encrypted";
    case 42: return "File skipped, unknown compression method";
    case 44: return "Bad or missing decrypt code";
    case 45: return "Busy, can't enter now";
    case 46: return "Can't extract a Volume ID item";
    case 47: return "Command syntax error";
    case 48: return "Operation cancelled";
    case 49: return "Operation skipped";
    case 50: return "Disk full";
    default: return "";
    }
}

SString UnzipFailureMessage(const char* archive, int32_t result) {
    SString m;
    // A code without a text of its own leaves the reason blank after the archive's name.
    m.AppendFormat("Can't unzip file \"%s\":\n  %s", archive, UnzipErrorText(result));
    return m;
}

SString ArchiveBaseName(const char* name) {
    // Only the last dot counts: "a.b.zip" gives "a.b", and a name without a dot is kept whole.
    const char* dot = strrchr(name, '.');
    return dot ? SString(name, int(dot - name)) : SString(name);
}

namespace {
// Writes byte by byte, lowest first, whatever the alignment: 0x12345678 is stored as 78 56 34 12.
void Put(unsigned char* at, uint32_t v) {
    at[0] = (unsigned char)v;
    at[1] = (unsigned char)(v >> 8);
    at[2] = (unsigned char)(v >> 16);
    at[3] = (unsigned char)(v >> 24);
}
}  // namespace

// Stores the addresses as they are and copies nothing they point to, so the caller keeps the
// strings and callbacks valid until the DLL has returned.
void FillUnzipRecord(unsigned char r[kUnzipRecordSize], uint32_t archive, uint32_t pattern, uint32_t destination,
                     uint32_t minorStatus, uint32_t minorUser, uint32_t majorStatus, uint32_t majorUser) {
    // Fields not set below, such as the one at offset 12, must read as zero and not as leftover
    // stack bytes.
    memset(r, 0, kUnzipRecordSize);
    // The record begins with its own size.
    Put(r + 0, kUnzipRecordSize);
    Put(r + 4, 8);  // extract
    Put(r + 8, archive);
    Put(r + 16, pattern);
    Put(r + 20, 0xFFFFFFFFu);
    Put(r + 24, destination);
    Put(r + 36, 1);
    Put(r + 52, 1);
    Put(r + 60, minorStatus);
    Put(r + 64, minorUser);
    Put(r + 68, majorStatus);
    Put(r + 72, majorUser);
}

namespace {

// NEXT leaves this row and goes on to the following one, END ends the whole command, and GO means
// the directory exists and unpacking may start.
enum Step { NEXT, END, GO };

// Steps a to d for one row: the archive check, the question, the new
// directory beside it and its notice.
Step Prepare(UnzipHost& host, const char* localDirectory, const Entry& row, bool fromServer, SString* target) {
    if (!IsZipArchive(row)) {
        SString m;
        m.AppendFormat("%s is not a zip archive", row.name.Text());
        // OK passes over the row and Cancel gives up the rest, here and for the name check below.
        return host.OkCancel(m) ? NEXT : END;
    }
    // A name from a server becomes part of a local path: it must be one
    // plain name.
    if (fromServer && !IsSafeLocalName(row.name)) {
        SString m;
        m.AppendFormat("%s can't be unpacked here: its name is not a plain file name", row.name.Text());
        return host.OkCancel(m) ? NEXT : END;
    }
    SString base = ArchiveBaseName(row.name);
    SString q;
    q.AppendFormat("Unpack %s into directory \"%s\" ?", row.name.Text(), base.Text());
    switch (host.YesNoCancel(q)) {
    case UnzipHost::NO: return NEXT;
    case UnzipHost::CANCEL: return END;
    case UnzipHost::YES: break;
    }
    *target = JoinLocalPath(localDirectory, base);
    // Any nonzero code ends the command, not just this row. The error is reported here, so the
    // callers simply return.
    if (unsigned e = host.MakeDirectory(*target)) {
        SString m;
        m.AppendFormat(kMsgCantCreateLocalDir, target->Text());
        host.ReportError(m, e);
        return END;
    }
    Entry dir;
    dir.type = E_DIR;
    dir.name = base;
    // The panel is told as soon as the directory exists, so it shows the row even if the unpacking
    // then fails.
    host.Added(localDirectory, dir);
    return GO;
}

}  // namespace

void UnzipLocal(UnzipHost& host, const char* localDirectory, const EntryArray& rows) {
    for (int i = 0; i < rows.Count(); i++) {
        SString target;
        Step s = Prepare(host, localDirectory, rows[i], false, &target);
        if (s == END) return;
        if (s == NEXT) continue;
        // The result is not looked at: a failed archive does not keep the following rows from
        // being unpacked, and the user's own file stays where it is.
        host.Unzip(JoinLocalPath(localDirectory, rows[i].name), target);
        host.ClearProgress();
    }
}

void CopyAndUnzip(UnzipHost& host, SString& localDirectory, bool singlePanel, const EntryArray& rows) {
    if (singlePanel) {
        SString chosen = host.ChooseParentFolder();
        if (chosen.IsEmpty()) return;
        // localDirectory is the caller's variable, so the chosen folder remains set there after
        // the command.
        localDirectory = chosen;
    }
    if (localDirectory.IsEmpty()) return;  // the root view has no place for it
    for (int i = 0; i < rows.Count(); i++) {
        SString target;
        Step s = Prepare(host, localDirectory, rows[i], true, &target);
        if (s == END) return;
        if (s == NEXT) continue;
        // An archive fetched in text mode could have its line-end bytes changed and would no
        // longer unpack, so binary mode is set before the download. The mode is not set back here.
        if (host.TextMode()) host.SetBinaryMode();
        SString copy = host.DownloadToTemp(rows[i]);
        // Without a copy the command ends, and the directory Prepare made stays.
        if (copy.IsEmpty()) return;
        bool ok = host.Unzip(copy, target);
        host.ClearProgress();
        // After a successful unpack the temporary copy goes without a question. After a failure
        // the user chooses: Yes deletes it, No moves it into the local directory under its name on
        // the server.
        if (ok || host.YesNo("Delete archive ?")) {
            host.RemoveFile(copy);
        } else if (unsigned e = host.MoveTo(copy, JoinLocalPath(localDirectory, rows[i].name))) {
            host.ReportError("Can't move archive to current directory", e);
        }
    }
}
