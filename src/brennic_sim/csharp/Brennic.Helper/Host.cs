// The simulated machine around the application: the journal of host calls, configured failures,
// answers and delays, setting overrides, COM apartments per thread, initialised native libraries and the
// installation whose settings the application reads. Tests reach it from Python.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Threading;

namespace Brennic.Simulation
{
    /// <summary>One call received by the host: member name, arguments, managed thread id.</summary>
    public sealed class Call
    {
        public Call(string name, object[] args, int thread)
        {
            Name = name;
            Args = args;
            Thread = thread;
        }

        public string Name { get; private set; }
        public object[] Args { get; private set; }
        public int Thread { get; private set; }

        public override string ToString()
        {
            return Name + "(" + string.Join(", ", Args.Select(a => a == null ? "null" : a.ToString())) + ")";
        }
    }

    public static class Host
    {
        /// <summary>The culture every thread starts with, as on a French workstation.</summary>
        public const string InitialCulture = "fr-FR";
        /// <summary>Where the application keeps its settings when no installation was registered.</summary>
        public const string DefaultSettingsPath = @"C:\ProgramData\Brennic\Olvaris\Settings\Olvaris.settings";
        public const string DefaultDataSourcesPath = @"C:\ProgramData\Brennic\Olvaris\Settings\DataSources.settings";

        sealed class Configured
        {
            public object Value;
            public int Remaining;   // < 0: until reset
        }

        static readonly object Gate = new object();
        static readonly List<Call> journal = new List<Call>();
        static readonly Dictionary<string, Configured> failures = new Dictionary<string, Configured>();
        static readonly Dictionary<string, Configured> answers = new Dictionary<string, Configured>();
        static readonly Dictionary<string, Configured> delays = new Dictionary<string, Configured>();
        // Set by Reset() to release the calls still held by a delay.
        static ManualResetEvent wake = new ManualResetEvent(false);
        static readonly Dictionary<string, object> settings = new Dictionary<string, object>();
        static readonly Dictionary<int, int> apartments = new Dictionary<int, int>();
        static readonly Dictionary<string, string> libraries = new Dictionary<string, string>();
        static bool recording = true;
        static string settingsPath, dataSourcesPath;

        // -- journal ---------------------------------------------------------------------------

        /// <summary>False stops journal growth; failures and answers still apply.</summary>
        public static bool Recording
        {
            get { lock (Gate) return recording; }
            set { lock (Gate) recording = value; }
        }

        /// <summary>Record the call, wait out the delay configured for `name`, then throw the failure
        /// configured for it, if any.</summary>
        public static void Enter(string name, params object[] args)
        {
            object failure, seconds;
            bool failing;
            ManualResetEvent released;
            lock (Gate)
            {
                if (recording)
                    journal.Add(new Call(name, args ?? new object[0], System.Threading.Thread.CurrentThread.ManagedThreadId));
                failing = Take(failures, name, out failure);
                Take(delays, name, out seconds);
                released = wake;
            }
            if (seconds != null && (double)seconds > 0)
                released.WaitOne(TimeSpan.FromSeconds((double)seconds));
            if (!failing)
                return;
            var type = failure as Type;
            if (type != null)
                throw (Exception)Activator.CreateInstance(type, "simulated failure of " + name);
            throw (Exception)failure;
        }

        /// <summary>The answer configured for `name` when one is set, else `value`.</summary>
        public static T Result<T>(string name, T value)
        {
            object answer;
            lock (Gate)
            {
                if (!Take(answers, name, out answer))
                    return value;
            }
            if (answer == null)
            {
                if (default(T) != null)
                    throw new InvalidCastException(name + " returns a " + typeof(T).Name + ", which cannot be null.");
                return default(T);
            }
            if (answer is T)
                return (T)answer;
            return (T)Convert.ChangeType(answer, typeof(T), CultureInfo.InvariantCulture);
        }

        public static Call[] Journal()
        {
            lock (Gate) return journal.ToArray();
        }

        public static object[][] Calls(string name)
        {
            lock (Gate) return journal.Where(c => c.Name == name).Select(c => c.Args).ToArray();
        }

        public static string[] Names()
        {
            lock (Gate) return journal.Select(c => c.Name).ToArray();
        }

        public static void ClearJournal()
        {
            lock (Gate) journal.Clear();
        }

        // -- configured failures and answers ------------------------------------------------------

        /// <summary>Make `name` throw `error` (an exception, or an exception type made with the
        /// message "simulated failure of NAME"), `times` times, or until reset when times &lt; 0.</summary>
        public static void Fail(string name, object error, int times)
        {
            var type = error as Type;
            if (!(error is Exception) && (type == null || !typeof(Exception).IsAssignableFrom(type)))
                throw new ArgumentException("error must be an exception or an exception type", "error");
            Configure(failures, name, error, times);
        }

