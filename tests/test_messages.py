"""The logging switch: the module's printed lines go to a logger while it is on, and nowhere new
otherwise."""

import logging

import pytest

import brennic_computer
from brennic_computer import messages
from support import core


@pytest.fixture
def lines_printed(tmp_path, installation):
    """Makes the module print "... loaded" (a first setup) and "Invalid filename"."""
    def run():
        core.setup_brennic_computer(installation.directory, core.BrennicModule.All)
        assert core.solve(str(tmp_path / "nope.tarnel"), "Norvex", True) is None
    return run


LOGGED = [("brennic_computer", logging.INFO, "Brennic.SDK.dll loaded"),
          ("brennic_computer", logging.INFO, "Brennic.Olvaris.Core.dll loaded"),
          ("brennic_computer", logging.WARNING, "Invalid filename")]


def test_nothing_changes_by_default(lines_printed, capsys, caplog):
    assert "print" not in vars(core)
    lines_printed()
    assert capsys.readouterr().out == "Brennic.SDK.dll loaded\nBrennic.Olvaris.Core.dll loaded\nInvalid filename\n"
    assert caplog.records == []


def test_lines_go_to_the_logger_until_use_print(lines_printed, capsys, caplog):
    caplog.set_level(logging.INFO)
    brennic_computer.use_logging()
    lines_printed()
    assert caplog.record_tuples == LOGGED and capsys.readouterr().out == ""

    brennic_computer.use_print()
    assert "print" not in vars(core)
    core.solve("nope.tarnel", "Norvex", True)
    assert capsys.readouterr().out == "Invalid filename\n"


@pytest.mark.parametrize("logger", ["plant.solves", logging.getLogger("plant.solves")], ids=["name", "logger"])
def test_handle_restores_what_was_there(lines_printed, caplog, capsys, logger):
    caplog.set_level(logging.INFO)
    outer = brennic_computer.use_logging()
    with brennic_computer.use_logging(logger):
        lines_printed()
    core.solve("nope.tarnel", "Norvex", True)
    assert [name for name, _, _ in caplog.record_tuples] == ["plant.solves"] * 3 + ["brennic_computer"]
    outer.restore()
    assert "print" not in vars(core) and capsys.readouterr().out == ""


def test_refuses_what_is_not_a_logger():
    with pytest.raises(TypeError, match="logger must be a logging.Logger, a logger name or None"):
        brennic_computer.use_logging(print)
    assert "print" not in vars(core)


def test_capture_takes_lines_and_puts_back_the_logging_print(capsys, caplog):
    handle = brennic_computer.use_logging()
    placed = vars(core)["print"]
    with messages.captured_lines() as lines:
        core.print("Invalid", "tarnel", sep="-")
        core.print("to a file", file=__import__("sys").stdout)
    assert lines == ["Invalid-tarnel"] and capsys.readouterr().out == "to a file\n"
    assert vars(core)["print"] is placed
    handle.restore()
