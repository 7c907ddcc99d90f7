// The Dodiz solver: solves a piping or structure model from its .tarnel file.
// BuildAnalysisModel() gives the number of analysis elements (>= 0), or -1 solver executable missing,
// -2 tarnel file missing or damaged, -3 the thread's culture is not one the solver reads numbers with
// (English or invariant), -5 the .thf file given does not exist.
using System;
using System.Globalization;
using System.IO;
using Brennic.Olvaris.Core;
using Brennic.Simulation;

namespace Brennic.Dodiz.Core
{
    public class DodizSolver : Solver
    {
        readonly string tarnelFilename;
        AnalysisModel built;

        public DodizSolver(string solverPath, Model model, string tarnelFilename, string thffile, bool keepDistantModels)
            : base(Enter(solverPath, model, tarnelFilename, thffile, keepDistantModels), model, thffile)
        {
            if (tarnelFilename == null)
                throw new ArgumentNullException("tarnelFilename");
            this.tarnelFilename = tarnelFilename;
            KeepDistantModels = keepDistantModels;
        }

        // The constructor's call is recorded before the arguments are checked.
        static string Enter(string solverPath, Model model, string tarnelFilename, string thffile, bool keepDistantModels)
        {
            Host.Enter("DodizSolver", solverPath, model, tarnelFilename, thffile, keepDistantModels);
            return solverPath;
        }

        protected override string TypeName { get { return "DodizSolver"; } }

        public bool KeepDistantModels { get; private set; }

        public int BuildAnalysisModel(bool keepDistantModels)
        {
            Start("BuildAnalysisModel", keepDistantModels);
            return Host.Result("DodizSolver.BuildAnalysisModel", Build());
        }

        int Build()
        {
            built = null;
            if (!SolverPresent())
                return -1;
            TarnelContent content;
            try
            {
                content = TarnelFile.Read(tarnelFilename);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException || e is InvalidDataException)
            {
                return -2;
            }
            string culture = CultureInfo.CurrentCulture.Name;
            if (culture != "" && culture.Split('-')[0] != "en")
                return -3;
            if (ThfMissingFile())
                return -5;
            built = new AnalysisModel("Dodiz", Path.GetFullPath(tarnelFilename), content.Layers.Length, content.Nodes.Length);
            return built.NodeCount + built.LayerCount;
        }

        public int Run()
        {
            Start("Run");
            return Host.Result("DodizSolver.Run", Solve());
        }

        int Solve()
        {
            Analysis = null;
            if (built == null)
                return InputMissing;
            return Finish(built);
        }
    }
}
