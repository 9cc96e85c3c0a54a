// CFileStream: one buffered standard-I/O file with counted reads and writes, length-prefixed
// strings and single bytes. Values pass byte for byte as they lie in memory (little-endian
// files on little-endian machines); the stream keeps no error state of its own.
#pragma once

#include "core/Unknown.h"

#include <cstdint>
#include <cstdio>

enum FileMode {
    FileModeWrite = 0,  // "wb": create or truncate
    FileModeRead = 1,   // "rb": existing file, reading
    FileModeUpdate = 2, // "r+b": existing file, reading and writing
};

class CFileStream : public CUnknown {
public:
    CFileStream();
    ~CFileStream() override; // closes the file

    // Opens name with the mode's string; false (and no file) when it cannot, or for an unknown
    // mode.
    virtual bool    Open(const char* fileName, FileMode mode);
    virtual void    Close();                                         // does nothing when closed
    virtual int32_t Read(void* buffer, int32_t size, int32_t count); // whole elements read
    // Reads a length byte and that many characters, then stores a terminating zero; returns the
    // length. The buffer must hold 256 bytes unless the file's texts are known to be shorter.
    virtual int32_t ReadString(char* buffer);
    virtual int32_t Write(const void* buffer, int32_t size,
                          int32_t count); // whole elements written
    // Writes a length byte and the text without its zero (one zero byte for a null text); returns
    // the length byte, the length modulo 256.
    virtual int32_t WriteString(const char* text);
    virtual int32_t ReadByte();               // 0 to 255, or -1 at the end
    virtual int32_t WriteByte(int32_t value); // the byte written, or -1
    virtual int32_t Seek(int32_t offset,
                         int32_t origin); // origin 0 start, 1 here, 2 end; 0 on success
    virtual int32_t Tell();               // position from the start, or -1

    FILE*   file;     // the open file, or null when closed
    int64_t readSize; // the size of a file opened for reading only, taken at Open; else -1
};

// Bytes from the current position to the end of the open file, or -1 when the position or the
// size cannot be had; the position and what the stream buffered are kept. The size is the
// system's (for a file opened for reading only, as it was at Open), so bytes still buffered for
// writing are not counted. Loaders check counts against it before they allocate.
int64_t BytesLeft(CFileStream* stream);
