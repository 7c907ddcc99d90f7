// Describes host objects and classes as JSON, and finds which assembly file of a directory defines
// a class, both by reflection.
//
// ExportObjectToJson layout (keys in this order; lists sorted by name):
//   {"Type": "Model", "Namespace": "Brennic.Olvaris.Core", "FullName": "Brennic.Olvaris.Core.Model",
//    "IsClass": false,
//    "Properties": [{"Name": "FileName", "Type": "String", "CanWrite": false, "IsStatic": false,
//                    "Value": "C:\\m.tarnel"}, ...],
//    "Methods": [{"Name": "LoadFromFile", "IsStatic": false, "Parameters": ["path"]}, ...]}
// "Value" appears only when an instance is described and the property reads as a simple value (null,
// a boolean, a number, a string, or an enumeration member, given by its name); a property whose
// reading throws is listed without a value. An enumeration also gets "Values": its member names.
// Public fields count as properties (writable unless read-only). Overloads are listed one by one.
// The text is indented by 4 when `indent` is true, compact otherwise.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using Brennic.Helper;
using Brennic.Simulation;

namespace Brennic.SDK
{
    public static class BrennicClassInspector
    {
        const int Indent = 4;

        public static string ExportObjectToJson(object instance, bool indent)
        {
            const string member = "BrennicClassInspector.ExportObjectToJson";
            Host.Enter(member, instance, indent);
            if (instance == null)
                throw new ArgumentNullException("instance");
            return Host.Result(member, Json.Write(Describe(instance), indent ? Indent : 0));
        }

        /// <summary>(namespace, assembly file name) of the first assembly file in `dllPath`, in name order,
        /// defining a public class `className` (a plain or a namespace-qualified name); null when none does.</summary>
        public static Tuple<string, string> FindNamespaceAndAssemblyFromClassName(string dllPath, string className)
        {
            const string member = "BrennicClassInspector.FindNamespaceAndAssemblyFromClassName";
            Host.Enter(member, dllPath, className);
            if (dllPath == null)
                throw new ArgumentNullException("dllPath");
            if (className == null)
                throw new ArgumentNullException("className");
            return Host.Result(member, Find(dllPath, className));
        }

        // -- finding a class ------------------------------------------------------------------------

        static Tuple<string, string> Find(string directory, string className)
        {
            var files = Directory.GetFiles(directory)
                .Where(f => f.EndsWith(".dll", StringComparison.OrdinalIgnoreCase))
                .OrderBy(f => Path.GetFileName(f), StringComparer.Ordinal);
            foreach (var file in files)
            {
                foreach (var type in PublicTypes(file))
                {
                    if (type.Name == className || type.FullName == className)
                        return Tuple.Create(type.Namespace, Path.GetFileName(file));
                }
            }
            return null;
        }

        static IEnumerable<Type> PublicTypes(string file)
        {
            Assembly assembly;
            try
            {
                AssemblyName.GetAssemblyName(file);     // throws for a file that is no assembly
                assembly = Assembly.LoadFrom(file);
            }
            catch (Exception e) when (e is BadImageFormatException || e is IOException)
            {
                return new Type[0];
            }
            try
            {
                return assembly.GetExportedTypes();
            }
            catch (ReflectionTypeLoadException e)
            {
                return e.Types.Where(t => t != null && t.IsPublic);
            }
        }

        // -- describing objects -----------------------------------------------------------------------

        static JsonObject Describe(object target)
        {
            var type = target as Type;
            bool isClass = type != null;
            if (!isClass)
                type = target.GetType();
            var document = new JsonObject();
            document["Type"] = type.Name;
            document["Namespace"] = type.Namespace;
            document["FullName"] = type.FullName;
            document["IsClass"] = isClass;
            document["Properties"] = Properties(isClass ? null : target, type);
            document["Methods"] = Methods(type);
            if (type.IsEnum)
                document["Values"] = Enum.GetNames(type);
            return document;
        }

        const BindingFlags Public = BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static;

        static List<JsonObject> Properties(object instance, Type type)
        {
            var described = new List<JsonObject>();
            foreach (var property in type.GetProperties(Public).Where(p => p.GetIndexParameters().Length == 0))
            {
                var getter = property.GetGetMethod();
                bool isStatic = (getter ?? property.GetSetMethod()).IsStatic;
                var entry = Entry(property.Name, property.PropertyType, property.CanWrite && property.GetSetMethod() != null, isStatic);
                if (instance != null && !isStatic && getter != null)
                    AddValue(entry, () => property.GetValue(instance, null));
                described.Add(entry);
            }
            foreach (var field in type.GetFields(Public).Where(f => !f.IsSpecialName && !type.IsEnum))
            {
                var entry = Entry(field.Name, field.FieldType, !field.IsInitOnly && !field.IsLiteral, field.IsStatic);
                if (instance != null && !field.IsStatic)
                    AddValue(entry, () => field.GetValue(instance));
                described.Add(entry);
            }
            return described.OrderBy(e => (string)e["Name"], StringComparer.Ordinal).ToList();
        }

        static JsonObject Entry(string name, Type type, bool canWrite, bool isStatic)
        {
            var entry = new JsonObject();
            entry["Name"] = name;
            entry["Type"] = TypeName(type);
            entry["CanWrite"] = canWrite;
            entry["IsStatic"] = isStatic;
            return entry;
        }

        static string TypeName(Type type)
        {
            var underlying = Nullable.GetUnderlyingType(type);
            return underlying != null ? underlying.Name : type.Name;
        }

        static void AddValue(JsonObject entry, Func<object> read)
        {
            object value;
            try
            {
                value = read();
            }
            catch (Exception)
            {
                return;     // listed without a value
            }
            if (value == null || value is string || value is bool || value is Enum
                || value is int || value is long || value is short || value is byte || value is double || value is float)
                entry["Value"] = value;
        }

        static List<JsonObject> Methods(Type type)
        {
            return type.GetMethods(Public)
                .Where(m => !m.IsSpecialName && m.DeclaringType != typeof(object) && m.DeclaringType != typeof(Enum)
                            && m.DeclaringType != typeof(ValueType))
                .OrderBy(m => m.Name, StringComparer.Ordinal).ThenBy(m => m.GetParameters().Length)
                .Select(m =>
                {
                    var entry = new JsonObject();
                    entry["Name"] = m.Name;
                    entry["IsStatic"] = m.IsStatic;
                    entry["Parameters"] = m.GetParameters().Select(p => p.Name).ToList();
                    return entry;
                })
                .ToList();
        }
    }
}
