// Custom commands and the command controller that runs them on its current model.
using System;
using System.Collections.Generic;
using System.Linq;
using Brennic.SDK;
using Brennic.Simulation;

namespace Brennic.Olvaris.Core
{
    public class CustomCommand
    {
        static readonly Dictionary<string, Action<Model>> Commands = new Dictionary<string, Action<Model>>
        {
            { "AddLayer", model => model.LayerList.Items.Add(Layer.Make("Layer " + model.LayerList.Count)) },
            { "AddNode", model => model.NodeList.Add((model.NodeList.Count == 0 ? 0 : model.NodeList.Max()) + 10) },
            { "RenumberNodes", model => model.NodeList = Enumerable.Range(1, model.NodeList.Count).Select(i => 10 * i).ToList() },
        };

        bool reload = true, save = true;

        public CustomCommand(Model model, string name)
        {
            Host.Enter("CustomCommand", model, name);
            if (model == null)
                throw new ArgumentNullException("model");
            if (name == null || !Commands.ContainsKey(name))
                throw new ArgumentException("Unknown command '" + name + "'.");
            Name = name;
        }

        public string Name { get; private set; }
        public int ExecutionCount { get; private set; }

        public bool NeedToReloadModelAfterCommand
        {
            get { return reload; }
            set
            {
                Host.Enter("CustomCommand.NeedToReloadModelAfterCommand", value);
                reload = value;
            }
        }

        public bool NeedToSaveModelAfterCommand
        {
            get { return save; }
            set
            {
                Host.Enter("CustomCommand.NeedToSaveModelAfterCommand", value);
                save = value;
            }
        }

        internal void Execute(Model target)
        {
            Commands[Name](target);
            ExecutionCount++;
            // As the application does: write the changed model back to its file, then read that file again.
            if (target.FileName != null)
            {
                if (save)
                    target.Save(target.FileName);
                if (reload)
                    target.Load(target.FileName);
            }
        }

        public override string ToString()
        {
            return "<CustomCommand " + Name + ">";
        }
    }

    /// <summary>Runs commands on its current `model`, for the application given to SetApplication.</summary>
    public class CommandController
    {
        BrennicApplication application;
        Model current;

        public CommandController()
        {
            Host.Enter("CommandController");
        }

        public void SetApplication(BrennicApplication application)
        {
            Host.Enter("CommandController.SetApplication", application);
            if (application == null)
                throw new ArgumentNullException("application");
            this.application = application;
        }

        public BrennicApplication Application { get { return application; } }

        public Model model
        {
            get { return current; }
            set
            {
                Host.Enter("CommandController.model", value);
                current = value;
            }
        }

        public void AddCommand(CustomCommand command)
        {
            Host.Enter("CommandController.AddCommand", command);
            if (command == null)
                throw new ArgumentNullException("command");
            if (application == null)
                throw new InvalidOperationException("The command controller has no application.");
            if (current == null)
                throw new InvalidOperationException("The command controller has no current model.");
            command.Execute(current);
        }
    }
}
