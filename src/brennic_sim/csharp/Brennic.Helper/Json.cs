// JSON for the simulated application's files (settings, models, projects, class descriptions).
// Objects keep the order of their keys; integers read as Int64, other numbers as Double.
using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace Brennic.Helper
{
    public sealed class JsonObject : IEnumerable<KeyValuePair<string, object>>
    {
        readonly List<string> keys = new List<string>();
        readonly Dictionary<string, object> values = new Dictionary<string, object>();

        public object this[string key]
        {
            get { return values[key]; }
            set
            {
                if (!values.ContainsKey(key))
                    keys.Add(key);
                values[key] = value;
            }
        }

        public bool TryGetValue(string key, out object value)
        {
            return values.TryGetValue(key, out value);
        }

        /// <summary>The value of `key`, or null when absent.</summary>
        public object Get(string key)
        {
            object value;
            return values.TryGetValue(key, out value) ? value : null;
        }

        public IEnumerator<KeyValuePair<string, object>> GetEnumerator()
        {
            foreach (var key in keys)
                yield return new KeyValuePair<string, object>(key, values[key]);
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }
    }

    public static class Json
    {
        // -- reading ---------------------------------------------------------------------------

        /// <summary>Parse a whole JSON text; FormatException when it is not one JSON value.</summary>
        public static object Parse(string text)
        {
            var reader = new Reader(text);
            reader.SkipBlanks();
            var value = reader.ReadValue();
            reader.SkipBlanks();
            if (!reader.AtEnd)
                throw reader.Error("extra data");
            return value;
        }

        sealed class Reader
        {
            readonly string text;
            int position;

            public Reader(string text)
            {
                this.text = text;
            }

            public bool AtEnd { get { return position >= text.Length; } }

            public FormatException Error(string what)
            {
                return new FormatException(string.Format(CultureInfo.InvariantCulture, "{0} at character {1}", what, position));
            }

            public void SkipBlanks()
            {
                while (!AtEnd && (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r'))
                    position++;
            }

            char Peek()
            {
                if (AtEnd)
                    throw Error("unexpected end");
                return text[position];
            }

            void Expect(char c)
            {
                if (Peek() != c)
                    throw Error("'" + c + "' expected");
                position++;
            }

            bool TakeWord(string word)
            {
                if (string.CompareOrdinal(text, position, word, 0, word.Length) != 0)
                    return false;
                position += word.Length;
                return true;
            }

            public object ReadValue()
            {
                char c = Peek();
                if (c == '{') return ReadObject();
                if (c == '[') return ReadArray();
                if (c == '"') return ReadString();
                if (TakeWord("true")) return true;
                if (TakeWord("false")) return false;
                if (TakeWord("null")) return null;
                if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber();
                throw Error("value expected");
            }

            JsonObject ReadObject()
            {
                var result = new JsonObject();
                Expect('{');
                SkipBlanks();
                if (Peek() == '}')
                {
                    position++;
                    return result;
                }
                while (true)
                {
                    SkipBlanks();
                    string key = ReadString();
                    SkipBlanks();
                    Expect(':');
                    SkipBlanks();
                    result[key] = ReadValue();
                    SkipBlanks();
                    if (Peek() == ',')
                    {
                        position++;
                        continue;
                    }
                    Expect('}');
                    return result;
                }
            }

            List<object> ReadArray()
            {
                var result = new List<object>();
                Expect('[');
                SkipBlanks();
                if (Peek() == ']')
                {
                    position++;
                    return result;
                }
                while (true)
                {
                    SkipBlanks();
                    result.Add(ReadValue());
                    SkipBlanks();
                    if (Peek() == ',')
                    {
                        position++;
                        continue;
                    }
                    Expect(']');
                    return result;
                }
            }

            string ReadString()
            {
                Expect('"');
                var builder = new StringBuilder();
                while (true)
                {
                    char c = Peek();
                    position++;
                    if (c == '"')
                        return builder.ToString();
                    if (c < ' ')
                        throw Error("control character in string");
                    if (c != '\\')
                    {
                        builder.Append(c);
                        continue;
                    }
                    char escape = Peek();
                    position++;
                    switch (escape)
                    {
                        case '"': builder.Append('"'); break;
                        case '\\': builder.Append('\\'); break;
                        case '/': builder.Append('/'); break;
                        case 'b': builder.Append('\b'); break;
                        case 'f': builder.Append('\f'); break;
                        case 'n': builder.Append('\n'); break;
                        case 'r': builder.Append('\r'); break;
                        case 't': builder.Append('\t'); break;
                        case 'u':
                            if (position + 4 > text.Length)
                                throw Error("bad escape");
                            int code;
                            if (!int.TryParse(text.Substring(position, 4), NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture, out code))
                                throw Error("bad escape");
                            builder.Append((char)code);
                            position += 4;
                            break;
                        default:
                            throw Error("bad escape");
                    }
                }
            }

            object ReadNumber()
            {
                int start = position;
                if (text[position] == '-')
                    position++;
                bool integral = true;
                while (!AtEnd)
                {
                    char c = text[position];
                    if (c >= '0' && c <= '9')
                        position++;
                    else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
                    {
                        integral = false;
                        position++;
                    }
                    else
                        break;
                }
                string number = text.Substring(start, position - start);
                long whole;
                if (integral && long.TryParse(number, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture, out whole))
                    return whole;
                double real;
                if (double.TryParse(number, NumberStyles.Float, CultureInfo.InvariantCulture, out real))
                    return real;
                throw Error("bad number");
            }
        }

        // -- writing -----------------------------------------------------------------------------

        /// <summary>JSON text of `value`: indented by `indent` blanks per level, or compact when 0.</summary>
        public static string Write(object value, int indent)
        {
            var builder = new StringBuilder();
            WriteValue(builder, value, indent, 0);
            return builder.ToString();
        }

        static void NewLine(StringBuilder builder, int indent, int level)
        {
            if (indent <= 0)
                return;
            builder.Append('\n');
            builder.Append(' ', indent * level);
        }

        static void WriteValue(StringBuilder builder, object value, int indent, int level)
        {
            if (value == null)
                builder.Append("null");
            else if (value is bool)
                builder.Append((bool)value ? "true" : "false");
            else if (value is string)
                WriteString(builder, (string)value);
            else if (value is double || value is float)
                builder.Append(FormatReal(Convert.ToDouble(value, CultureInfo.InvariantCulture)));
            else if (value is Enum)
                WriteString(builder, value.ToString());
            else if (value is IConvertible && IsInteger(value))
                builder.Append(Convert.ToString(value, CultureInfo.InvariantCulture));
            else if (value is JsonObject)
            {
                var first = true;
                builder.Append('{');
                foreach (var item in (JsonObject)value)
                {
                    builder.Append(first ? "" : ",");
                    first = false;
                    NewLine(builder, indent, level + 1);
                    WriteString(builder, item.Key);
                    builder.Append(indent > 0 ? ": " : ":");
                    WriteValue(builder, item.Value, indent, level + 1);
                }
                if (!first)
                    NewLine(builder, indent, level);
                builder.Append('}');
            }
            else if (value is IEnumerable)
            {
                var first = true;
                builder.Append('[');
                foreach (var item in (IEnumerable)value)
                {
                    builder.Append(first ? "" : ",");
                    first = false;
                    NewLine(builder, indent, level + 1);
                    WriteValue(builder, item, indent, level + 1);
                }
                if (!first)
                    NewLine(builder, indent, level);
                builder.Append(']');
            }
            else
                throw new ArgumentException("No JSON form for a value of type " + value.GetType().FullName + ".");
        }

        static bool IsInteger(object value)
        {
            return value is int || value is long || value is short || value is byte || value is sbyte
                || value is uint || value is ulong || value is ushort || value is decimal;
        }

        /// <summary>A double as JSON, written the way Python writes a float (810.0, not 810).</summary>
        public static string FormatReal(double value)
        {
            if (double.IsNaN(value) || double.IsInfinity(value))
                return "null";
            string text = value.ToString("R", CultureInfo.InvariantCulture);
            if (text.IndexOfAny(new[] { '.', 'E', 'e' }) < 0)
                text += ".0";
            return text;
        }

        static void WriteString(StringBuilder builder, string text)
        {
            builder.Append('"');
            foreach (char c in text)
            {
                switch (c)
                {
                    case '"': builder.Append("\\\""); break;
                    case '\\': builder.Append("\\\\"); break;
                    case '\n': builder.Append("\\n"); break;
                    case '\r': builder.Append("\\r"); break;
                    case '\t': builder.Append("\\t"); break;
                    case '\b': builder.Append("\\b"); break;
                    case '\f': builder.Append("\\f"); break;
                    default:
                        if (c < ' ')
                            builder.AppendFormat(CultureInfo.InvariantCulture, "\\u{0:x4}", (int)c);
                        else
                            builder.Append(c);
                        break;
                }
            }
            builder.Append('"');
        }
    }
}
