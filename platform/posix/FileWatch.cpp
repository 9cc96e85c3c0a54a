// FileWatch on Linux's inotify: one non-blocking descriptor, one watch per folder, events matched
// to the watched paths by folder and name. It does not follow a watched folder that is moved.
#include "platform/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <new>

struct FileWatch {
    int                                               descriptor = -1;
    std::map<int, std::map<std::string, std::string>> paths;   // folder watch: name -> path
    std::map<std::string, int>                        folders; // folder -> its watch
};

namespace {

const uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO;

void SplitPath(const std::string& path, std::string* folder, std::string* name) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        *folder = ".";
        *name = path;
        return;
    }
    *folder = slash == 0 ? "/" : path.substr(0, slash);
    *name = path.substr(slash + 1);
}

// Adds the path of each event in the buffer whose folder and name are watched, once.
void CollectChanges(const FileWatch& watch, const char* buffer, ssize_t length,
                    std::vector<std::string>* changed) {
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        auto folder = watch.paths.find(event->wd);
        if (folder == watch.paths.end() || event->len == 0)
            continue;
        auto file = folder->second.find(event->name);
        if (file == folder->second.end())
            continue;
        bool seen = false;
        for (const std::string& path : *changed)
            seen = seen || path == file->second;
        if (!seen)
            changed->push_back(file->second);
    }
}

} // namespace

FileWatch* FileWatchOpen() {
    int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    FileWatch* watch = new (std::nothrow) FileWatch;
    if (!watch) {
        close(descriptor);
        return nullptr;
    }
    watch->descriptor = descriptor;
    return watch;
}

void FileWatchClose(FileWatch* watch) {
    if (!watch)
        return;
    close(watch->descriptor); // removes every folder watch with it
    delete watch;
}

bool FileWatchAdd(FileWatch* watch, const std::string& path) {
    if (!watch || path.empty())
        return false;
    std::string folder, name;
    SplitPath(path, &folder, &name);
    if (name.empty())
        return false;
    auto known = watch->folders.find(folder);
    int  folderWatch = known != watch->folders.end()
                           ? known->second
                           : inotify_add_watch(watch->descriptor, folder.c_str(), kChanges);
    if (folderWatch < 0)
        return false;
    watch->folders[folder] = folderWatch;
    watch->paths[folderWatch][name] = path;
    return true;
}

void FileWatchClear(FileWatch* watch) {
    if (!watch)
        return;
    for (const auto& folder : watch->folders)
        inotify_rm_watch(watch->descriptor, folder.second);
    watch->folders.clear();
    watch->paths.clear();
    FileWatchPoll(watch); // what the removed watches queued goes unread
}

std::vector<std::string> FileWatchPoll(FileWatch* watch) {
    std::vector<std::string> changed;
    if (!watch)
        return changed;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t length = read(watch->descriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break; // EAGAIN: nothing more waits
        CollectChanges(*watch, buffer, length, &changed);
    }
    return changed;
}
