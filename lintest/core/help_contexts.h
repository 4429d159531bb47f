// Help contexts of the tool's windows: the number each window hands to the guide
// viewer with a help request (F1, the Help menu). The viewer turns them into pages of
// the operation guide (pdf_help.h, HelpRequestContext and ContextPage).
#ifndef LINTEST_HELP_CONTEXTS_H
#define LINTEST_HELP_CONTEXTS_H

#include <cstdint>

namespace lintest {

constexpr int32_t kHelpContextSelectPage = 16;   // main window, device selection page
constexpr int32_t kHelpContextIpDetail = 17;     // IP line detail settings dialog
constexpr int32_t kHelpContextCallTestPage = 18; // main window, call test page
constexpr int32_t kHelpContextPortDiagnosis = 19; // port diagnosis dialog (File menu)
constexpr int32_t kHelpContextGuideStart = 999;  // Help menu and the version dialog

} // namespace lintest

#endif
