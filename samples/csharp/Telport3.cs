// Telport3.cs - Telport3.dll for C# hosts (.NET Framework, .NET, Mono), 32- and
// 64-bit. The guide for host developers: docs/INTEGRATION.en.md (Japanese:
// docs/INTEGRATION.md).
//
//  - Constants and records mirror interface/telport3.h; the tests compile this file
//    with mcs and compare every record's size and field offsets and every constant
//    with the C header's, for 4- and 8-byte pointers.
//  - Records keep their texts as byte arrays: the library's texts are Shift-JIS (code
//    page 932) whatever the system's code page, and CharSet.Ansi would decode them
//    with the system's ANSI code page. Decode with ShiftJis (below).
//  - Build the host for the architecture of the Telport3.dll beside it (x86 with the
//    32-bit DLL, x64 with the 64-bit one), not AnyCPU.
//  - Notifications arrive through SendMessage from the library's receive thread:
//    override WndProc, copy the TNotifyData and its text, return at once, and react
//    later (BeginInvoke / PostMessage). Never close a line inside its notification
//    handler; close from the UI thread that loaded the library.
using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Kovato.Telport3
{
    public static class Native
    {
        public const string Dll = "Telport3.dll";

        public const uint TELPORT3_VERSION = 0x02000009;

        // Notification messages
        public const int WM_CALLERNUMBER = 0x06BE; // 1726: one incoming call; Code is TP_CODE_CALLERNUMBER
        public const int WM_LINEERROR = 0x06C0; // 1728: a running line's error; Code is a TP_LINEERROR_*
        public const int WM_LINEINFO = 0x06C2;
        public const int TP_CODE_CALLERNUMBER = 12; // the Code of every WM_CALLERNUMBER
        public const char TP_REASON_OUT_OF_AREA = 'O'; // out of the display area, or not available
        public const char TP_REASON_WITHHELD = 'P'; // the caller withheld the number
        public const char TP_REASON_PUBLIC = 'C'; // public telephone
        public const char TP_REASON_DEVICE_S = 'S'; // passed through as the device sent it (serial devices)
        public const char TP_REASON_RING_ONLY = '$'; // ALEXON devices: a ring without any number

        // Results of OpenCommLine / OpenCommLineEx
        public const int TP_OPEN_OK = 0; // open; its receive thread runs
        public const int TP_OPEN_PORT_FAILED = 1; // COM port absent or held by another program
        public const int TP_OPEN_QUEUE_FAILED = 2; // setting the port's queue sizes failed
        public const int TP_OPEN_TIMEOUTS_FAILED = 3; // setting the port's time-outs failed
        public const int TP_OPEN_GETSTATE_FAILED = 4; // reading the port's settings failed
        public const int TP_OPEN_SETSTATE_FAILED = 5; // applying the port's settings failed
        public const int TP_OPEN_EVENTMASK_FAILED = 6; // setting the port's event mask failed
        public const int TP_OPEN_DTR_FAILED = 7; // raising DTR failed (NDA family only)
        public const int TP_OPEN_UNSUPPORTED = 10; // type code serves no family
        public const int TP_OPEN_BAD_LINE = 11;
        public const int TP_OPEN_LINE_BUSY = 12;
        public const int TP_OPEN_NO_WINDOW = 13; // the host window handle names no window
        public const int TP_OPEN_USB_DRIVER_MISSING = 31;
        public const int TP_CLOSE_DONE = 1;

        // Results of GetHistory / GetHistoryEx
        public const int TP_HISTORY_OK = 0; // read (also when empty); count = records written
        public const int TP_HISTORY_FAILED = 1; // the list could not be read; count unchanged
        public const int TP_HISTORY_UNSUPPORTED = 10; // the line's device keeps no readable list

        // Line errors (WM_LINEERROR Code)
        public const int TP_LINEERROR_BREAK = 1; // CE_BREAK:    a break signal was received
        public const int TP_LINEERROR_FRAME = 2; // CE_FRAME:    framing error
        public const int TP_LINEERROR_RXPARITY = 3; // CE_RXPARITY: parity error
        public const int TP_LINEERROR_RXOVER = 4; // CE_RXOVER:   input buffer overflow
        public const int TP_LINEERROR_OVERRUN = 5; // CE_OVERRUN:  character-buffer overrun, data lost
        public const int TP_LINEERROR_TXFULL = 6; // CE_TXFULL:   output buffer full
        public const int TP_LINEERROR_IOE = 7; // CE_IOE:      I/O error talking to the device
        public const int TP_LINEERROR_MODE = 8; // CE_MODE:     mode not supported
        public const int TP_LINEERROR_PTO = 9; // CE_PTO:      parallel port time-out
        public const int TP_LINEERROR_DNS = 10; // CE_DNS:      parallel device not selected
        public const int TP_LINEERROR_USB_LOAD = 311; // ITUSB.DLL did not load
        public const int TP_LINEERROR_USB_ENTRY = 312; // an entry of ITUSB.DLL is missing
        public const int TP_LINEERROR_USB_OTHER = 313; // the device did not open or refused to notify calls, or polling it failed
        public const int TP_LINEERROR_REOPEN = 320; // the line was not opened again after an NDA history read
        public const int TP_LINEERROR_DEVICE_GONE = 321; // the device went away: DSR and DCD fell, or the port failed

        // Line slots and OpenCommLineEx arguments
        public const int TP_LINE_COUNT = 2; // line indexes 0 and 1; the plain exports use line 0
        public const int TP_CTISET_PLAIN = 0; // "AT$D12" / "AT$A16", "AT$B16", "AT$C16"
        public const int TP_CTISET_ON = 1; // "AT$D12=0" / "AT$A16=1", ... (what OpenCommLine passes)
        public const int TP_KINDS_STANDARD = 0; // the first 46 kinds (any value but 1)
        public const int TP_KINDS_EXTENDED = 1; // all 48: adds ALEXON ALEX-TD505 and ALEXON ALEX-128/HG
        public const int TP_KINDS_STANDARD_COUNT = 46;
        public const int TP_KINDS_EXTENDED_COUNT = 48;
        public const int TP_DIAL_PORTS_1_2 = 0x8003;
        public const int TP_DIAL_PORTS_1_2_3 = 0x8007;

        // Device type codes (TKindRecord.TypeCode, OpenCommLine's type)
        public const int TP_TYPE_NTT_ND_ADAPTER20 = 1; // NTT number display adapter 20
        public const int TP_TYPE_NTT_ND_ADAPTER30 = 2; // NTT number display adapter 30
        public const int TP_TYPE_NIKKO_ALOHA_PC1 = 4; // Nikko Denki Aloha PC1
        public const int TP_TYPE_NIKKO_ALOHA_USB = 7; // Nikko Denki Aloha USB (a COM port)
        public const int TP_TYPE_NIKKO_ALOHA_ND4 = 9; // Nikko Denki Aloha ND4
        public const int TP_TYPE_NIKKO_ALOHA_ND5 = 1010; // Nikko Denki Aloha ND5
        public const int TP_TYPE_IODATA_NDA_P1 = 3; // I-O DATA NDA-P1
        public const int TP_TYPE_FSYSTEMS_FS_A01 = 5; // F-Systems FS-A01
        public const int TP_TYPE_FSYSTEMS_FS_A02 = 8; // F-Systems FS-A02
        public const int TP_TYPE_ITJUTAKU_USBCID3 = 6; // USBCID3-JP (a COM port)
        public const int TP_TYPE_ALEXON_TD503A = 15; // ALEXON ALEX-TD503 alpha
        public const int TP_TYPE_ALEXON_TD603 = 19;
        public const int TP_TYPE_ALEXON_TD601 = 22;
        public const int TP_TYPE_ALEXON_TD451 = 23;
        public const int TP_TYPE_ALEXON_TD101 = 24;
        public const int TP_TYPE_ALEXON_TD121 = 25;
        public const int TP_TYPE_ALEXON_TD480 = 26;
        public const int TP_TYPE_ALEXON_TD580 = 27;
        public const int TP_TYPE_ALEXON_TD680 = 28;
        public const int TP_TYPE_ALEXON_TD780 = 29;
        public const int TP_TYPE_ALEXON_TDC200 = 60;
        public const int TP_TYPE_ALEXON_TD505 = 14; // extended mode only
        public const int TP_TYPE_ALEXON_128HG = 10; // ALEXON ALEX-128/HG, extended mode only
        public const int TP_TYPE_NTT_INSMATE_V8DSU = 13; // NTT INS-Mate V-8DSU
        public const int TP_TYPE_NTT_INSMATE_D4 = 16; // NTT INS-Mate D-4
        public const int TP_TYPE_NTT_INSMATE_V30DSU = 17; // NTT INS-Mate V-30DSU
        public const int TP_TYPE_NTT_INSMATE_V30TOWER = 20; // NTT INS-Mate V30Tower
        public const int TP_TYPE_NTT_INSMATE_V30SLIM = 70; // NTT INS-Mate V30Slim
        public const int TP_TYPE_NTT_INSMATE_V70DSU = 18; // NTT INS-Mate V-70DSU
        public const int TP_TYPE_NTT_INSMATE_V70MAX = 21; // NTT INS-Mate V70MAX
        public const int TP_TYPE_NTT_INSMATE_V70GMAX = 71; // NTT INS-Mate V70G-MAX
        public const int TP_TYPE_ATERM_IT40D = 30; // NEC Aterm IT40/D
        public const int TP_TYPE_ATERM_IT60D = 31; // NEC Aterm IT60(L)/D
        public const int TP_TYPE_ATERM_IT75D = 33; // NEC Aterm IT75/D
        public const int TP_TYPE_ATERM_ITX70D = 35; // NEC Aterm ITX70/D and ITX80/D
        public const int TP_TYPE_ATERM_ITX92BT = 37;
        public const int TP_TYPE_ATERM_ITX72 = 39;
        public const int TP_TYPE_ATERM_ITX62 = 41;
        public const int TP_TYPE_ATERM_IT31L = 43;
        public const int TP_TYPE_ATERM_IT21L = 45;
        public const int TP_TYPE_ATERM_IT42 = 47;
        public const int TP_TYPE_NTTME_MN128 = 50; // NTT-ME MN128 series
        public const int TP_TYPE_ATERM_IT60D_USB = 32; // NEC Aterm IT60(L)/D (USB)
        public const int TP_TYPE_ATERM_IT75D_USB = 34; // NEC Aterm IT75/D (USB)
        public const int TP_TYPE_ATERM_ITX70D_USB = 36; // NEC Aterm ITX70/D and ITX80/D (USB)
        public const int TP_TYPE_ATERM_ITX92BT_USB = 38;
        public const int TP_TYPE_ATERM_ITX72_USB = 40;
        public const int TP_TYPE_ATERM_ITX62_USB = 42;

        // Records

        // Layout checks, in C and C++ of every standard

        // ---- Exports (stdcall, undecorated names). Call them from the UI thread.

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern void GetTelport3Version(out int version);

        // count 0: stores the number of kinds; buffer may be IntPtr.Zero. Otherwise fills
        // that many 68-byte records. See GetKinds below.
        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern void GetKinds2(int mode, ref int count, IntPtr buffer);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int OpenCommLine(IntPtr host, int port, int type);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int OpenCommLineEx(int index, IntPtr host, int port, int type, int ctiSet);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int CloseCommLine();

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int CloseCommLineEx(int index);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int GetHistory(int reserved, ref int count, [In, Out] THistoryRecord[] buffer);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
        public static extern int GetHistoryEx(int index, ref int count, [In, Out] THistoryRecord[] buffer);

        // The number's digits are ASCII, the same in every code page.
        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true, CharSet = CharSet.Ansi)]
        public static extern void TelportDial(int port, string number);

        [DllImport(Dll, CallingConvention = CallingConvention.StdCall, ExactSpelling = true, CharSet = CharSet.Ansi)]
        public static extern void TelportDialEx(int index, int port, string number);

        [DllImport("kernel32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
        private static extern IntPtr LoadLibraryW(string path);

        // Loads Telport3.dll from its full path before the first call, so that the
        // DllImports above bind to that file and no search runs. Returns false (see
        // Marshal.GetLastWin32Error) when it does not load.
        public static bool Preload(string fullPath)
        {
            return LoadLibraryW(fullPath) != IntPtr.Zero;
        }

        // Both GetKinds2 calls: the kinds in the order to list them.
        public static TKindRecord[] GetKinds(int mode)
        {
            int count = 0;
            GetKinds2(mode, ref count, IntPtr.Zero);
            if (count <= 0)
                return new TKindRecord[0];
            int size = Marshal.SizeOf(typeof(TKindRecord));
            IntPtr buffer = Marshal.AllocHGlobal(size * count);
            try {
                GetKinds2(mode, ref count, buffer);
                var kinds = new TKindRecord[count];
                for (int i = 0; i < count; ++i)
                    kinds[i] = (TKindRecord)Marshal.PtrToStructure(new IntPtr(buffer.ToInt64() + (long)i * size),
                                                                 typeof(TKindRecord));
                return kinds;
            } finally {
                Marshal.FreeHGlobal(buffer);
            }
        }
    }

    // lParam of every notification: 12 bytes in a 32-bit process, 16 in a 64-bit one.
    // It and its text live only until the window procedure returns.
    [StructLayout(LayoutKind.Sequential)]
    public struct TNotifyData
    {
        public int Code;   // TP_CODE_CALLERNUMBER or a TP_LINEERROR_* code
        public int Length; // bytes of Text without the terminating zero
        public IntPtr Text; // zero-terminated Shift-JIS: ShiftJis.Decode(Text, Length)
    }

    // One device kind as GetKinds2 writes it: 68 bytes.
    [StructLayout(LayoutKind.Sequential)]
    public struct TKindRecord
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 50)] public byte[] Name; // Shift-JIS, zero-padded
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Reserved;
        public int TypeCode;     // pass to OpenCommLine / OpenCommLineEx
        public int HistoryCount; // records GetHistoryEx returns; 0: none
        public int DialFlags;    // 0: cannot dial out
        public int USBFlag;      // 1: USB, the port number is ignored
        public string NameText { get { return ShiftJis.DecodeField(Name); } }
    }

    // One stored call as GetHistoryEx writes it: 34 bytes of ASCII.
    [StructLayout(LayoutKind.Sequential)]
    public struct THistoryRecord
    {
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 16)] public byte[] Number; // digits or "P"/"C"/"O"
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 4)] public byte[] Year;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Month;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Day;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Zero1;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Hour;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Minute;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Second;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 2)] public byte[] Zero2;
    }

    // The library's texts are Shift-JIS (code page 932) on every system. On .NET Core
    // and .NET 5 or later, code page 932 needs the System.Text.Encoding.CodePages
    // package and, once at start-up,
    //     Encoding.RegisterProvider(CodePagesEncodingProvider.Instance);
    // .NET Framework has it built in.
    public static class ShiftJis
    {
        public static Encoding Encoding { get { return Encoding.GetEncoding(932); } }

        // A notification's text; call inside the window procedure, before returning.
        public static string Decode(IntPtr text, int length)
        {
            if (text == IntPtr.Zero || length <= 0)
                return "";
            var bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return Encoding.GetString(bytes);
        }

        // A zero-padded fixed field (TKindRecord.Name).
        public static string DecodeField(byte[] field)
        {
            if (field == null)
                return "";
            int n = Array.IndexOf(field, (byte)0);
            return Encoding.GetString(field, 0, n < 0 ? field.Length : n);
        }
    }
}
