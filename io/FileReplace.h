// Replacing a file whole: the new bytes go to a temporary file beside the target, which is moved
// into place once complete, so the target is never seen half written. It never removes what is
// in the target's place: a folder there is refused. It writes no bytes itself; the callers
// (screenshots, the tools' writers) do.
#pragma once

#include <string>

// A name beside target for its temporary file that no other writer picks: the target's name, the
// clock and a counter, ending in ".part".
std::string TemporaryName(const std::string& target);

// Moves the complete temporary file over target, replacing a file there: in one step where rename
// replaces (POSIX); elsewhere the old file is moved aside and removed only once the new one is in
// place. A folder in target's place is refused and left as it is. False with the system's reason
// ("Is a directory", "No such file or directory") in problem; the temporary file is then still
// there, for the caller to remove.
bool MoveIntoPlace(const std::string& temporary, const std::string& target, std::string* problem);

// Whether a file can be written at target: no folder is in its place, and a temporary file can be
// made beside it (made and removed at once). False with the system's reason in problem.
bool CanReplace(const std::string& target, std::string* problem);
