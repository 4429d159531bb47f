// The one window procedure of every form of the tool (main window, dialogs): a form
// is a class with a constructor (HWND, TToolContext &) and a Dispatch; see main_form.h
// for the pattern.
#ifndef LINTEST_FORM_WINDOW_H
#define LINTEST_FORM_WINDOW_H

#include <windows.h>

namespace lintest {

struct TToolContext;

// The window procedure of a form class: the form object is made from the tool context
// passed at creation (lpCreateParams), every message goes to its Dispatch, and the
// object is deleted with the window. No exception crosses the system's code: the window
// closes instead. A form makes this procedure its friend when Dispatch is private.
template <class Form> LRESULT CALLBACK FormWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Form *form = reinterpret_cast<Form *>(GetWindowLongPtrW(wnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        auto *ctx = static_cast<TToolContext *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        form = new Form(wnd, *ctx);
        SetWindowLongPtrW(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    if (!form)
        return DefWindowProcW(wnd, msg, wParam, lParam);
    LRESULT result = 0;
    try {
        result = form->Dispatch(msg, wParam, lParam);
    } catch (...) {
        PostMessageW(wnd, WM_CLOSE, 0, 0);
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(wnd, GWLP_USERDATA, 0);
        delete form;
    }
    return result;
}

// The form object of a window made on FormWindowProc<Form>: its opener hands it what
// it needs (FormCreate) after the window is made and before it shows.
template <class Form> Form *FormOf(HWND wnd) { return reinterpret_cast<Form *>(GetWindowLongPtrW(wnd, GWLP_USERDATA)); }

} // namespace lintest

#endif
