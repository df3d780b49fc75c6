// The UnZip command: each selected archive unpacked into a new directory
// beside it (local panel) or copied from the server first and unpacked into
// the local directory (remote panel), through Dunzip32.dll. The questions,
// the order and the new directory are decided here; the window's worker
// supplies the dialogs, the file system and the component (UnzipHost).
#pragma once
#include <stdint.h>
#include "app/ftp_panels/ftp_entry.h"
#include "lib/base/sstring.h"

// The component's result numbers as texts (empty for those without one).
const char* UnzipErrorText(int32_t result);
// "Can't unzip file \"%s\":\n  %s"
SString UnzipFailureMessage(const char* archive, int32_t result);
// The name with everything from its last "." removed.
SString ArchiveBaseName(const char* name);

// The 142-byte command record for "dunzip", with 32-bit addresses of the
// archive path, the pattern "*.*", the destination, the two callbacks and
// their user values (the window).
enum { kUnzipRecordSize = 142 };
void FillUnzipRecord(unsigned char record[kUnzipRecordSize], uint32_t archive, uint32_t pattern,
                     uint32_t destination, uint32_t minorStatus, uint32_t minorUser, uint32_t majorStatus,
                     uint32_t majorUser);

class UnzipHost {
public:
    virtual ~UnzipHost() {}
    enum Answer { YES, NO, CANCEL };
    virtual bool OkCancel(const char* text) = 0;       // true for OK
    virtual Answer YesNoCancel(const char* text) = 0;
    virtual bool YesNo(const char* text) = 0;
    // The warning with the platform's detail for error.
    virtual void ReportError(const char* message, unsigned error) = 0;
    virtual unsigned MakeDirectory(const char* path) = 0;
    virtual unsigned RemoveFile(const char* path) = 0;
    virtual unsigned MoveTo(const char* from, const char* to) = 0;
    // A directory row was added in directory (every window showing it adds it).
    virtual void Added(const char* directory, const Entry& entry) = 0;
    // UnzipArchive: true when unpacked; it shows its own messages.
    virtual bool Unzip(const char* archive, const char* destination) = 0;
    virtual void ClearProgress() = 0;
    // The remote side: the copy in the temporary directory (empty on
    // failure, reported already), binary mode, the parent folder chosen in
    // single-panel mode (empty when cancelled).
    virtual SString DownloadToTemp(const Entry& entry) = 0;
    virtual bool TextMode() = 0;
    virtual void SetBinaryMode() = 0;
    virtual SString ChooseParentFolder() = 0;
};

// rows: the panel's selection (CollectSelection, not for transfer).
void UnzipLocal(UnzipHost& host, const char* localDirectory, const EntryArray& rows);
// localDirectory may be changed by the folder chosen in single-panel mode.
void CopyAndUnzip(UnzipHost& host, SString& localDirectory, bool singlePanel, const EntryArray& rows);
