// The Norvex solver: solves a piping model from its .fre file.
using System;
using System.IO;
using Brennic.Olvaris.Core;
using Brennic.Simulation;

namespace Brennic.Norvex.Core
{
    public class NorvexSolver : Solver
    {
        readonly string frefile;

        public NorvexSolver(string solverPath, Model model, string frefile, string thffile)
            : base(Enter(solverPath, model, frefile, thffile), model, thffile)
        {
            if (frefile == null)
                throw new ArgumentNullException("frefile");
            this.frefile = frefile;
        }

        // The constructor's call is recorded before the arguments are checked.
        static string Enter(string solverPath, Model model, string frefile, string thffile)
        {
            Host.Enter("NorvexSolver", solverPath, model, frefile, thffile);
            return solverPath;
        }

        protected override string TypeName { get { return "NorvexSolver"; } }

        public int Run()
        {
            Start("Run");
            return Host.Result("NorvexSolver.Run", Solve());
        }

        int Solve()
        {
            Analysis = null;
            if (!SolverPresent())
                return SolverMissing;
            if (!File.Exists(frefile))
                return InputMissing;
            FreContent fre;
            try
            {
                fre = FreFile.Read(frefile);
            }
            catch (InvalidDataException)
            {
                return InputUnreadable;
            }
            catch (IOException)
            {
                return InputMissing;
            }
            if (ThfMissingFile())
                return ThfMissing;
            return Finish(new AnalysisModel("Norvex", Path.GetFullPath(frefile), fre.Layers.Length, fre.Nodes.Length));
        }

        public AnalysisModel GetAnalysisModel()
        {
            Start("GetAnalysisModel");
            return Host.Result("NorvexSolver.GetAnalysisModel", Analysis);
        }
    }
}
