// THints: the controls' hint texts as tooltips, with the application's timing (HintPause,
// HintShortPause, HintHidePause).
#ifndef LINTEST_HINTS_H
#define LINTEST_HINTS_H

#include <windows.h>

#include <string>

namespace lintest {

class TApplication;

class THints {
public:
    THints(HWND owner, const TApplication &app);
    ~THints();
    THints(const THints &) = delete;
    THints &operator=(const THints &) = delete;
    void Set(HWND control, const std::wstring &text);

private:
    HWND tips_;
};

} // namespace lintest

#endif
