// TDialForm: the prompt a USB-family dial shows while the device waits for the user
// to lift the telephone's handset. "ダイヤル発信", two labels and a Cancel button.
// The library-wide DialForm (exported as _DialForm) points at the open prompt, or is
// null while there is none.
#pragma once

#include <windows.h>

#include <cstdint>

class TDialForm {
public:
    // Creates the prompt (hidden), FormCreate included. Null when the window could
    // not be created. The form belongs to its window: closing it frees the form.
    static TDialForm *Create();

    // Shows it modeless and brings it to the foreground.
    void Show();
    // Closes it: FormClose frees the form and clears DialForm.
    void Close();

    HWND Handle() const { return hwnd_; }
    // Set by btnCancelClick, cleared by FormCreate.
    volatile int32_t CancelRequested = 0;

private:
    TDialForm() = default;
    ~TDialForm();
    TDialForm(const TDialForm &) = delete;
    TDialForm &operator=(const TDialForm &) = delete;

    void FormCreate();
    void btnCancelClick() { CancelRequested = 1; }
    void FormClose();
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    HWND imgIcon = nullptr;
    HWND lblMsg1 = nullptr;
    HWND lblMsg2 = nullptr;
    HWND btnCancel = nullptr;
    HFONT font_ = nullptr;
    HICON icon_ = nullptr;
    // Set once the window exists: from then on the window frees the form.
    bool ownedByWindow_ = false;
};

// The open prompt, or null (the variable the library exports as _DialForm).
TDialForm *DialForm();

// True while form is the open prompt (the user may have closed it meanwhile).
bool DialFormIsOpen(const TDialForm *form);
