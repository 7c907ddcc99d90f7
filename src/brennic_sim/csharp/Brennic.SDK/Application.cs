// The application object, its settings controller and the application kinds.
using System;
using System.Collections;
using System.IO;
using System.Text;
using Brennic.Helper;
using Brennic.Simulation;

namespace Brennic.SDK
{
    /// <summary>The application kinds (a type of the host's own, unrelated to the scripting module's enum).</summary>
    public enum BrennicModule
    {
        Olvaris = 0,
        Kestrand = 1,
    }

    public sealed class SettingsController
    {
        readonly string settingsPath;

        internal SettingsController(string settingsPath)
        {
            this.settingsPath = settingsPath;
        }

        public string SettingsPath { get { return settingsPath; } }

        /// <summary>The overriding value set on the host when there is one, else the value of the first
        /// setting `name` in any sub-family of the family `category` in the settings file (null when absent).</summary>
        public object GetSettingValue(string category, string name)
        {
            const string member = "SettingsController.GetSettingValue";
            Host.Enter(member, category, name);
            object value;
            if (!Host.TryGetSetting(category, name, out value))
                value = SettingsFile.Find(SettingsFile.Read(settingsPath), category, name);
            return Host.Result(member, value);
        }
    }

    /// <summary>Reads the settings files as the application does (a byte-order mark is tolerated).</summary>
    public static class SettingsFile
    {
        public static object Read(string path)
        {
            try
            {
                return Json.Parse(TextFiles.Read(path));
            }
            catch (FormatException e)
            {
                throw new InvalidDataException("Settings file '" + path + "' is damaged: " + e.Message);
            }
            catch (DecoderFallbackException e)
            {
                throw new InvalidDataException("Settings file '" + path + "' is damaged: " + e.Message);
            }
        }

        public static object Find(object document, string category, string name)
        {
            foreach (var family in Items(Field(document, "Families")))
            {
                if (!Equals(Field(family, "Name"), category))
                    continue;
                foreach (var subfamily in Items(Field(family, "SubFamilies")))
                    foreach (var setting in Items(Field(subfamily, "Settings")))
                        if (Equals(Field(setting, "Name"), name))
                            return Field(setting, "Value");
            }
            return null;
        }

        static object Field(object value, string key)
        {
            var entry = value as JsonObject;
            return entry == null ? null : entry.Get(key);
        }

        static IEnumerable Items(object value)
        {
            return value as IList ?? new object[0];
        }
    }

    public class BrennicApplication
    {
        readonly string settingsPath, dataSourcesPath;
        readonly SettingsController controller;

        /// <summary>An application reading the settings files of the registered installation.</summary>
        public BrennicApplication()
        {
            Host.Enter("BrennicApplication");
            settingsPath = Host.SettingsPath;
            dataSourcesPath = Host.DataSourcesPath;
            controller = new SettingsController(settingsPath);
        }

        public string SettingsPath { get { return settingsPath; } }
        public string DataSourcesPath { get { return dataSourcesPath; } }

        public SettingsController GetSettingsController()
        {
            Host.Enter("BrennicApplication.GetSettingsController");
            return Host.Result("BrennicApplication.GetSettingsController", controller);
        }
    }
}
