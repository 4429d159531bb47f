// GetHistoryEx of one line: the stored calls of its device, by family.
#pragma once

#include <cstdint>

#include "telport3_types.h"

// Reads the stored calls of line index into buffer (room for *count records).
// Returns TP_HISTORY_OK with *count set to the records written, TP_HISTORY_FAILED with
// *count untouched, or TP_HISTORY_UNSUPPORTED (buffer and *count untouched).
int32_t ReadLineHistory(int32_t index, int32_t *count, THistoryRecord *buffer);
