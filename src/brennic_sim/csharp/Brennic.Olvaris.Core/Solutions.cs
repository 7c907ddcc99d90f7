// What the solvers share, and the Solution that owns a successful solver.
using System;
using System.IO;
using System.Linq;
using Brennic.Simulation;

namespace Brennic.Olvaris.Core
{
    /// <summary>What a run computed from the model it read.</summary>
    public class AnalysisModel
    {
        public AnalysisModel(string solverName, string inputFile, int layerCount, int nodeCount)
        {
            SolverName = solverName;
            InputFile = inputFile;
            LayerCount = layerCount;
            NodeCount = nodeCount;
            MaxDisplacement = Math.Round(0.75 * nodeCount + 0.25 * layerCount, 3);
            MaxStressRatio = Math.Round(nodeCount / (nodeCount + 4.0), 3);
            Warnings = nodeCount == 0 ? new[] { "The model has no nodes." } : new string[0];
        }

        public string SolverName { get; private set; }
        public string InputFile { get; private set; }
        public int LayerCount { get; private set; }
        public int NodeCount { get; private set; }
        public double MaxDisplacement { get; private set; }
        public double MaxStressRatio { get; private set; }
        public string[] Warnings { get; private set; }

        public override string ToString()
        {
            return string.Format("<AnalysisModel {0} nodes={1} layers={2}>", SolverName, NodeCount, LayerCount);
        }
    }

    /// <summary>A solver: needs COM initialised on the calling thread (InvalidOperationException otherwise)
    /// and refuses every call but Dispose once disposed (ObjectDisposedException).
    /// Run() codes: 0 success; 1 the model has warnings and IgnoreWarnings is false; 2 solver executable
    /// missing; 3 input missing; 4 the .fre file is not one the solver reads; 5 the .thf file given does not exist.</summary>
    public abstract class Solver : IDisposable
    {
        public const int Success = 0, HasWarnings = 1, SolverMissing = 2, InputMissing = 3, InputUnreadable = 4, ThfMissing = 5;

        readonly string solverPath;
        readonly Model model;
        readonly string thffile;
        bool ignoreWarnings;

        protected Solver(string solverPath, Model model, string thffile)
        {
            if (model == null)
                throw new ArgumentNullException("model");
            if (thffile == null)
                throw new ArgumentNullException("thffile");
            this.solverPath = solverPath;
            this.model = model;
            this.thffile = thffile;
        }

        protected abstract string TypeName { get; }
        protected string Member(string name) { return TypeName + "." + name; }

        public string SolverPath { get { return solverPath; } }
        public bool IsDisposed { get; internal set; }
        protected Model Model { get { return model; } }
        protected string ThfFile { get { return thffile; } }
        protected AnalysisModel Analysis { get; set; }

        public bool IgnoreWarnings
        {
            get { return ignoreWarnings; }
            set
            {
                Host.Enter(Member("IgnoreWarnings"), value);
                ignoreWarnings = value;
            }
        }

        public void Dispose()
        {
            Host.Enter(Member("Dispose"));
            IsDisposed = true;
        }

        internal void CheckAlive()
        {
            if (IsDisposed)
                throw new ObjectDisposedException(TypeName, "Cannot access a disposed " + TypeName + ".");
        }

        /// <summary>Record the call and check that the solver may be used on this thread.</summary>
        protected void Start(string member, params object[] args)
        {
            Host.Enter(Member(member), args);
            CheckAlive();
            if (!Host.ComInitialised())
                throw new InvalidOperationException("COM is not initialised on this thread.");
        }

        protected int Finish(AnalysisModel analysis)
        {
            if (analysis.Warnings.Length > 0 && !ignoreWarnings)
                return HasWarnings;
            Analysis = analysis;
            return Success;
        }

        protected bool SolverPresent()
        {
            return !string.IsNullOrEmpty(solverPath) && File.Exists(solverPath);
        }

        protected bool ThfMissingFile()
        {
            return thffile != "" && !File.Exists(thffile);
        }

        internal AnalysisModel AnalysisForSolution()
        {
            // A solution made for a solver whose success was only configured reads the model in memory.
            return Analysis ?? new AnalysisModel(TypeName.Substring(0, TypeName.Length - "Solver".Length), null,
                                                 model.LayerList.Count, model.NodeList.Count);
        }
    }

    /// <summary>The results of a solver run; owns the solver from then on and disposes it with itself.</summary>
    public class Solution : IDisposable
    {
        readonly Solver solver;
        readonly AnalysisModel analysis;

        public Solution(object owner, Solver solver)
        {
            Host.Enter("Solution", owner, solver);
            if (solver == null)
                throw new ArgumentNullException("solver");
            solver.CheckAlive();
            this.solver = solver;
            analysis = solver.AnalysisForSolution();
        }

        public bool IsDisposed { get; private set; }

        T Read<T>(Func<AnalysisModel, T> read)
        {
            if (IsDisposed)
                throw new ObjectDisposedException("Solution", "Cannot access a disposed Solution.");
            return read(analysis);
        }

        public string SolverName { get { return Read(a => a.SolverName); } }
        public int NodeCount { get { return Read(a => a.NodeCount); } }
        public int LayerCount { get { return Read(a => a.LayerCount); } }
        public double MaxDisplacement { get { return Read(a => a.MaxDisplacement); } }
        public double MaxStressRatio { get { return Read(a => a.MaxStressRatio); } }
        public string InputFile { get { return Read(a => a.InputFile); } }

        public void Dispose()
        {
            Host.Enter("Solution.Dispose");
            if (!IsDisposed)
            {
                IsDisposed = true;
                solver.IsDisposed = true;
            }
        }

        public override string ToString()
        {
            return "<Solution " + (IsDisposed ? "disposed" : analysis.SolverName) + ">";
        }
    }
}
