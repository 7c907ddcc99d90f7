// The .tarnel and .fre file formats.
//
// A .tarnel file is UTF-8 JSON:
//   {"Format": "BRENNIC-SIM-TARNEL", "Version": 1, "Kind": "Olvaris" | "Kestrand" | null,
//    "CalculationCode": "PipingCode" | "StructureCode" | <any other code name> | null,
//    "Layers": [<layer name>, ...], "Nodes": [<node number>, ...]}
//
// A .fre file is text: a marker line, a MODEL line, an OPTIONS line reflecting the writer's
// arguments, one LAYER line per layer (names cut to the field length), one NODE line per node, END.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Brennic.Helper;

namespace Brennic.Olvaris.Core
{
    public sealed class TarnelContent
    {
        public string Kind;         // "Olvaris", "Kestrand" or null
        public string Code;         // calculation code name or null
        public string[] Layers = new string[0];
        public int[] Nodes = new int[0];
    }

    public sealed class FreContent
    {
        public string Kind, Code;
        public Dictionary<string, string> Options = new Dictionary<string, string>();
        public string[] Layers = new string[0];
        public int[] Nodes = new int[0];
    }

    public static class TarnelFile
    {
        public const string Format = "BRENNIC-SIM-TARNEL";
        public const int Version = 1;
        static readonly string[] Kinds = { "Olvaris", "Kestrand" };

        public static void Write(string path, TarnelContent content)
        {
            var document = new JsonObject();
            document["Format"] = Format;
            document["Version"] = Version;
            document["Kind"] = content.Kind;
            document["CalculationCode"] = content.Code;
            document["Layers"] = content.Layers;
            document["Nodes"] = content.Nodes;
            TextFiles.Write(path, Json.Write(document, 2) + "\n");
        }

        /// <summary>The content of a .tarnel file; System.IO exceptions for a missing or damaged file.</summary>
        public static TarnelContent Read(string path)
        {
            var document = Documents.Read(path, Format, Version, "tarnel");
            var kind = document.Get("Kind");
            var code = document.Get("CalculationCode");
            if (kind != null && !Kinds.Contains(kind as string))
                throw Damaged(path, "unknown kind " + Json.Write(kind, 0));
            if (code != null && !(code is string))
                throw Damaged(path, "bad calculation code");
            var layers = document.Get("Layers") as List<object>;
            var nodes = document.Get("Nodes") as List<object>;
            if (layers == null || !layers.All(l => l is string))
                throw Damaged(path, "bad layers");
            if (nodes == null || !nodes.All(n => n is long && (long)n >= int.MinValue && (long)n <= int.MaxValue))
                throw Damaged(path, "bad nodes");
            return new TarnelContent
            {
                Kind = (string)kind,
                Code = (string)code,
                Layers = layers.Cast<string>().ToArray(),
                Nodes = nodes.Select(n => (int)(long)n).ToArray(),
            };
        }

        static InvalidDataException Damaged(string path, string reason)
        {
            return Documents.Damaged(path, "tarnel", reason);
        }
    }

    public static class FreFile
    {
        public const string Marker = "* BRENNIC-SIM-FRE 1";
        public static readonly string[] RotationUnits = { "RADIANS", "DEGREES", "MILLIRADIANS" };

        public static string Text(TarnelContent content, int maxLength, int rotationOption, bool writeImperial,
                                  bool inlineRestraints, bool inlineDLCS, bool inlineINDI)
        {
            var lines = new List<string>
            {
                Marker,
                "* MODEL KIND=" + (content.Kind ?? "-") + " CODE=" + (content.Code ?? "-").Replace(" ", "_"),
                string.Format(CultureInfo.InvariantCulture,
                    "* OPTIONS FIELD={0} ROTATION={1} UNITS={2} RESTRAINTS={3} DLCS={4} INDI={5}",
                    maxLength, RotationUnits[rotationOption], writeImperial ? "IMPERIAL" : "METRIC",
                    Placement(inlineRestraints), Placement(inlineDLCS), Placement(inlineINDI)),
            };
            lines.AddRange(content.Layers.Select(name => "LAYER " + (name.Length > maxLength ? name.Substring(0, maxLength) : name)));
            lines.AddRange(content.Nodes.Select(node => "NODE " + node.ToString(CultureInfo.InvariantCulture)));
            lines.Add("END");
            return string.Join("\n", lines) + "\n";
        }

        static string Placement(bool inline)
        {
            return inline ? "INLINE" : "SEPARATE";
        }

        /// <summary>Parse a .fre file written by Model.WriteFreFile; System.IO exceptions for a missing or foreign file.</summary>
        public static FreContent Read(string path)
        {
            string[] lines;
            try
            {
                lines = TextFiles.Read(path).Split('\n');
            }
            catch (DecoderFallbackException)
            {
                lines = new string[0];
            }
            if (lines.Length > 0 && lines[lines.Length - 1] == "")
                lines = lines.Take(lines.Length - 1).ToArray();
            if (lines.Length < 4 || lines[0] != Marker || lines[lines.Length - 1] != "END")
                throw new InvalidDataException("'" + path + "' is not a fre file.");
            try
            {
                var model = Pairs(lines[1]);
                var body = lines.Skip(3).Take(lines.Length - 4).ToArray();
                return new FreContent
                {
                    Kind = Dash(model, "KIND"),
                    Code = Dash(model, "CODE"),
                    Options = Pairs(lines[2]),
                    Layers = body.Where(l => l.StartsWith("LAYER ", StringComparison.Ordinal)).Select(l => l.Substring(6)).ToArray(),
                    Nodes = body.Where(l => l.StartsWith("NODE ", StringComparison.Ordinal))
                                .Select(l => int.Parse(l.Split(' ')[1], NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture)).ToArray(),
                };
            }
            catch (Exception e) when (e is FormatException || e is OverflowException || e is IndexOutOfRangeException)
            {
                throw new InvalidDataException("'" + path + "' is a damaged fre file.");
            }
        }

        static Dictionary<string, string> Pairs(string line)
        {
            var pairs = new Dictionary<string, string>();
            foreach (var item in line.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries).Skip(2))
            {
                int equals = item.IndexOf('=');
                if (equals < 0)
                    throw new FormatException(item);
                pairs[item.Substring(0, equals)] = item.Substring(equals + 1);
            }
            return pairs;
        }

        static string Dash(Dictionary<string, string> pairs, string key)
        {
            string value;
            return pairs.TryGetValue(key, out value) && value != "-" ? value : null;
        }
    }
}
