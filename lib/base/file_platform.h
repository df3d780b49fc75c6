// The operating system's file calls behind SFile. Handles are the platform's
// own (a Win32 HANDLE in the 32-bit build, a descriptor elsewhere), -1 for none.
#pragma once

namespace fileplatform {

// mode as SFile::Mode; returns the handle or -1.
int Open(const char* path, int mode);
int Read(int handle, void* buffer, int count);          // bytes, 0 at end, -1 on error
int Write(int handle, const void* buffer, int count);   // bytes, -1 on error
long long Seek(int handle, long long offset, int origin);  // new position or -1
long long Size(int handle);                              // -1 on error
int SetEnd(int handle);                                  // end of file at the position; nonzero on success
int Lock(int handle, unsigned offset, unsigned count, bool lock);
int Close(int handle);                                   // nonzero on success
int Remove(const char* path);                            // nonzero on success
// Creates a new, empty file with a unique name that starts with prefix in the
// system's temporary directory, open for reading and writing; its full name
// goes to path (size bytes). Returns the handle or -1.
int CreateTemp(const char* prefix, char* path, int size);

}  // namespace fileplatform
