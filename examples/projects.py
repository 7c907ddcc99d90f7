"""Projects and studies: a piping project with a first study, a structure
study added, a study duplicated, one removed, and the project removed."""

import os

# simulated_site activates the simulated host, so it comes before brennic_computer.
from simulated_site import simulated_site, step  # isort: skip

import brennic_computer as cc  # noqa: E402

SCREEN = (1920, 1080)


def main():
    with simulated_site() as (site, _):
        step("Create a project folder and a piping project in it")
        folder = cc.addProjectFolder(site.projects_directory, "Plants")
        project = cc.addPipingProject(folder, "Plant", "S1", *SCREEN)
        print("project:", project)
        print("files:", sorted(os.listdir(project)))

        step("Add a structure study")
        study = cc.addStructureStudy(project, "Frame", *SCREEN)
        print("added:", study.Name, study.Kind)
        print("adding it again gives:", cc.addStructureStudy(project, "Frame", *SCREEN))

        step("Duplicate S1 as S1-copy, then remove Frame")
        cc.duplicateStudy(project, "S1", "S1-copy")
        cc.removeStudy(project, "Frame")

        step("Remove the project folder")
        cc.removeProjectFolder(folder)
        print("still there:", os.path.exists(folder))


if __name__ == "__main__":
    main()
