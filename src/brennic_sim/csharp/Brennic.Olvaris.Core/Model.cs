// Models, their layers and calculation codes, and the Norvex solver library the .fre writer needs.
using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using Brennic.Helper;
using Brennic.SDK;
using Brennic.Simulation;

namespace Brennic.Olvaris.Core
{
    /// <summary>A model's calculation code; PipingCode and StructureCode tell the two kinds apart.</summary>
    public class CalculationCode
    {
        public CalculationCode(string name)
        {
            Name = name;
        }

        public string Name { get; private set; }

        public override string ToString()
        {
            return "<" + GetType().Name + " " + Name + ">";
        }

        internal static CalculationCode Make(string name)
        {
            if (name == null)
                return null;
            if (name == "PipingCode")
                return new PipingCode();
            if (name == "StructureCode")
                return new StructureCode();
            return new CalculationCode(name);
        }

        internal static string ForKind(BrennicModule? kind)
        {
            if (kind == null)
                return null;
            return kind == BrennicModule.Olvaris ? "PipingCode" : "StructureCode";
        }
    }

    public class PipingCode : CalculationCode
    {
        public PipingCode() : base("PipingCode") { }
    }

    public class StructureCode : CalculationCode
    {
        public StructureCode() : base("StructureCode") { }
    }

    public class Layer
    {
        public Layer(string name)
        {
            Host.Enter("Layer", name);
            Name = name;
        }

        Layer(string name, bool byHost)
        {
            Name = name;
        }

        internal static Layer Make(string name)
        {
            return new Layer(name, true);
        }

        public string Name { get; private set; }

        public override string ToString()
        {
            return "Layer('" + Name + "')";
        }
    }

    /// <summary>A model's layer collection.</summary>
    public class Layers : IEnumerable<Layer>
    {
        internal readonly List<Layer> Items;

        internal Layers(IEnumerable<string> names)
        {
            Items = names.Select(Layer.Make).ToList();
        }

        public void Add(Layer layer)
        {
            Host.Enter("Layers.Add", layer);
            if (layer == null)
                throw new ArgumentNullException("layer");
            Items.Add(layer);
        }

        public int Count { get { return Items.Count; } }

        public Layer this[int index] { get { return Items[index]; } }

        internal string[] Names()
        {
            return Items.Select(l => l.Name).ToArray();
        }

        public IEnumerator<Layer> GetEnumerator()
        {
            return Items.ToList().GetEnumerator();
        }

        IEnumerator IEnumerable.GetEnumerator()
        {
            return GetEnumerator();
        }

        public override string ToString()
        {
            return "Layers(" + string.Join(", ", Names()) + ")";
        }
    }

    /// <summary>Model() is empty, of no kind; Model(kind) is an empty model of that application kind.</summary>
    public class Model
    {
        BrennicModule? kind;
        string code;
        Layers layers = new Layers(new string[0]);
        internal List<int> NodeList = new List<int>();

        public Model()
        {
            Host.Enter("Model");
        }

        public Model(BrennicModule kind)
        {
            Host.Enter("Model", kind);
            this.kind = kind;
            code = CalculationCode.ForKind(kind);
        }

        public BrennicModule? Kind { get { return kind; } }

        public Layers Layers
        {
            get
            {
                Host.Enter("Model.Layers");
                return Host.Result("Model.Layers", layers);
            }
        }

        internal Layers LayerList { get { return layers; } }

        public int[] Nodes { get { return NodeList.ToArray(); } }

        public CalculationCode CalculationCode
        {
            get
            {
                Host.Enter("Model.CalculationCode");
                return Host.Result("Model.CalculationCode", CalculationCode.Make(code));
            }
        }

        /// <summary>The file this model was last loaded from or saved to, or null.</summary>
        public string FileName { get; private set; }

        public bool LoadFromFile(string path)
        {
            Host.Enter("Model.LoadFromFile", path);
            Load(path);
            return Host.Result("Model.LoadFromFile", true);
        }

        public void SaveToFile(string path)
        {
            Host.Enter("Model.SaveToFile", path);
            Save(path);
        }

        internal TarnelContent Content()
        {
            return new TarnelContent
            {
                Kind = kind == null ? null : kind.ToString(),
                Code = code,
                Layers = layers.Names(),
                Nodes = NodeList.ToArray(),
            };
        }

        internal void Load(string path)
        {
            var content = TarnelFile.Read(path);
            kind = content.Kind == null ? (BrennicModule?)null : (BrennicModule)Enum.Parse(typeof(BrennicModule), content.Kind);
            code = content.Code;
            layers = new Layers(content.Layers);
            NodeList = content.Nodes.ToList();
            FileName = Path.GetFullPath(path);
        }

        internal void Save(string path)
        {
            TarnelFile.Write(path, Content());
            FileName = Path.GetFullPath(path);
        }

        public void WriteFreFile(string path, object a2, int maxLength, int rotationOption, bool a5, bool writeImperial,
                                 bool inlineRestraints, bool inlineDLCS, bool inlineINDI, bool a10, object a11, object a12)
        {
            Host.Enter("Model.WriteFreFile", path, a2, maxLength, rotationOption, a5, writeImperial,
                       inlineRestraints, inlineDLCS, inlineINDI, a10, a11, a12);
            if (path == null)
                throw new ArgumentNullException("path");
            if (maxLength < 1)
                throw new ArgumentException("The field length must be positive, got " + maxLength + ".");
            if (rotationOption < 0 || rotationOption >= FreFile.RotationUnits.Length)
                throw new ArgumentException("Unknown rotation option " + rotationOption + ".");
            if (!NorvexLibrary.IsInitialized())
                throw new InvalidOperationException("The Norvex library is not initialised.");
            TextFiles.Write(path, FreFile.Text(Content(), maxLength, rotationOption, writeImperial,
                                               inlineRestraints, inlineDLCS, inlineINDI));
        }

        public override string ToString()
        {
            return string.Format("<Model {0} {1} layers={2} nodes={3}>", kind == null ? "-" : kind.ToString(),
                                 code ?? "-", layers.Count, NodeList.Count);
        }
    }

    public static class NorvexLibrary
    {
        public const string LibraryName = "Brennic.Norvex";

        /// <summary>Load the solver library at `path` and check that it is the Norvex library by the name
        /// it reports; BadImageFormatException for any other file. It stays loaded.</summary>
        public static void Initialize(string path)
        {
            Host.Enter("NorvexLibrary.Initialize", path);
            if (path == null)
                throw new ArgumentNullException("path");
            using (File.OpenRead(path)) { }     // the file's own errors first
            if (NativeLibraries.ReportedName(Path.GetFullPath(path)) != LibraryName)
                throw new BadImageFormatException("'" + path + "' is not the Norvex solver library.");
            Host.LibraryInitialised(LibraryName, Path.GetFullPath(path));
        }

        public static bool IsInitialized()
        {
            return Host.LibraryPath(LibraryName) != null;
        }
    }
}
