// CFileStream over C stdio.
#include "io/FileStream.h"

#include <climits>
#include <sys/stat.h>

namespace {

const char* const modeStrings[] = {"wb", "rb", "r+b"};

// The engine is single-threaded, so byte reads skip stdio's per-call locking; the TGA reader takes
// its run-length packet headers and repeated values through here.
#if defined(_WIN32)
inline int GetByte(FILE* file) {
    return _getc_nolock(file);
}
#else
inline int GetByte(FILE* file) {
    return getc_unlocked(file);
}
#endif

// The size of the open file as the system knows it, without moving the position (a seek would
// drop what the stream has buffered); -1 when it cannot be had.
#if defined(_WIN32)
int64_t FileSize(FILE* file) {
    struct _stat64 status;
    return _fstat64(_fileno(file), &status) == 0 ? status.st_size : -1;
}
#else
int64_t FileSize(FILE* file) {
    struct stat status;
    return fstat(fileno(file), &status) == 0 ? status.st_size : -1;
}
#endif

} // namespace

CFileStream::CFileStream() : file(nullptr), readSize(-1) {
    className = "CFileStream";
}

CFileStream::~CFileStream() {
    Close();
}

bool CFileStream::Open(const char* fileName, FileMode mode) {
    if (mode < FileModeWrite || mode > FileModeUpdate || !fileName)
        return false;
    file = std::fopen(fileName, modeStrings[mode]);
    readSize = -1;
    // A file opened for reading only keeps its size from here on, and the seek tells the C library
    // where the stream stands: BytesLeft, which loaders ask before every large record, then needs
    // no system call.
    if (file && mode == FileModeRead) {
        readSize = FileSize(file);
        std::fseek(file, 0, SEEK_SET);
    }
    return file != nullptr;
}

void CFileStream::Close() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
    readSize = -1;
}

int32_t CFileStream::Read(void* buffer, int32_t size, int32_t count) {
    if (size <= 0 || count <= 0)
        return 0;
    return static_cast<int32_t>(
        std::fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), file));
}

int32_t CFileStream::ReadString(char* buffer) {
    uint8_t length = 0;
    if (Read(&length, 1, 1) != 1)
        length = 0; // nothing was read: an empty text, never a stale length
    if (length)
        std::fread(buffer, 1, length, file);
    buffer[length] = 0;
    return length;
}

int32_t CFileStream::Write(const void* buffer, int32_t size, int32_t count) {
    if (size <= 0 || count <= 0)
        return 0;
    return static_cast<int32_t>(
        std::fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count), file));
}

int32_t CFileStream::WriteString(const char* text) {
    size_t full = 0;
    if (text)
        while (text[full])
            ++full;
    uint8_t length = static_cast<uint8_t>(full);
    Write(&length, 1, 1);
    if (length)
        Write(text, 1, length);
    return length;
}

int32_t CFileStream::ReadByte() {
    int c = GetByte(file);
    return c == EOF ? -1 : c;
}

int32_t CFileStream::WriteByte(int32_t value) {
    int c = std::fputc(value & 0xFF, file);
    return c == EOF ? -1 : c;
}

int32_t CFileStream::Seek(int32_t offset, int32_t origin) {
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2)
        return -1;
    return std::fseek(file, offset, whence[origin]) == 0 ? 0 : -1;
}

int32_t CFileStream::Tell() {
    long position = std::ftell(file);
    if (position < 0 || position > INT32_MAX)
        return -1;
    return static_cast<int32_t>(position);
}

int64_t BytesLeft(CFileStream* stream) {
    int32_t here = stream->Tell();
    if (here < 0)
        return -1;
    int64_t size = stream->readSize >= 0 ? stream->readSize : FileSize(stream->file);
    return size < here ? -1 : size - here;
}
