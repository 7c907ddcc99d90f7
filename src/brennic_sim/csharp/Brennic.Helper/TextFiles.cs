// Reading and writing the application's text files: UTF-8 without byte-order mark, "\n" line ends,
// a whole file replaced at once so that a reader never sees half of it.
using System.IO;
using System.Text;

namespace Brennic.Helper
{
    public static class TextFiles
    {
        static readonly Encoding Utf8 = new UTF8Encoding(false, true);

        /// <summary>The file's text; a leading byte-order mark is dropped. DecoderFallbackException
        /// when the bytes are not UTF-8.</summary>
        public static string Read(string path)
        {
            var bytes = File.ReadAllBytes(path);
            int skip = bytes.Length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
            return Utf8.GetString(bytes, skip, bytes.Length - skip);
        }

        public static void Write(string path, string text)
        {
            File.WriteAllText(path, text, Utf8);
        }

        /// <summary>Write to a side file, then put it in place of `path`.</summary>
        public static void Replace(string path, string text)
        {
            string temporary = path + ".saving";
            Write(temporary, text);
            if (File.Exists(path))
                File.Replace(temporary, path, null);
            else
                File.Move(temporary, path);
        }
    }
}
