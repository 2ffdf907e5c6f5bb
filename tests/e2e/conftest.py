"""Fixtures of the end-to-end suite: the binary, the stand-in, one session per test, launching."""
import os

import pytest

from harness import constants as C
from harness import output_scan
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


@pytest.fixture(scope="session", autouse=True)
def no_secret_in_any_output():
    """At the end of the run: no byte that any run of the program wrote to standard output or
    standard error holds an invoke key of the run or a ticket or token the stand-in issued."""
    path = os.environ.get("LUMVO_VANTLE_BIN")
    if os.environ.get(C.ENV_INSIDE) != "1" or not path or not os.access(path, os.X_OK):
        yield
        return
    output_scan.install(path)
    yield
    _collect_issued()
    leaks, unscanned, summary = output_scan.scan()
    _scan_summary.append(summary)
    assert not unscanned, f"runs of the program whose output the scan could not see: {unscanned}"
    assert not leaks, f"secrets in the program's output ({summary}): {leaks}"


_scan_summary = []


def pytest_terminal_summary(terminalreporter):
    for line in _scan_summary:
        terminalreporter.write_line(f"output scan: {line}")


def _collect_issued():
    """Adds what the stand-in issued since its last reset to the secrets the scan looks for."""
    if os.environ.get(C.ENV_INSIDE) != "1":
        return
    try:
        output_scan.add_secrets(Standin().issued())
    except OSError:
        pass  # a test stopped the stand-in; what it issued before was collected at its reset


@pytest.fixture(autouse=True)
def _issued_secrets_are_kept():
    yield
    _collect_issued()


@pytest.fixture(scope="session")
def artifacts():
    path = os.environ.get("LUMVO_E2E_ARTIFACTS") or os.path.join(HERE, "artifacts")
    os.makedirs(path, exist_ok=True)
    return path


@pytest.fixture
def standin():
    s = Standin()
    _collect_issued()  # the reset forgets them
    s.reset()
    return s


@pytest.fixture
def session():
    with Session(wm=True, keep=KEEP) as s:
        yield s


@pytest.fixture
def vantle(vantle_bin, session, standin):
    """launch(*args, env={...}, inspector_server=False, enter=None) starts the program; all end
    at teardown."""
    launched = []

    def launch(*args, env=None, inspector_server=False, enter=None):
        program = Program(vantle_bin, session, args, env, inspector_server, enter=enter).start()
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
