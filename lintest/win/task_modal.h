// While a message box is up, the tool's other windows are disabled (as for a
// task-modal box); afterwards they are enabled again and the active window and the
// keyboard focus are restored, on every way out.
#pragma once

#include <windows.h>

#include <vector>

namespace lintest {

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
