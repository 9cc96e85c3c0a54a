// TempFile: unique names under the temporary folder.
#include "support/TempFile.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::atomic<int> counter{0};

} // namespace

TempFile::TempFile(const std::string& extension) {
    auto folder = std::filesystem::temp_directory_path();
    path = (folder /
            ("vorn-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + extension))
               .string();
}

TempFile::TempFile(const std::vector<uint8_t>& bytes, const std::string& extension)
    : TempFile(extension) {
    Write(bytes);
}

TempFile::~TempFile() {
    std::remove(path.c_str());
}

void TempFile::Write(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> TempFile::ReadAll() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}
