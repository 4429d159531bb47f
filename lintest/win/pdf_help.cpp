/*
 * Records the help context asked for; showing always reports false.
 */
#include "pdf_help.h"

namespace lintest {

bool TPDFHelp::ShowContext(HWND, int helpContext)
{
    LastContext = helpContext;
    return false;
}

} // namespace lintest
