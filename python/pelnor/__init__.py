"""Pelnor from Python: run sequences with the installed pelnor program
(Pelnor.run), read session journals (pelnor.journal.read), and, with labgrid,
the PelnorDriver of pelnor.lab."""
from . import journal
from .runner import EXIT_MEANINGS, Pelnor, PelnorError, RunResult, find_pelnor, meaning_of

__all__ = ["EXIT_MEANINGS", "Pelnor", "PelnorError", "RunResult", "find_pelnor", "journal",
           "meaning_of"]
