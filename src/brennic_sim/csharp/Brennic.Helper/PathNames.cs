// File names split as the scripting side splits them (a leading dot starts no extension).
using System.IO;

namespace Brennic.Helper
{
    public static class PathNames
    {
        /// <summary>The part of `path` after its last directory separator ("" for a path ending in one).</summary>
        public static string LastComponent(string path)
        {
            int cut = path.LastIndexOfAny(new[] { Path.DirectorySeparatorChar, Path.AltDirectorySeparatorChar });
            return cut < 0 ? path : path.Substring(cut + 1);
        }

        /// <summary>`name` without its last extension; ".tarnel" and "..a" have none.</summary>
        public static string Stem(string name)
        {
            int dot = name.LastIndexOf('.');
            if (dot <= 0 || name.Substring(0, dot).TrimStart('.') == "")
                return name;
            return name.Substring(0, dot);
        }
    }
}
