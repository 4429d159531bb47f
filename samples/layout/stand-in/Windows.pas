{ A stand-in for Delphi's and Free Pascal's Windows unit, with the real signatures of
  the few declarations the Telport3 unit uses, so that its Windows-only part can be
  compiled (not run) on any system. Not for use in programs. }
unit Windows;

{$MODE DELPHI}

interface

type
  HWND = PtrUInt;
  HMODULE = PtrUInt;
  UINT = LongWord;
  DWORD = LongWord;
  BOOL = LongBool;

function LoadLibrary(lpLibFileName: PChar): HMODULE; stdcall;
function GetProcAddress(hModule: HMODULE; lpProcName: PAnsiChar): Pointer; stdcall;
function FreeLibrary(hLibModule: HMODULE): BOOL; stdcall;
function MultiByteToWideChar(CodePage: UINT; dwFlags: DWORD; lpMultiByteStr: PAnsiChar;
  cchMultiByte: Integer; lpWideCharStr: PWideChar; cchWideChar: Integer): Integer; stdcall;

implementation

function LoadLibrary(lpLibFileName: PChar): HMODULE; stdcall;
begin
  Result := 0;
end;

function GetProcAddress(hModule: HMODULE; lpProcName: PAnsiChar): Pointer; stdcall;
begin
  Result := nil;
end;

function FreeLibrary(hLibModule: HMODULE): BOOL; stdcall;
begin
  Result := False;
end;

function MultiByteToWideChar(CodePage: UINT; dwFlags: DWORD; lpMultiByteStr: PAnsiChar;
  cchMultiByte: Integer; lpWideCharStr: PWideChar; cchWideChar: Integer): Integer; stdcall;
begin
  Result := 0;
end;

end.
