// The application's JSON documents: a format marker and a version, checked before anything else.
using System;
using System.IO;
using System.Text;

namespace Brennic.Helper
{
    public static class Documents
    {
        /// <summary>The document of the file at `path` when it is UTF-8 JSON holding an object with the
        /// given "Format" and "Version"; InvalidDataException naming the `kind` of file otherwise, and the
        /// System.IO exceptions of reading it.</summary>
        public static JsonObject Read(string path, string format, long version, string kind)
        {
            var bytes = File.ReadAllBytes(path);
            JsonObject document;
            try
            {
                document = Json.Parse(new UTF8Encoding(false, true).GetString(bytes)) as JsonObject;
            }
            catch (Exception e) when (e is FormatException || e is DecoderFallbackException)
            {
                throw Damaged(path, kind, "unreadable content");
            }
            if (document == null || !Equals(document.Get("Format"), format))
                throw Damaged(path, kind, "format marker missing");
            if (!Equals(document.Get("Version"), version))
                throw Damaged(path, kind, "unsupported version " + Json.Write(document.Get("Version"), 0));
            return document;
        }

        /// <summary>"'PATH' is not a valid KIND file: REASON."</summary>
        public static InvalidDataException Damaged(string path, string kind, string reason)
        {
            return new InvalidDataException("'" + path + "' is not a valid " + kind + " file: " + reason + ".");
        }
    }
}
