// Reports the constants and record layouts of the C# class, for comparison with the C
// header (check_layouts.sh generates Generated.cs from the header). Runs natively:
// asks the marshaller for the layout at this process's pointer size, and derives the
// other pointer size by the alignment rule once that rule reproduces the marshaller's.
using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;

static class LayoutCheck
{
    struct Field { public string Rec, Name, Kind; public long Offset, Size; }

    static readonly List<Field> fields = new List<Field>();
    static readonly List<string> recs = new List<string>();
    static readonly Dictionary<string, long> sizes = new Dictionary<string, long>();

    static long RoundUp(long v, long a) { return (v + a - 1) / a * a; }

    static bool Layout(long p, bool check)
    {
        bool ok = true;
        foreach (string rec in recs) {
            long pos = 0, maxAlign = 1;
            foreach (Field f in fields) {
                if (f.Rec != rec)
                    continue;
                long a, s;
                if (f.Kind == "ptr") { a = p; s = p; }
                else if (f.Kind == "int") { a = 4; s = 4; }
                else { a = 1; s = f.Size; }
                pos = RoundUp(pos, a);
                maxAlign = Math.Max(maxAlign, a);
                if (check && (pos != f.Offset || s != f.Size)) {
                    Console.Error.WriteLine("alignment rule does not reproduce " + rec + "." + f.Name);
                    ok = false;
                }
                if (!check) {
                    Console.WriteLine("ptr" + p + " field " + rec + "." + f.Name + " " + pos);
                    Console.WriteLine("ptr" + p + " fieldsize " + rec + "." + f.Name + " " + s);
                }
                pos += s;
            }
            pos = RoundUp(pos, maxAlign);
            if (check && pos != sizes[rec]) {
                Console.Error.WriteLine("alignment rule does not reproduce the size of " + rec);
                ok = false;
            }
            if (!check)
                Console.WriteLine("ptr" + p + " size " + rec + " " + pos);
        }
        return ok;
    }

    static int Main()
    {
        Generated.Constants((name, value) => Console.WriteLine("const " + name + " " + value));
        Assembly assembly = typeof(Kovato.Telport3.Native).Assembly;
        long own = IntPtr.Size;
        foreach (string entry in Generated.Fields) {
            string[] part = entry.Split(':');
            Type t = assembly.GetType("Kovato.Telport3." + part[0], true);
            if (!recs.Contains(part[0])) {
                recs.Add(part[0]);
                sizes[part[0]] = Marshal.SizeOf(t);
            }
            FieldInfo fi = t.GetField(part[1]);
            if (fi == null) {
                Console.Error.WriteLine("no field " + entry);
                return 1;
            }
            long size;
            if (fi.FieldType == typeof(IntPtr))
                size = IntPtr.Size;
            else if (fi.FieldType.IsArray) {
                var m = (MarshalAsAttribute)Attribute.GetCustomAttribute(fi, typeof(MarshalAsAttribute));
                size = m == null ? -1 : m.SizeConst * Marshal.SizeOf(fi.FieldType.GetElementType());
            } else
                size = Marshal.SizeOf(fi.FieldType);
            fields.Add(new Field { Rec = part[0], Name = part[1], Kind = part[2],
                                   Offset = Marshal.OffsetOf(t, part[1]).ToInt64(), Size = size });
        }
        // What the marshaller lays out at this pointer size, as it is.
        foreach (string rec in recs)
            Console.WriteLine("ptr" + own + " size " + rec + " " + sizes[rec]);
        foreach (Field f in fields) {
            Console.WriteLine("ptr" + own + " field " + f.Rec + "." + f.Name + " " + f.Offset);
            Console.WriteLine("ptr" + own + " fieldsize " + f.Rec + "." + f.Name + " " + f.Size);
        }
        // The other pointer size, by the rule that reproduces the marshaller's layout.
        if (!Layout(own, true))
            return 1;
        Layout(own == 8 ? 4 : 8, false);
        return 0;
    }
}
