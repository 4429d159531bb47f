// USB and ITMUX families: the open's driver check and the close.
#pragma once

#include <windows.h>

#include <cstdint>

#include "kinds.h"

int32_t OpenUsbLine(int32_t index, HWND host, tp::Family family);
void CloseUsbLine(int32_t index, tp::Family family);
