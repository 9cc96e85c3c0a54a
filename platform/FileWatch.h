// Watching a few files for changes through the system's change notification (inotify on Linux),
// polled without ever blocking. It reads no file and says nothing about what changed inside one.
#pragma once

#include <string>
#include <vector>

struct FileWatch; // the system's notification and the paths watched

// A watch on no file yet; null where the system gives no change notification (the Windows build).
FileWatch* FileWatchOpen();
// Stops watching and frees the watch; null is ignored.
void FileWatchClose(FileWatch* watch);

// Watches path through its folder: a change is a file of that name written and closed, or moved
// into the folder (as editors and tools save by renaming a finished file into place). False when
// the folder cannot be watched.
bool FileWatchAdd(FileWatch* watch, const std::string& path);
// Watches no file any more; changes not yet polled are dropped.
void FileWatchClear(FileWatch* watch);
// The watched paths, as given to FileWatchAdd, that changed since the last poll, each once, in the
// order first seen; empty when none did. Returns at once.
std::vector<std::string> FileWatchPoll(FileWatch* watch);
