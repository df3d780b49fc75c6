// A change of one directory entry that a worker made, applied to every FTP
// window showing that directory so that all panels stay current.
#pragma once
#include "app/ftp_panels/ftp_entry.h"

struct Notify {
    int add = 0;     // 1: the entry now exists (created, copied, replaced); 0: removed
    SString server;  // remote change: the sender's server name; empty for a local change
    SString dir;     // the directory holding the entry, as windows store it
    Entry entry;
};
