// TPDFHelp: the operation guide viewer ("操作ガイド.pdf" in the tool's folder, shown
// by the PDF reader). So far the entry points the windows call: the guide file is
// set up and a help context is asked for; showing the guide comes with the viewer.
#ifndef LINTEST_PDF_HELP_H
#define LINTEST_PDF_HELP_H

#include <windows.h>

#include <string>

namespace lintest {

class TPDFHelp {
public:
    explicit TPDFHelp(const std::wstring &guideFile) : GuideFile(guideFile) {}
    // Help for a context: 16 first page, 17 detail dialog, 18 second page, 999 menu
    // and version dialog. Returns whether the guide was shown (not yet: false).
    bool ShowContext(HWND owner, int helpContext);
    // Closes the document the reader shows for the tool, if any.
    void CloseDocument() {}
    std::wstring GuideFile;
    int LastContext = 0; // the context asked for last
};

} // namespace lintest

#endif
