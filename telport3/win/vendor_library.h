// Where the library finds a vendor's DLL that a host application ships (NDA_P1.dll):
// beside Telport3.dll, else beside the host's executable. Never the current
// directory and never the system search path: a file planted in whatever folder the
// host happens to be working in must not run inside it.
#pragma once

#include <windows.h>

#include <string>

// Full path of fileName in the folder of this library, or else in the folder of the
// host's executable; "" when it is in neither.
std::string FindVendorLibrary(const char *fileName);

// Loads the file found by FindVendorLibrary, by that full path; null when absent or
// when it does not load.
HMODULE LoadVendorLibrary(const char *fileName);
