{ Reports the constants and record layouts of the Telport3 unit, for comparison with
  the C header (check_layouts.sh generates the two include files from the header).
  Runs natively: measures the records with this compiler's pointer size, and derives
  the other pointer size by the alignment rule once that rule reproduces what was
  measured. }
program layout_check;

{$MODE DELPHI}

uses
  Telport3;

type
  TField = record
    Rec, Name, Kind: string;
    Offset, Size: Int64;
  end;
  TRec = record
    Name: string;
    Size: Int64;
  end;

var
  VTNotifyData: TNotifyData;
  VTKindRecord: TKindRecord;
  VTHistoryRecord: THistoryRecord;
  Fields: array of TField;
  Recs: array of TRec;
  Failed: Boolean = False;

procedure C(const Name: string; Value: Int64);
begin
  WriteLn('const ', Name, ' ', Value);
end;

procedure R(const Name: string; Size: Int64);
begin
  SetLength(Recs, Length(Recs) + 1);
  Recs[High(Recs)].Name := Name;
  Recs[High(Recs)].Size := Size;
end;

procedure F(const Rec, Name, Kind: string; Offset, Size: PtrUInt);
begin
  SetLength(Fields, Length(Fields) + 1);
  Fields[High(Fields)].Rec := Rec;
  Fields[High(Fields)].Name := Name;
  Fields[High(Fields)].Kind := Kind;
  Fields[High(Fields)].Offset := Offset;
  Fields[High(Fields)].Size := Size;
end;

function RoundUp(Value, Align: Int64): Int64;
begin
  Result := (Value + Align - 1) div Align * Align;
end;

{ Lays the records out for pointer size P: each field aligned to its own size (a
  character array to 1), the record to its largest alignment. Prints the result, or,
  with Check, compares it with the measured layout. }
procedure Layout(P: Int64; Check: Boolean);
var
  I, J: Integer;
  Pos, MaxAlign, A, S: Int64;
  Tag: string;
begin
  Str(P, Tag);
  Tag := 'ptr' + Tag;
  for I := 0 to High(Recs) do
  begin
    Pos := 0;
    MaxAlign := 1;
    for J := 0 to High(Fields) do
      if Fields[J].Rec = Recs[I].Name then
      begin
        if Fields[J].Kind = 'ptr' then begin A := P; S := P; end
        else if Fields[J].Kind = 'int' then begin A := 4; S := 4; end
        else begin A := 1; S := Fields[J].Size; end;
        Pos := RoundUp(Pos, A);
        if A > MaxAlign then MaxAlign := A;
        if Check and ((Pos <> Fields[J].Offset) or (S <> Fields[J].Size)) then
        begin
          WriteLn(StdErr, 'alignment rule does not reproduce ', Recs[I].Name, '.', Fields[J].Name);
          Failed := True;
        end;
        if not Check then
        begin
          WriteLn(Tag, ' field ', Recs[I].Name, '.', Fields[J].Name, ' ', Pos);
          WriteLn(Tag, ' fieldsize ', Recs[I].Name, '.', Fields[J].Name, ' ', S);
        end;
        Pos := Pos + S;
      end;
    Pos := RoundUp(Pos, MaxAlign);
    if Check and (Pos <> Recs[I].Size) then
    begin
      WriteLn(StdErr, 'alignment rule does not reproduce the size of ', Recs[I].Name);
      Failed := True;
    end;
    if not Check then
      WriteLn(Tag, ' size ', Recs[I].Name, ' ', Pos);
  end;
end;

var
  I: Integer;
  Own: string;
begin
{$I consts.inc}
{$I fields.inc}
  { What this compiler measured, as it is. }
  Str(SizeOf(Pointer), Own);
  for I := 0 to High(Recs) do
    WriteLn('ptr', Own, ' size ', Recs[I].Name, ' ', Recs[I].Size);
  for I := 0 to High(Fields) do
  begin
    WriteLn('ptr', Own, ' field ', Fields[I].Rec, '.', Fields[I].Name, ' ', Fields[I].Offset);
    WriteLn('ptr', Own, ' fieldsize ', Fields[I].Rec, '.', Fields[I].Name, ' ', Fields[I].Size);
  end;
  { The other pointer size, by the rule that reproduces the measurement. }
  Layout(SizeOf(Pointer), True);
  if Failed then
    Halt(1);
  if SizeOf(Pointer) = 8 then Layout(4, False) else Layout(8, False);
end.
