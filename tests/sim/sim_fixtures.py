"""Fixtures for the simulator's own tests (imported by name: a conftest here would hide the suite's own):
an installation on disk, assemblies referenced."""

import pytest

import brennic_sim


@pytest.fixture
def host():
    was_active = brennic_sim.is_active()
    active = brennic_sim.activate()
    active.reset()
    yield active
    active.reset()
    if not was_active:
        brennic_sim.deactivate()


@pytest.fixture
def site(host, tmp_path):
    """A complete installation; the scripting module is left alone."""
    return brennic_sim.install(str(tmp_path / "site"))


@pytest.fixture
def referenced(site):
    """Every assembly of `site` referenced and the solver library initialised, journal empty."""
    import clr
    for name in brennic_sim.ASSEMBLY_FILES:
        clr.AddReference(site.files[name])
    from Brennic.Olvaris.Core import NorvexLibrary
    NorvexLibrary.Initialize(site.files["Brennic.Norvex.lib"])
    brennic_sim.host.clear_journal()
    return site
