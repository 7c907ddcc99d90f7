// The project view model and the study objects it hands out.
//
// A project is a directory holding its project file and one folder per study. The project file is
// named after the directory's last component without its last extension ("Plant" and "Plant.A" both
// give "Plant.project"; a path ending in a separator gives ".project"). It is UTF-8 JSON:
//   {"Format": "BRENNIC-SIM-PROJECT", "Version": 1, "Name": "Plant", "Description": "",
//    "NextStudyId": 3,
//    "Studies": [{"Id": 1, "Name": "S1", "Kind": "Olvaris", "Position": {"X": 810.0, "Y": 340.0}}, ...]}
// The studies keep the order in which they were made. A study's folder is "Studies/<Id>" inside the
// project directory: ids are never reused, so renaming a study leaves its folder alone.
//
// Every change is written to the project file before the member returns (to a side file, then put
// in place), so a view model made later sees it. The current study lives in the view model only: a
// loaded project has none until SetCurrentStudy; creating, adding or duplicating a study makes the new
// one current; deleting the current study leaves none.
//
// Refusals: the last study of a project cannot be deleted (InvalidOperationException); a rename to an
// empty, blank or taken name keeps the old name and returns false.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Text;
using System.Windows;
using Brennic.Helper;
using Brennic.SDK;
using Brennic.Simulation;

namespace Brennic.Olvaris.Project
{
    /// <summary>A study of a project, as its view model holds it: renaming through the view model shows here.</summary>
    public class StudyModel
    {
        readonly ProjectViewModel owner;
        internal string KindName;
        internal double X, Y;

        internal StudyModel(ProjectViewModel owner, long id, string name, string kind, double x, double y)
        {
            this.owner = owner;
            Id = id;
            Name = name;
            KindName = kind;
            X = x;
            Y = y;
        }

        public long Id { get; private set; }
        public string Name { get; internal set; }
        public BrennicModule Kind { get { return (BrennicModule)Enum.Parse(typeof(BrennicModule), KindName); } }
        public Point Position { get { return new Point(X, Y); } }

        /// <summary>The study's own folder inside the project directory.</summary>
        public string Directory { get { return owner.StudyDirectory(Id); } }

        internal JsonObject Document()
        {
            var position = new JsonObject();
            position["X"] = X;
            position["Y"] = Y;
            var document = new JsonObject();
            document["Id"] = Id;
            document["Name"] = Name;
            document["Kind"] = KindName;
            document["Position"] = position;
            return document;
        }

        public override string ToString()
        {
            return string.Format(System.Globalization.CultureInfo.InvariantCulture, "<StudyModel '{0}' {1} ({2}, {3})>", Name, KindName, X, Y);
        }
    }

    /// <summary>Opens or creates one project and acts on its studies; see the file's head for the layout.</summary>
    public class ProjectViewModel
    {
        public const string Format = "BRENNIC-SIM-PROJECT";
        public const int Version = 1;
        public const string Extension = ".project";
        public const string StudiesFolder = "Studies";
        const string CopySuffix = " - Copy";

        readonly object owner;
        string filename, name, description = "";
        long nextId = 1;
        List<StudyModel> studies = new List<StudyModel>();
        StudyModel current;

        public ProjectViewModel(object owner)
        {
            Host.Enter("ProjectViewModel", owner);
            this.owner = owner;
        }

        /// <summary>The project file of `projectDirectory`, by the application's naming rule.</summary>
        public static string ProjectFilename(string projectDirectory)
        {
            return Path.Combine(projectDirectory, PathNames.Stem(PathNames.LastComponent(projectDirectory)) + Extension);
        }

        // -- plain reads (not host calls the scripting module makes) -------------------------------
        public string ProjectFile { get { return filename; } }
        public string Name { get { return name; } }
        public string Description { get { return description; } }
        public StudyModel[] Studies { get { return studies.ToArray(); } }
        public StudyModel CurrentStudy { get { return current; } }
        public object Owner { get { return owner; } }

        // -- project -------------------------------------------------------------------------------
        public void CreateNewProject(string projectDirectory, Point point, string description, string studyName, BrennicModule module)
        {
            Host.Enter("ProjectViewModel.CreateNewProject", projectDirectory, point, description, studyName, module);
            if (projectDirectory == null)
                throw new ArgumentNullException("projectDirectory");
            CheckNewName(studyName);
            if (!System.IO.Directory.Exists(projectDirectory))
                throw new DirectoryNotFoundException("Could not find a part of the path '" + projectDirectory + "'.");
            string file = ProjectFilename(projectDirectory);
            if (File.Exists(file) || System.IO.Directory.Exists(file))
                throw new IOException("The project file '" + file + "' already exists.");

            filename = Path.GetFullPath(file);
            name = PathNames.Stem(PathNames.LastComponent(file));
            this.description = description ?? "";
            nextId = 1;
            studies = new List<StudyModel>();
            current = null;
            try
            {
                current = AddStudy(studyName, module.ToString(), point.X, point.Y, null);
            }
            catch
            {
                filename = name = null;     // nothing is open after a failed creation
                studies = new List<StudyModel>();
                throw;
            }
        }

