// Native libraries loaded by path, as the system loader does (dlopen, or LoadLibrary on Windows).
using System;
using System.Runtime.InteropServices;

namespace Brennic.Olvaris.Core
{
    static class NativeLibraries
    {
        const string NameFunction = "BrennicNativeLibraryName";
        const int RTLD_NOW = 2;

        [DllImport("libdl.so.2")]
        static extern IntPtr dlopen(string file, int mode);

        [DllImport("libdl.so.2")]
        static extern IntPtr dlsym(IntPtr handle, string name);

        [DllImport("kernel32", CharSet = CharSet.Unicode)]
        static extern IntPtr LoadLibraryW(string path);

        [DllImport("kernel32", CharSet = CharSet.Ansi)]
        static extern IntPtr GetProcAddress(IntPtr module, string name);

        [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
        delegate IntPtr ReportName();

        /// <summary>The name the library at the absolute `path` reports, or null when it is no loadable
        /// library or reports none.</summary>
        public static string ReportedName(string path)
        {
            bool windows = Environment.OSVersion.Platform == PlatformID.Win32NT;
            IntPtr handle = windows ? LoadLibraryW(path) : dlopen(path, RTLD_NOW);
            if (handle == IntPtr.Zero)
                return null;
            IntPtr function = windows ? GetProcAddress(handle, NameFunction) : dlsym(handle, NameFunction);
            if (function == IntPtr.Zero)
                return null;
            var report = (ReportName)Marshal.GetDelegateForFunctionPointer(function, typeof(ReportName));
            return Marshal.PtrToStringAnsi(report());
        }
    }
}
