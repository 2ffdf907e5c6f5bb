"""Fixtures of the sign-in tests; a test module imports the ones it uses by name.

`no_secret_in_logs` (every sign-in module uses it for all its tests) reads, once the test's
programs have ended, every program log of the session (the GUI runs and the headless runs) and
fails when one holds a ticket or token that the stand-in handed out, plain or percent-encoded.
"""
import os
import urllib.parse

import pytest

from .session import Session
from .signin import run_headless

PROGRAM_LOGS = ("vantle-", "headless-")


@pytest.fixture
def no_secret_in_logs(session, standin):
    # Set up before the `vantle` fixture, so torn down after it has stopped every program.
    yield
    issued = standin.issued()
    needles = {v for value in issued for v in (value, urllib.parse.quote(value, safe=""))}
    logs = session.path("logs")
    leaks = []
    for name in sorted(os.listdir(logs)):
        if not name.startswith(PROGRAM_LOGS):
            continue
        with open(os.path.join(logs, name), "rb") as f:
            text = f.read().decode("utf-8", "replace")
        leaks += [(name, needle) for needle in needles if needle in text]
    assert not leaks, f"tickets or tokens in the program's output: {leaks}"


@pytest.fixture
def bare_bus():
    """The address of a session bus on which no Secret Service runs."""
    with Session(x=False, keyring=False) as s:
        yield s.env["DBUS_SESSION_BUS_ADDRESS"]


@pytest.fixture
def signin_env(session):
    """Environment of the test's shells: one sign-in directory of the session's own."""
    return {"LUMVO_SIGNIN_DIR": session.path("signin")}


@pytest.fixture
def headless(vantle_bin, session, signin_env):
    """headless(*flags, env={...}) runs a headless mode in the session's environment."""
    def run(*flags, env=None):
        merged = {**session.env, **signin_env}
        for k, v in (env or {}).items():
            if v is None:
                merged.pop(k, None)
            else:
                merged[k] = v
        return run_headless(vantle_bin, merged, *flags, log_dir=session.path("logs"))
    return run