        public void LoadFromFile(string path)
        {
            Host.Enter("ProjectViewModel.LoadFromFile", path);
            if (path == null)
                throw new ArgumentNullException("path");
            var document = ReadProjectFile(path);
            filename = Path.GetFullPath(path);
            name = (string)document.Get("Name");
            description = (string)document.Get("Description");
            nextId = (long)document.Get("NextStudyId");
            studies = ((List<object>)document.Get("Studies")).Cast<JsonObject>().Select(entry =>
            {
                var position = (JsonObject)entry.Get("Position");
                return new StudyModel(this, (long)entry.Get("Id"), (string)entry.Get("Name"), (string)entry.Get("Kind"),
                                      Convert.ToDouble(position.Get("X")), Convert.ToDouble(position.Get("Y")));
            }).ToList();
            current = null;
        }

        // -- studies -------------------------------------------------------------------------------
        public StudyModel GetStudy(string name)
        {
            Host.Enter("ProjectViewModel.GetStudy", name);
            return Host.Result("ProjectViewModel.GetStudy", Find(name));
        }

        public StudyModel AddEmptyStudy(Point point, BrennicModule module, string name)
        {
            Host.Enter("ProjectViewModel.AddEmptyStudy", point, module, name);
            RequireProject();
            CheckNewName(name);
            if (Find(name) != null)
                throw new ArgumentException("The project already has a study named '" + name + "'.");
            current = AddStudy(name, module.ToString(), point.X, point.Y, null);
            return Host.Result("ProjectViewModel.AddEmptyStudy", current);
        }

        public void SetCurrentStudy(string name)
        {
            Host.Enter("ProjectViewModel.SetCurrentStudy", name);
            RequireProject();
            var study = Find(name);
            if (study == null)
                throw new ArgumentException("The project has no study named '" + name + "'.");
            current = study;
        }

        public string GetCurrentStudyName()
        {
            Host.Enter("ProjectViewModel.GetCurrentStudyName");
            return Host.Result("ProjectViewModel.GetCurrentStudyName", current == null ? null : current.Name);
        }

        public void DeleteCurrentStudy()
        {
            Host.Enter("ProjectViewModel.DeleteCurrentStudy");
            var study = RequireCurrent();
            if (studies.Count == 1)
                throw new InvalidOperationException("The study '" + study.Name + "' is the last one of the project and cannot be deleted.");
            int index = studies.IndexOf(study);
            studies.RemoveAt(index);
            try
            {
                Write();
            }
            catch
            {
                studies.Insert(index, study);
                throw;
            }
            current = null;
            // The project file no longer names the study; its folder is only left-over data now.
            try
            {
                System.IO.Directory.Delete(study.Directory, true);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
            }
        }

        public StudyModel DuplicateCurrentStudy()
        {
            Host.Enter("ProjectViewModel.DuplicateCurrentStudy");
            var source = RequireCurrent();
            current = AddStudy(CopyName(source.Name), source.KindName, source.X, source.Y, source);
            return Host.Result("ProjectViewModel.DuplicateCurrentStudy", current);
        }

        /// <summary>Rename the current study; an empty, blank or taken name keeps the old one and gives false.</summary>
        public bool RenameCurrentStudy(string name)
        {
            Host.Enter("ProjectViewModel.RenameCurrentStudy", name);
            if (name == null)
                throw new ArgumentNullException("name");
            var study = RequireCurrent();
            if (name == study.Name)
                return Host.Result("ProjectViewModel.RenameCurrentStudy", true);
            if (Blank(name) || Find(name) != null)
                return Host.Result("ProjectViewModel.RenameCurrentStudy", false);
            string oldName = study.Name;
            study.Name = name;
            try
            {
                Write();
            }
            catch
            {
                study.Name = oldName;
                throw;
            }
            return Host.Result("ProjectViewModel.RenameCurrentStudy", true);
        }

        // -- internals -------------------------------------------------------------------------------
        StudyModel Find(string name)
        {
            return studies.FirstOrDefault(s => s.Name == name);
        }

        void RequireProject()
        {
            if (filename == null)
                throw new InvalidOperationException("No project is open.");
        }

        StudyModel RequireCurrent()
        {
            RequireProject();
            if (current == null)
                throw new InvalidOperationException("No study is current.");
            return current;
        }

