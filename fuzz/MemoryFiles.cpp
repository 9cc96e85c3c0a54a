// fopen, fileno, fstat and the texture look-up's folder queries for the fuzz targets that read
// their input from memory (MemoryFiles.h).
#include "MemoryFiles.h"

#include "io/FileStream.h"
#include "resource/Kernel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

extern "C" FILE* __real_fopen(const char* name, const char* mode);
extern "C" int   __real_fileno(FILE* file);
extern "C" int   __real_fstat(int descriptor, struct stat* status);

namespace {

struct Bytes {
    const uint8_t* data;
    size_t         size;
};

// One open memory stream. The slots are kept for the whole run with their stdio buffers, so an
// open costs no allocation beyond the stream's own.
struct OpenFile {
    FILE*   stream; // null while the slot is free
    Bytes   bytes;
    off64_t position;
    int     descriptor; // what fileno gives: below -1, so no system call takes it
    char    buffer[BUFSIZ];
};

struct ServedFile {
    std::string name;
    Bytes       bytes;
};

std::vector<ServedFile>                served; // names unique; kept with its storage
std::vector<std::unique_ptr<OpenFile>> slots;

// The served file of that name, or null.
ServedFile* FindServed(const char* name) {
    for (ServedFile& file : served) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

// The slot of an open memory stream, or null for any other stream.
OpenFile* FindStream(FILE* stream) {
    for (const auto& slot : slots) {
        if (slot->stream && slot->stream == stream)
            return slot.get();
    }
    return nullptr;
}

// A path in the working folder without its leading "./" parts; "." gives "".
const char* InWorkingFolder(const char* path) {
    while (path[0] == '.' && path[1] == '/')
        path += 2;
    return std::strcmp(path, ".") == 0 ? "" : path;
}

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
    static_cast<OpenFile*>(cookie)->stream = nullptr; // stdio no longer touches the buffer
    return 0;
}

} // namespace

void ServeFromMemory(const std::vector<FuzzFile>& files) {
    served.clear();
    for (const FuzzFile& file : files) {
        ServedFile* known = FindServed(file.name.c_str());
        if (known)
            known->bytes = Bytes{file.data, file.size}; // a later file replaces an earlier one
        else
            served.push_back(ServedFile{file.name, Bytes{file.data, file.size}});
    }
}

extern "C" FILE* __wrap_fopen(const char* name, const char* mode) {
    if (name && mode && std::strcmp(mode, "rb") == 0) {
        const ServedFile* found = FindServed(name);
        if (found) {
            OpenFile* file = nullptr;
            for (size_t i = 0; i < slots.size() && !file; ++i) {
                if (!slots[i]->stream)
                    file = slots[i].get();
            }
            if (!file) {
                slots.push_back(std::make_unique<OpenFile>());
                file = slots.back().get();
                file->descriptor = -1 - static_cast<int>(slots.size());
            }
            cookie_io_functions_t functions = {ReadFile, nullptr, SeekFile, CloseFile};
            FILE*                 stream = fopencookie(file, "rb", functions);
            if (stream) {
                setvbuf(stream, file->buffer, _IOFBF, sizeof file->buffer);
                file->stream = stream;
                file->bytes = found->bytes;
                file->position = 0;
            }
            return stream;
        }
    }
    return __real_fopen(name, mode);
}

// The loaders check counts against the bytes left in a file, which they take from fstat of the
// stream's descriptor: a memory stream has none of its own, so it gets one that only fstat knows.
extern "C" int __wrap_fileno(FILE* file) {
    OpenFile* open = FindStream(file);
    return open ? open->descriptor : __real_fileno(file);
}

extern "C" int __wrap_fstat(int descriptor, struct stat* status) {
    for (const auto& slot : slots) {
        const OpenFile* file = slot.get();
        if (file->stream && file->descriptor == descriptor) {
            std::memset(status, 0, sizeof *status);
            status->st_mode = S_IFREG | 0444;
            status->st_nlink = 1;
            status->st_size = static_cast<off_t>(file->bytes.size);
            return 0;
        }
    }
    return __real_fstat(descriptor, status);
}

// The texture look-up (io/Folder.h) sees the working folder holding the served files and
// nothing else; their names are plain, so no folder lies within it. The wrapped names are the
// functions' linker names.
extern "C" bool __wrap__Z10PathIsFilePKc(const char* path) {
    return FindServed(InWorkingFolder(path)) != nullptr;
}

extern "C" bool __wrap__Z12PathIsFolderPKc(const char* path) {
    return *InWorkingFolder(path) == 0;
}

extern "C" void
__wrap__Z10ListFolderPKcPSt6vectorINSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEESaIS7_EE(
    const char* folder, std::vector<std::string>* names) {
    if (*InWorkingFolder(folder) != 0)
        return;
    for (const ServedFile& file : served)
        names->push_back(file.name);
}

void CheckMemoryFiles() {
    static const uint8_t bytes[] = {1, 2, 3, 4, 5};
    ServeFromMemory({FuzzFile{"probe", bytes, sizeof bytes}});
    {
        CFileStream stream;
        uint8_t     read[2] = {};
        FUZZ_CHECK(stream.Open("probe", FileModeRead));
        FUZZ_CHECK(BytesLeft(&stream) == 5);
        FUZZ_CHECK(stream.Read(read, 1, 2) == 2 && read[0] == 1 && read[1] == 2);
        FUZZ_CHECK(BytesLeft(&stream) == 3);
        FUZZ_CHECK(stream.Seek(1, 2) == 0 && BytesLeft(&stream) == -1); // past the end
        FUZZ_CHECK(stream.Seek(-1, 2) == 0 && stream.ReadByte() == 5 && stream.ReadByte() == -1);
    }
    for (const auto& slot : slots)
        FUZZ_CHECK(slot->stream == nullptr);
    // The texture look-up finds a served file by its name in any letter case, and no other.
    ServeFromMemory({FuzzFile{"2.MES", bytes, 0}, FuzzFile{"Steel.tga", bytes, 0}});
    std::string path, places;
    FUZZ_CHECK(CKernel::FindTextureFile("STEEL", "2.MES", &path, &places) == TextureLookupFound);
    FUZZ_CHECK(path == "Steel.tga");
    FUZZ_CHECK(CKernel::FindTextureFile("2", "2.MES", &path, &places) == TextureLookupMissing);
    FUZZ_CHECK(CKernel::FindTextureFile("sub/Steel", "2.MES", &path, &places) ==
               TextureLookupMissing);
    ServeFromMemory({});
}
