// The letter-case-blind file look-up over the folder queries of io/Folder.h.
#include "io/FindFile.h"

#include "io/Folder.h"

#include <cctype>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool IsKind(const fs::path& path, bool folder) {
    std::string name = path.string();
    return folder ? PathIsFolder(name.c_str()) : PathIsFile(name.c_str());
}

// The entry of folder named part (a folder or a file, as asked): the exact name when it exists,
// else the lowest name equal to it but for letter case. False when there is none.
bool FindEntry(const fs::path& folder, const std::string& part, bool wantFolder, fs::path* found) {
    fs::path exact = folder / part;
    if (IsKind(exact, wantFolder)) {
        *found = exact;
        return true;
    }
    std::vector<std::string> entries;
    std::string              best;
    ListFolder(folder.string().c_str(), &entries);
    for (const std::string& entry : entries) {
        if (SameIgnoringCase(entry, part) && (best.empty() || entry < best) &&
            IsKind(folder / entry, wantFolder))
            best = entry;
    }
    if (best.empty())
        return false;
    *found = folder / best;
    return true;
}

} // namespace

std::string FindIgnoringCase(const std::string& base, const std::vector<std::string>& parts) {
    fs::path at = base.empty() ? fs::path(".") : fs::path(base);
    fs::path shown = base.empty() ? fs::path() : fs::path(base);
    for (size_t i = 0; i < parts.size(); ++i) {
        fs::path next;
        if (!FindEntry(at, parts[i], i + 1 < parts.size(), &next))
            return std::string();
        at = next;
        shown /= next.filename();
    }
    return shown.string();
}
