// The stream interfaces: SIStream reads, SOStream writes, SIOStream is both
// and adds the file-level operations that SFile implements.
#pragma once
#include <stdarg.h>

class SIStream {
public:
    virtual int Read(void* buffer, int count) = 0;   // bytes taken, 0 at end, -1 on error
protected:
    ~SIStream() {}
};

class SOStream {
public:
    virtual int Write(const void* buffer, int count) = 0;  // bytes written, -1 on error
    // Formats like SString::Format and writes the result; returns its length.
    int Printf(const char* format, ...);
    int PrintfV(const char* format, va_list args);
protected:
    ~SOStream() {}
};

class SIOStream : public SIStream, public SOStream {
public:
    virtual int Seek(int offset, int origin) = 0;  // origin 0 start, 1 current, 2 end
    virtual int Size() = 0;
    virtual int Tell() = 0;
    virtual int Lock(unsigned offset, unsigned count) = 0;
    virtual int Unlock(unsigned offset, unsigned count) = 0;
    virtual int Truncate(int position) = 0;
    virtual int Close() = 0;
protected:
    ~SIOStream() {}
};
