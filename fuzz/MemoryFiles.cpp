// fopen for the fuzz targets that read their input from memory (MemoryFiles.h).
#include "MemoryFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <sys/types.h>

extern "C" FILE* __real_fopen(const char* name, const char* mode);

namespace {

struct Bytes {
    const uint8_t* data;
    size_t         size;
};

struct OpenFile {
    Bytes   bytes;
    off64_t position;
};

std::map<std::string, Bytes> served;

ssize_t ReadFile(void* cookie, char* buffer, size_t size) {
    OpenFile* file = static_cast<OpenFile*>(cookie);
    if (file->position >= static_cast<off64_t>(file->bytes.size))
        return 0;
    size_t left = file->bytes.size - static_cast<size_t>(file->position);
    size_t count = size < left ? size : left;
    std::memcpy(buffer, file->bytes.data + file->position, count);
    file->position += static_cast<off64_t>(count);
    return static_cast<ssize_t>(count);
}

int SeekFile(void* cookie, off64_t* offset, int whence) {
    OpenFile* file = static_cast<OpenFile*>(cookie);
    off64_t   base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? file->position
                                          : static_cast<off64_t>(file->bytes.size);
    if (*offset < -base) { // before the start, as a file refuses it
        errno = EINVAL;
        return -1;
    }
    file->position = base + *offset;
    *offset = file->position;
    return 0;
}

int CloseFile(void* cookie) {
    delete static_cast<OpenFile*>(cookie);
    return 0;
}

} // namespace

void ServeFromMemory(const std::vector<FuzzFile>& files) {
    served.clear();
    for (const FuzzFile& file : files)
        served[file.name] = Bytes{file.data, file.size}; // a later file replaces an earlier one
}

extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
    if (name && mode && std::strcmp(mode, "rb") == 0) {
        auto found = served.find(name);
        if (found != served.end()) {
            cookie_io_functions_t functions = {ReadFile, nullptr, SeekFile, CloseFile};
            return fopencookie(new OpenFile{found->second, 0}, "rb", functions);
        }
    }
    return __real_fopen(name, mode);
}
