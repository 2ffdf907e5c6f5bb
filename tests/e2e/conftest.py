"""Fixtures of the end-to-end suite: the binary, the stand-in, one session per test, launching."""
import os

import pytest

from harness import constants as C
from harness.program import Program
from harness.session import Session
from harness.standin import Standin

HERE = os.path.dirname(os.path.abspath(__file__))
KEEP = os.environ.get("LUMVO_E2E_KEEP") == "1"


@pytest.fixture(scope="session")
def vantle_bin():
    if os.environ.get(C.ENV_INSIDE) != "1":
        pytest.skip("not inside the sandbox: run tests/e2e/sandbox -- python3 -m pytest tests/e2e")
    path = os.environ.get("LUMVO_VANTLE_BIN")
    # CTest names the built target: there a missing binary is a failure, not a reason to skip.
    missing = pytest.fail if os.environ.get("LUMVO_E2E_REQUIRE_BIN") == "1" else pytest.skip
    if not path:
        missing("LUMVO_VANTLE_BIN is not set")
    if not os.access(path, os.X_OK):
        missing(f"LUMVO_VANTLE_BIN={path} is not an executable file")
    return path


@pytest.fixture(scope="session")
def artifacts():
    path = os.environ.get("LUMVO_E2E_ARTIFACTS") or os.path.join(HERE, "artifacts")
    os.makedirs(path, exist_ok=True)
    return path


@pytest.fixture
def standin():
    s = Standin()
    s.reset()
    return s


@pytest.fixture
def session():
    with Session(wm=True, keep=KEEP) as s:
        yield s


@pytest.fixture
def vantle(vantle_bin, session, standin):
    """launch(*args, env={...}, inspector_server=False) starts the program; all end at teardown."""
    launched = []

    def launch(*args, env=None, inspector_server=False):
        program = Program(vantle_bin, session, args, env, inspector_server).start()
        launched.append(program)
        return program

    yield launch
    # Printed at teardown: pytest shows it with a failing test only.
    for program in launched:
        status = program.stop()
        print(f"--- {vantle_bin} {program.args} ended with {status}; its output:\n{program.log()}")
    print("--- requests the stand-in saw:")
    for r in standin.requests():
        print(f"{r['method']} {r['scheme']}://{r['host']}:{r['port']}{r['target']}")
    print("--- page reports:")
    for r in standin.reports():
        print(f"{r['name']} from {r['href']}: {r['value']}")
