/* Linked by an MSVC-style linker (lld-link) against Telport3.lib, with no C runtime:
 * proves that the shipped .lib resolves the functions for link.exe-style toolchains,
 * both through dllimport declarations and through plain ones (import thunks).
 * Declares the two functions itself: no Windows SDK is needed to build it. */
#ifdef TP_PROBE_DLLIMPORT
#define TP_IMPORT __declspec(dllimport)
#else
#define TP_IMPORT
#endif

TP_IMPORT void __stdcall GetTelport3Version(int *version);
TP_IMPORT int __stdcall OpenCommLineEx(int index, void *host, int port, int type, int cti);
TP_IMPORT int __stdcall CloseCommLineEx(int index);

int __stdcall probe_entry(void)
{
    int version = 0;
    GetTelport3Version(&version);
    if (OpenCommLineEx(0, 0, 3, 2, 1) == 0)
        CloseCommLineEx(0);
    return version;
}