        /// <summary>Make `name` take `seconds` on the calling thread before it answers or fails, `times`
        /// times, or until reset when times &lt; 0.</summary>
        public static void Delay(string name, double seconds, int times)
        {
            if (!(seconds >= 0))
                throw new ArgumentOutOfRangeException("seconds", "seconds must be a number >= 0");
            Configure(delays, name, seconds, times);
        }

        /// <summary>Make `name` return `value`, `times` times, or until reset when times &lt; 0.</summary>
        public static void Answer(string name, object value, int times)
        {
            Configure(answers, name, value, times);
        }

        static void Configure(Dictionary<string, Configured> table, string name, object value, int times)
        {
            if (times == 0)
                throw new ArgumentOutOfRangeException("times", "times must be positive, or negative for until reset");
            lock (Gate) table[name] = new Configured { Value = value, Remaining = times };
        }

        static bool Take(Dictionary<string, Configured> table, string name, out object value)
        {
            Configured entry;
            value = null;
            if (!table.TryGetValue(name, out entry))
                return false;
            if (entry.Remaining > 0 && --entry.Remaining == 0)
                table.Remove(name);
            value = entry.Value;
            return true;
        }

        // -- setting overrides (category, name) -> value ----------------------------------------------

        static string SettingKey(string category, string name)
        {
            return category + "\n" + name;
        }

        public static void SetSetting(string category, string name, object value)
        {
            lock (Gate) settings[SettingKey(category, name)] = value;
        }

        public static bool RemoveSetting(string category, string name)
        {
            lock (Gate) return settings.Remove(SettingKey(category, name));
        }

        public static bool TryGetSetting(string category, string name, out object value)
        {
            lock (Gate) return settings.TryGetValue(SettingKey(category, name), out value);
        }

        public static string[][] SettingKeys()
        {
            lock (Gate) return settings.Keys.Select(k => k.Split('\n')).ToArray();
        }

        // -- COM apartments -------------------------------------------------------------------------

        /// <summary>Add `delta` to the calling thread's COM initialisation count.</summary>
        public static void ComAdd(int delta)
        {
            int thread = System.Threading.Thread.CurrentThread.ManagedThreadId;
            lock (Gate)
            {
                int count;
                apartments.TryGetValue(thread, out count);
                apartments[thread] = count + delta;
            }
        }

        /// <summary>True when the calling thread has initialised COM more often than it released it.</summary>
        public static bool ComInitialised()
        {
            int count;
            lock (Gate) apartments.TryGetValue(System.Threading.Thread.CurrentThread.ManagedThreadId, out count);
            return count > 0;
        }

        /// <summary>Pairs (managed thread id, CoInitialize minus CoUninitialize calls).</summary>
        public static int[][] ComBalance()
        {
            lock (Gate) return apartments.Select(p => new[] { p.Key, p.Value }).ToArray();
        }

        // -- native libraries ------------------------------------------------------------------------

        public static void LibraryInitialised(string name, string path)
        {
            lock (Gate) libraries[name] = path;
        }

        /// <summary>The path a native library was initialised from, or null.</summary>
        public static string LibraryPath(string name)
        {
            string path;
            lock (Gate) return libraries.TryGetValue(name, out path) ? path : null;
        }

        // -- the installation ----------------------------------------------------------------------

        /// <summary>Register the settings files of the installation the application reads.</summary>
        public static void RegisterInstallation(string settings, string dataSources)
        {
            lock (Gate)
            {
                settingsPath = settings;
                dataSourcesPath = dataSources;
            }
        }

        public static string SettingsPath
        {
            get { lock (Gate) return settingsPath ?? DefaultSettingsPath; }
        }

        public static string DataSourcesPath
        {
            get { lock (Gate) return dataSourcesPath ?? DefaultDataSourcesPath; }
        }

        // -- reset -------------------------------------------------------------------------------------

        /// <summary>Forget everything configured and recorded, and release the calls held by a delay; the
        /// calling thread and every new thread start again in the initial culture.</summary>
        public static void Reset()
        {
            lock (Gate)
            {
                journal.Clear();
                failures.Clear();
                answers.Clear();
                delays.Clear();
                wake.Set();
                wake = new ManualResetEvent(false);
                settings.Clear();
                apartments.Clear();
                libraries.Clear();
                recording = true;
                settingsPath = dataSourcesPath = null;
            }
            SetInitialCulture();
        }

        static void SetInitialCulture()
        {
            var culture = new CultureInfo(InitialCulture);
            CultureInfo.DefaultThreadCurrentCulture = culture;
            CultureInfo.DefaultThreadCurrentUICulture = culture;
            System.Threading.Thread.CurrentThread.CurrentCulture = culture;
            System.Threading.Thread.CurrentThread.CurrentUICulture = culture;
        }
    }
}
