// The viewer's keys as one table: each row names its keys, says what they do and points at the
// action; the key handler, the usage text, the on-screen key list (H) and the list that test
// scripts press (--list-keys) all come from it. Nothing here reads input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CViewerApplication;

struct ViewerKey {
    int         codes[2]; // VK_ codes ('A'..'Z' for letters); 0 where there is no second
    const char* label;    // the keys as the help shows them: "Page Down / N"
    const char* help;     // what they do, in a few words
    void (CViewerApplication::*action)(); // null: handled by the window itself (Escape)
};

extern const ViewerKey viewerKeys[];
extern const size_t    viewerKeyCount;

// The row whose codes hold virtualKey, or null.
const ViewerKey* FindViewerKey(int virtualKey);
// The key list, one line a row, label and help in two columns, each line starting with indent;
// with tabbed, a tab separates the columns (for the overlay), else spaces.
std::vector<std::string> ViewerKeyLines(const char* indent, bool tabbed = false);
// Every key of the table by its X keysym name ("Next", "space", "n"), one a line, for scripts
// that press them; the keys handled by the window itself (Escape) are left out.
std::string ViewerKeyNames();
