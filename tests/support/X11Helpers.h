// Test helpers that act like a window manager and a user: find a window by title, ask it to close.
#pragma once
#include <string>

namespace Dravo::Desktop {

// The X window of the process whose WM_NAME is exactly the title (0 when there is none).
unsigned long FindWindowByTitle(const std::string& title, long pid);

// Sends WM_DELETE_WINDOW, as a window manager does when the close button is clicked.
bool SendCloseRequest(unsigned long window);

// Runs a shell command (xdotool and the like) and returns its exit status.
int Shell(const std::string& command);

} // namespace Dravo::Desktop
