// FileWatch on Windows: not served yet. FileWatchOpen returns null, so a program asking for a
// watch learns that it has none; the other calls accept that null.
#include "platform/FileWatch.h"

FileWatch* FileWatchOpen() {
    return nullptr;
}
void FileWatchClose(FileWatch*) {}
bool FileWatchAdd(FileWatch*, const std::string&) {
    return false;
}
void                     FileWatchClear(FileWatch*) {}
std::vector<std::string> FileWatchPoll(FileWatch*) {
    return {};
}