        static bool Blank(string name)
        {
            return name.Trim() == "";
        }

        static void CheckNewName(string name)
        {
            if (name == null || Blank(name))
                throw new ArgumentException("A study name cannot be empty.");
        }

        /// <summary>Append a study with a folder of its own (a copy of `source`'s when given) and write the
        /// project; on failure nothing of it is left behind.</summary>
        StudyModel AddStudy(string name, string kind, double x, double y, StudyModel source)
        {
            var study = new StudyModel(this, nextId, name, kind, x, y);
            string target = study.Directory;
            if (System.IO.Directory.Exists(target) || File.Exists(target))
                throw new IOException("The study folder '" + target + "' already exists.");
            try
            {
                if (source != null && System.IO.Directory.Exists(source.Directory))
                    CopyTree(source.Directory, target);
                else
                    System.IO.Directory.CreateDirectory(target);
            }
            catch
            {
                RemoveQuietly(target);
                throw;
            }
            studies.Add(study);
            nextId++;
            try
            {
                Write();
            }
            catch
            {
                studies.Remove(study);
                nextId--;
                RemoveQuietly(target);
                throw;
            }
            return study;
        }

        static void CopyTree(string source, string target)
        {
            System.IO.Directory.CreateDirectory(target);
            foreach (var file in System.IO.Directory.GetFiles(source))
                File.Copy(file, Path.Combine(target, Path.GetFileName(file)));
            foreach (var folder in System.IO.Directory.GetDirectories(source))
                CopyTree(folder, Path.Combine(target, Path.GetFileName(folder)));
        }

        static void RemoveQuietly(string folder)
        {
            try
            {
                if (System.IO.Directory.Exists(folder))
                    System.IO.Directory.Delete(folder, true);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
            }
        }

        string CopyName(string source)
        {
            string candidate = source + CopySuffix;
            for (int number = 2; Find(candidate) != null; number++)
                candidate = string.Format("{0}{1} ({2})", source, CopySuffix, number);
            return candidate;
        }

        internal string StudyDirectory(long id)
        {
            return Path.Combine(Path.GetDirectoryName(filename), StudiesFolder, id.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }

        void Write()
        {
            var document = new JsonObject();
            document["Format"] = Format;
            document["Version"] = Version;
            document["Name"] = name;
            document["Description"] = description;
            document["NextStudyId"] = nextId;
            document["Studies"] = studies.Select(s => s.Document()).ToList();
            TextFiles.Replace(filename, Json.Write(document, 2) + "\n");
        }

        public override string ToString()
        {
            if (filename == null)
                return "<ProjectViewModel (no project)>";
            return "<ProjectViewModel " + filename + " studies=[" + string.Join(", ", studies.Select(s => s.Name)) + "] current="
                + (current == null ? "None" : current.Name) + ">";
        }

        // -- reading a project file -------------------------------------------------------------------

        /// <summary>The validated document of a project file; System.IO exceptions for a missing or damaged file.</summary>
        static JsonObject ReadProjectFile(string path)
        {
            var document = Documents.Read(path, Format, Version, "project");
            if (!(document.Get("Name") is string) || !(document.Get("Description") is string))
                throw Damaged(path, "bad name or description");
            var next = document.Get("NextStudyId");
            var entries = document.Get("Studies") as List<object>;
            if (!(next is long))
                throw Damaged(path, "bad study counter");
            if (entries == null || entries.Count == 0)
                throw Damaged(path, "no studies");
            var names = new HashSet<string>();
            var ids = new HashSet<long>();
            foreach (var item in entries)
            {
                var entry = item as JsonObject;
                if (!ValidStudyEntry(entry) || (long)entry.Get("Id") >= (long)next)
                    throw Damaged(path, "bad study entry");
                if (!names.Add((string)entry.Get("Name")) || !ids.Add((long)entry.Get("Id")))
                    throw Damaged(path, "study '" + entry.Get("Name") + "' is listed twice");
            }
            return document;
        }

        static bool ValidStudyEntry(JsonObject entry)
        {
            if (entry == null)
                return false;
            var id = entry.Get("Id");
            var name = entry.Get("Name") as string;
            var kind = entry.Get("Kind") as string;
            var position = entry.Get("Position") as JsonObject;
            return id is long && (long)id >= 1 && name != null && !Blank(name)
                && kind != null && Enum.GetNames(typeof(BrennicModule)).Contains(kind)
                && position != null && IsNumber(position.Get("X")) && IsNumber(position.Get("Y"));
        }

        static bool IsNumber(object value)
        {
            return value is long || value is double;
        }

        static InvalidDataException Damaged(string path, string reason)
        {
            return Documents.Damaged(path, "project", reason);
        }
    }
}
