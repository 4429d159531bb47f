{ Telport3.pas - Telport3.dll for Delphi and Free Pascal (Delphi mode) hosts,
  32- and 64-bit. The guide for host developers: docs/INTEGRATION.en.md
  (Japanese: docs/INTEGRATION.md).

  - Constants and records mirror interface/telport3.h; the tests compile this unit
    with Free Pascal and compare every record's size and field offsets and every
    constant with the C header's, for 4- and 8-byte pointers.
  - TTelport3Library binds the exports at run time from a FULL path (never a bare
    name, which would search the current folder and PATH).
  - Texts from the library are Shift-JIS (code page 932) whatever the system's code
    page: convert them with ShiftJisToWide, not with the RTL's AnsiString
    conversions (those use the system code page).
  - Notifications arrive through SendMessage from the library's receive thread: in
    the handler copy Code and the text and return at once; to react (show a box,
    close the line) PostMessage your window a message of your own. Never close a
    line inside its notification handler. Close from the thread that loaded the
    library (the main thread), which keeps delivering notifications while it waits. }
unit Telport3;

{$IFDEF FPC}{$MODE DELPHI}{$ENDIF}

interface

{$IFDEF MSWINDOWS}
uses
  Windows;
{$ENDIF}

const
  TELPORT3_VERSION = $02000009;

  { Notification messages }
  WM_CALLERNUMBER = $06BE; { 1726: one incoming call; Code is TP_CODE_CALLERNUMBER }
  WM_LINEERROR = $06C0; { 1728: a running line's error; Code is a TP_LINEERROR_* }
  WM_LINEINFO = $06C2;
  TP_CODE_CALLERNUMBER = 12; { the Code of every WM_CALLERNUMBER }
  TP_REASON_OUT_OF_AREA = AnsiChar('O'); { out of the display area, or not available }
  TP_REASON_WITHHELD = AnsiChar('P'); { the caller withheld the number }
  TP_REASON_PUBLIC = AnsiChar('C'); { public telephone }
  TP_REASON_DEVICE_S = AnsiChar('S'); { passed through as the device sent it (serial devices) }
  TP_REASON_RING_ONLY = AnsiChar('$'); { ALEXON devices: a ring without any number }

  { Results of OpenCommLine / OpenCommLineEx }
  TP_OPEN_OK = 0; { open; its receive thread runs }
  TP_OPEN_PORT_FAILED = 1; { COM port absent or held by another program }
  TP_OPEN_QUEUE_FAILED = 2; { setting the port's queue sizes failed }
  TP_OPEN_TIMEOUTS_FAILED = 3; { setting the port's time-outs failed }
  TP_OPEN_GETSTATE_FAILED = 4; { reading the port's settings failed }
  TP_OPEN_SETSTATE_FAILED = 5; { applying the port's settings failed }
  TP_OPEN_EVENTMASK_FAILED = 6; { setting the port's event mask failed }
  TP_OPEN_DTR_FAILED = 7; { raising DTR failed (NDA family only) }
  TP_OPEN_UNSUPPORTED = 10; { type code serves no family }
  TP_OPEN_BAD_LINE = 11;
  TP_OPEN_LINE_BUSY = 12;
  TP_OPEN_NO_WINDOW = 13; { the host window handle names no window }
  TP_OPEN_USB_DRIVER_MISSING = 31;
  TP_CLOSE_DONE = 1;

  { Results of GetHistory / GetHistoryEx }
  TP_HISTORY_OK = 0; { read (also when empty); count = records written }
  TP_HISTORY_FAILED = 1; { the list could not be read; count unchanged }
  TP_HISTORY_UNSUPPORTED = 10; { the line's device keeps no readable list }

  { Line errors (WM_LINEERROR Code) }
  TP_LINEERROR_BREAK = 1; { CE_BREAK:    a break signal was received }
  TP_LINEERROR_FRAME = 2; { CE_FRAME:    framing error }
  TP_LINEERROR_RXPARITY = 3; { CE_RXPARITY: parity error }
  TP_LINEERROR_RXOVER = 4; { CE_RXOVER:   input buffer overflow }
  TP_LINEERROR_OVERRUN = 5; { CE_OVERRUN:  character-buffer overrun, data lost }
  TP_LINEERROR_TXFULL = 6; { CE_TXFULL:   output buffer full }
  TP_LINEERROR_IOE = 7; { CE_IOE:      I/O error talking to the device }
  TP_LINEERROR_MODE = 8; { CE_MODE:     mode not supported }
  TP_LINEERROR_PTO = 9; { CE_PTO:      parallel port time-out }
  TP_LINEERROR_DNS = 10; { CE_DNS:      parallel device not selected }
  TP_LINEERROR_USB_LOAD = 311; { ITUSB.DLL did not load }
  TP_LINEERROR_USB_ENTRY = 312; { an entry of ITUSB.DLL is missing }
  TP_LINEERROR_USB_OTHER = 313; { the device did not open or refused to notify calls, or polling it failed }
  TP_LINEERROR_REOPEN = 320; { the line was not opened again after an NDA history read }
  TP_LINEERROR_DEVICE_GONE = 321; { the device went away: DSR and DCD fell, or the port failed }

  { Line slots and OpenCommLineEx arguments }
  TP_LINE_COUNT = 2; { line indexes 0 and 1; the plain exports use line 0 }
  TP_CTISET_PLAIN = 0; { "AT$D12" / "AT$A16", "AT$B16", "AT$C16" }
  TP_CTISET_ON = 1; { "AT$D12=0" / "AT$A16=1", ... (what OpenCommLine passes) }
  TP_KINDS_STANDARD = 0; { the first 46 kinds (any value but 1) }
  TP_KINDS_EXTENDED = 1; { all 48: adds ALEXON ALEX-TD505 and ALEXON ALEX-128/HG }
  TP_KINDS_STANDARD_COUNT = 46;
  TP_KINDS_EXTENDED_COUNT = 48;
  TP_DIAL_PORTS_1_2 = $8003;
  TP_DIAL_PORTS_1_2_3 = $8007;

  { Device type codes (TKindRecord.TypeCode, OpenCommLine's type) }
  TP_TYPE_NTT_ND_ADAPTER20 = 1; { NTT number display adapter 20 }
  TP_TYPE_NTT_ND_ADAPTER30 = 2; { NTT number display adapter 30 }
  TP_TYPE_NIKKO_ALOHA_PC1 = 4; { Nikko Denki Aloha PC1 }
  TP_TYPE_NIKKO_ALOHA_USB = 7; { Nikko Denki Aloha USB (a COM port) }
  TP_TYPE_NIKKO_ALOHA_ND4 = 9; { Nikko Denki Aloha ND4 }
  TP_TYPE_NIKKO_ALOHA_ND5 = 1010; { Nikko Denki Aloha ND5 }
  TP_TYPE_IODATA_NDA_P1 = 3; { I-O DATA NDA-P1 }
  TP_TYPE_FSYSTEMS_FS_A01 = 5; { F-Systems FS-A01 }
  TP_TYPE_FSYSTEMS_FS_A02 = 8; { F-Systems FS-A02 }
  TP_TYPE_ITJUTAKU_USBCID3 = 6; { USBCID3-JP (a COM port) }
  TP_TYPE_ALEXON_TD503A = 15; { ALEXON ALEX-TD503 alpha }
  TP_TYPE_ALEXON_TD603 = 19;
  TP_TYPE_ALEXON_TD601 = 22;
  TP_TYPE_ALEXON_TD451 = 23;
  TP_TYPE_ALEXON_TD101 = 24;
  TP_TYPE_ALEXON_TD121 = 25;
  TP_TYPE_ALEXON_TD480 = 26;
  TP_TYPE_ALEXON_TD580 = 27;
  TP_TYPE_ALEXON_TD680 = 28;
  TP_TYPE_ALEXON_TD780 = 29;
  TP_TYPE_ALEXON_TDC200 = 60;
  TP_TYPE_ALEXON_TD505 = 14; { extended mode only }
  TP_TYPE_ALEXON_128HG = 10; { ALEXON ALEX-128/HG, extended mode only }
  TP_TYPE_NTT_INSMATE_V8DSU = 13; { NTT INS-Mate V-8DSU }
  TP_TYPE_NTT_INSMATE_D4 = 16; { NTT INS-Mate D-4 }
  TP_TYPE_NTT_INSMATE_V30DSU = 17; { NTT INS-Mate V-30DSU }
  TP_TYPE_NTT_INSMATE_V30TOWER = 20; { NTT INS-Mate V30Tower }
  TP_TYPE_NTT_INSMATE_V30SLIM = 70; { NTT INS-Mate V30Slim }
  TP_TYPE_NTT_INSMATE_V70DSU = 18; { NTT INS-Mate V-70DSU }
  TP_TYPE_NTT_INSMATE_V70MAX = 21; { NTT INS-Mate V70MAX }
  TP_TYPE_NTT_INSMATE_V70GMAX = 71; { NTT INS-Mate V70G-MAX }
  TP_TYPE_ATERM_IT40D = 30; { NEC Aterm IT40/D }
  TP_TYPE_ATERM_IT60D = 31; { NEC Aterm IT60(L)/D }
  TP_TYPE_ATERM_IT75D = 33; { NEC Aterm IT75/D }
  TP_TYPE_ATERM_ITX70D = 35; { NEC Aterm ITX70/D and ITX80/D }
  TP_TYPE_ATERM_ITX92BT = 37;
  TP_TYPE_ATERM_ITX72 = 39;
  TP_TYPE_ATERM_ITX62 = 41;
  TP_TYPE_ATERM_IT31L = 43;
  TP_TYPE_ATERM_IT21L = 45;
  TP_TYPE_ATERM_IT42 = 47;
  TP_TYPE_NTTME_MN128 = 50; { NTT-ME MN128 series }
  TP_TYPE_ATERM_IT60D_USB = 32; { NEC Aterm IT60(L)/D (USB) }
  TP_TYPE_ATERM_IT75D_USB = 34; { NEC Aterm IT75/D (USB) }
  TP_TYPE_ATERM_ITX70D_USB = 36; { NEC Aterm ITX70/D and ITX80/D (USB) }
  TP_TYPE_ATERM_ITX92BT_USB = 38;
  TP_TYPE_ATERM_ITX72_USB = 40;
  TP_TYPE_ATERM_ITX62_USB = 42;

  { Records }

  { Layout checks, in C and C++ of every standard }

type
  { lParam of every notification: 12 bytes in a 32-bit process, 16 in a 64-bit one.
    It and its text live only until the handler returns. }
  TNotifyData = record
    Code: Integer;     { TP_CODE_CALLERNUMBER or a TP_LINEERROR_* code }
    Length: Integer;   { bytes of Text without the terminating zero }
    Text: PAnsiChar;   { zero-terminated Shift-JIS }
  end;
  PNotifyData = ^TNotifyData;

  { One device kind as GetKinds2 writes it: 68 bytes. }
  TKindRecord = record
    Name: array[0..49] of AnsiChar;   { Shift-JIS, zero-padded }
    Reserved: array[0..1] of AnsiChar;
    TypeCode: Integer;                { pass to OpenCommLine / OpenCommLineEx }
    HistoryCount: Integer;            { records GetHistoryEx returns; 0: none }
    DialFlags: Integer;               { 0: cannot dial out }
    USBFlag: Integer;                 { 1: USB, the port number is ignored }
  end;
  PKindRecord = ^TKindRecord;

  { One stored call as GetHistoryEx writes it: 34 bytes of ASCII. }
  THistoryRecord = record
    Number: array[0..15] of AnsiChar; { digits or 'P'/'C'/'O', zero-terminated }
    Year: array[0..3] of AnsiChar;
    Month: array[0..1] of AnsiChar;
    Day: array[0..1] of AnsiChar;
    Zero1: array[0..1] of AnsiChar;
    Hour: array[0..1] of AnsiChar;
    Minute: array[0..1] of AnsiChar;
    Second: array[0..1] of AnsiChar;
    Zero2: array[0..1] of AnsiChar;
  end;
  PHistoryRecord = ^THistoryRecord;

{$IFDEF MSWINDOWS}
  TGetTelport3Version = procedure(var Version: Integer); stdcall;
  TGetKinds2 = procedure(Mode: Integer; var Count: Integer; Buffer: PKindRecord); stdcall;
  TOpenCommLine = function(Host: HWND; Port, TypeCode: Integer): Integer; stdcall;
  TOpenCommLineEx = function(Index: Integer; Host: HWND; Port, TypeCode, CTISet: Integer): Integer; stdcall;
  TCloseCommLine = function: Integer; stdcall;
  TCloseCommLineEx = function(Index: Integer): Integer; stdcall;
  TGetHistory = function(Reserved: Integer; var Count: Integer; Buffer: PHistoryRecord): Integer; stdcall;
  TGetHistoryEx = function(Index: Integer; var Count: Integer; Buffer: PHistoryRecord): Integer; stdcall;
  TTelportDial = procedure(Port: Integer; Number: PAnsiChar); stdcall;
  TTelportDialEx = procedure(Index, Port: Integer; Number: PAnsiChar); stdcall;

  { The library bound at run time. Load with the DLL's full path; every export must
    be present. Call everything from the main thread. }
  TTelport3Library = record
    Handle: HMODULE;
    GetTelport3Version: TGetTelport3Version;
    GetKinds2: TGetKinds2;
    OpenCommLine: TOpenCommLine;
    OpenCommLineEx: TOpenCommLineEx;
    CloseCommLine: TCloseCommLine;
    CloseCommLineEx: TCloseCommLineEx;
    GetHistory: TGetHistory;
    GetHistoryEx: TGetHistoryEx;
    TelportDial: TTelportDial;
    TelportDialEx: TTelportDialEx;
    function Load(const FullPath: string): Boolean;
    procedure Unload; { close every open line first }
  end;

{ Shift-JIS bytes (a notification's Text and Length, a kind's Name) to UTF-16. }
function ShiftJisToWide(Text: PAnsiChar; Length: Integer): WideString;
{ A zero-padded fixed field (TKindRecord.Name, THistoryRecord.Number) to UTF-16. }
function FieldToWide(const Field: array of AnsiChar): WideString;
{$ENDIF}

implementation

{$IFDEF MSWINDOWS}
function TTelport3Library.Load(const FullPath: string): Boolean;

  function Bind(const Name: AnsiString): Pointer;
  begin
    Result := GetProcAddress(Handle, PAnsiChar(Name));
  end;

begin
  Result := False;
  Handle := LoadLibrary(PChar(FullPath));
  if Handle = 0 then
    Exit;
  @GetTelport3Version := Bind('GetTelport3Version');
  @GetKinds2 := Bind('GetKinds2');
  @OpenCommLine := Bind('OpenCommLine');
  @OpenCommLineEx := Bind('OpenCommLineEx');
  @CloseCommLine := Bind('CloseCommLine');
  @CloseCommLineEx := Bind('CloseCommLineEx');
  @GetHistory := Bind('GetHistory');
  @GetHistoryEx := Bind('GetHistoryEx');
  @TelportDial := Bind('TelportDial');
  @TelportDialEx := Bind('TelportDialEx');
  Result := Assigned(GetTelport3Version) and Assigned(GetKinds2) and Assigned(OpenCommLine) and
    Assigned(OpenCommLineEx) and Assigned(CloseCommLine) and Assigned(CloseCommLineEx) and
    Assigned(GetHistory) and Assigned(GetHistoryEx) and Assigned(TelportDial) and
    Assigned(TelportDialEx);
  if not Result then
    Unload;
end;

procedure TTelport3Library.Unload;
begin
  if Handle <> 0 then
    FreeLibrary(Handle);
  Handle := 0;
end;

function ShiftJisToWide(Text: PAnsiChar; Length: Integer): WideString;
var
  N: Integer;
begin
  Result := '';
  if (Text = nil) or (Length <= 0) then
    Exit;
  N := MultiByteToWideChar(932, 0, Text, Length, nil, 0);
  if N <= 0 then
    Exit;
  SetLength(Result, N);
  MultiByteToWideChar(932, 0, Text, Length, PWideChar(Result), N);
end;

function FieldToWide(const Field: array of AnsiChar): WideString;
var
  N: Integer;
begin
  N := 0;
  while (N <= High(Field)) and (Field[N] <> #0) do
    Inc(N);
  Result := ShiftJisToWide(@Field[0], N);
end;
{$ENDIF}

end.
