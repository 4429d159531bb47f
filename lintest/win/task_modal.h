// While a message box or a dialog of the tool is up, the tool's other windows are
// disabled (as for a task-modal box); afterwards they are enabled again. For a message
// box the active window and the keyboard focus are restored too, on every way out.
#pragma once

#include <windows.h>

#include <vector>

namespace lintest {

// Disables every visible, enabled top-level window of the calling thread but except;
// returns those it disabled, for EnableWindows.
std::vector<HWND> DisableThreadWindows(HWND except = nullptr);
// Enables again those of the windows that still exist.
void EnableWindows(const std::vector<HWND> &windows);

class TaskModalScope {
public:
    TaskModalScope();
    ~TaskModalScope();
    TaskModalScope(const TaskModalScope &) = delete;
    TaskModalScope &operator=(const TaskModalScope &) = delete;

private:
    HWND active_;
    HWND focus_;
    std::vector<HWND> disabled_;
};

} // namespace lintest
