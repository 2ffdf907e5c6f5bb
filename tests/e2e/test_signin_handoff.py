"""The start-up hand-off of the shared sign-in in the real program: a record minted from the own
main page signs the next shell in by ticket, and every way the hand-off can fall back to the
page's own sign-in, with its log line, the record it leaves and the first address it loads."""
import json
import os
import signal
import subprocess
import sys
import time

import pytest

from harness import constants as C
from harness import output_scan
from harness.page_api import invoke
from harness.private_net import PrivateNet, read_line
from harness.signin import (CLIENT_PANEL_ID, CLIENT_SESSION, HANDOFF, LOCK_FILE, PANEL_TARGET,
                            REFRESH, SESSION, TICKET, USER_AGENT, header, hold_lock, last_seq,
                            own_signin, read_record, read_secret, record_text, requests_after,
                            session_target, signin_dir, signin_lines, sso_calls, store_record,
                            wait_line)
from harness.signin_fixtures import headless, no_secret_in_logs, signin_env  # noqa: F401
from harness.standin import wait_for

pytestmark = pytest.mark.usefixtures("no_secret_in_logs")


def compact(obj):
    return json.dumps(obj, separators=(",", ":"))


def panel_report(standin, after):
    return standin.wait_report("panel", where=lambda r: r["seq"] > after)


def first_get(standin, after):
    return next(r for r in requests_after(standin, after) if r["method"] == "GET")


def test_a_minted_record_signs_the_next_shell_in_by_ticket(vantle, standin, session, signin_env,
                                                          headless):
    first = vantle(env=signin_env, inspector_server=True)
    wait_line(first, own_signin("no-record"))
    access = standin.issue("access")
    page = first.wait_page(lambda u: u.startswith(C.PLATFORM_ORIGIN + C.PANEL_PATH))
    with first.inspect(page) as insp:
        assert invoke(insp, "lumvo_signin_mint", {"access": access}) == ["ok", True]
    assert "mint: shared record written" in signin_lines(first)

    # Access token for a ticket, the ticket for a session.
    (ticket_call,), (session_call,) = standin.requests(TICKET), standin.requests(CLIENT_SESSION)
    assert header(ticket_call, "Authorization") == "Bearer " + access
    assert ticket_call["body"] == compact({"panel": CLIENT_PANEL_ID})
    assert header(ticket_call, "User-Agent") == USER_AGENT
    sso = standin.sso()
    assert session_call["body"] == compact({"ticket": sso["tickets"][-1]})
    minted = sso["refresh_tokens"][-1]
    stored = read_secret(session.env)
    assert stored == record_text("user-1", minted, json.loads(stored)["updated_at"])
    assert headless("--lumvo-signin-state").out == "shared sign-in: signed in\n"

    # A second shell: renew, a ticket for the new access token, the ticket to the platform.
    mark = last_seq(standin)
    second = vantle(env=signin_env)
    wait_line(second, HANDOFF)
    report = panel_report(standin, mark)
    assert sso_calls(standin, mark) == [REFRESH, TICKET, SESSION]
    refresh_call, ticket_call = (r for r in requests_after(standin, mark) if r["method"] == "POST")
    assert refresh_call["body"] == compact({"refreshToken": minted})
    sso = standin.sso()
    assert header(ticket_call, "Authorization") == "Bearer " + sso["access_tokens"][-1]

    # The window's first address is the hand-off; the platform sends it on to the panel with
    # its session cookie, and the page still sees the start address as its panel address.
    hand_off = first_get(standin, mark)
    assert hand_off["target"] == session_target(sso["tickets"][-1], PANEL_TARGET)
    panel_get = next(r for r in requests_after(standin, hand_off["seq"])
                     if r["target"] == PANEL_TARGET)
    assert "lv_session=" in (header(panel_get, "Cookie") or "")
    assert report["href"] == C.DEFAULT_PANEL_URL
    assert report["value"]["panelUrl"] == {"type": "string", "value": C.DEFAULT_PANEL_URL}

    renewed = read_record(session.env)
    assert renewed["refresh_token"] == sso["refresh_tokens"][-1] != minted
    assert renewed["user_id"] == "user-1"
    assert renewed["updated_at"] >= json.loads(stored)["updated_at"]
    assert not os.path.exists(os.path.join(signin_dir(signin_env), LOCK_FILE))


def seeded(standin, session):
    return store_record(session.env, standin.issue("refresh"))


# The sign-in directory is left at its default here (no LUMVO_SIGNIN_DIR): the busy case holds
# the lock where the program computes it from XDG_RUNTIME_DIR and HOME.
@pytest.mark.parametrize("record, switches, outcome, afterwards, calls", [
    (None, [], "no-record", "none", []),
    (seeded, [{"path": REFRESH, "status": 401}], "refused", "none", [REFRESH]),
    (seeded, [{"path": REFRESH, "status": 502}], "offline", "unchanged", [REFRESH]),
    (seeded, [{"path": REFRESH, "body": '{"token":"at_only"}'}], "offline", "unchanged",
     [REFRESH]),
    (seeded, [{"path": TICKET, "status": 403}], "refused", "none", [REFRESH, TICKET]),
    # The ticket request times out (8 s): the renewed record stays.
    (seeded, [{"path": TICKET, "never": True}], "offline", "renewed", [REFRESH, TICKET]),
    (seeded, "lock", "busy", "unchanged", []),
], ids=["no-record", "refresh-401", "refresh-502", "refresh-bad-reply", "ticket-403",
        "ticket-time-out", "busy"])
def test_hand_off_falls_back_to_the_start_address(vantle, standin, session, record, switches,
                                                 outcome, afterwards, calls):
    text = record(standin, session) if record else None
    lock = None
    if switches == "lock":
        lock = hold_lock(signin_dir(session.env))
    elif switches:
        standin.config(**switches[0])
    t0 = time.monotonic()
    program = vantle()
    wait_line(program, own_signin(outcome))
    took = time.monotonic() - t0
    report = panel_report(standin, 0)

    lines = signin_lines(program)
    assert lines.count(own_signin(outcome)) == 1 and HANDOFF not in lines, lines
    assert sso_calls(standin) == calls
    assert first_get(standin, 0)["target"] == PANEL_TARGET
    assert report["href"] == C.DEFAULT_PANEL_URL

    now = read_secret(session.env)
    if afterwards == "none":
        assert now is None
    elif afterwards == "unchanged":
        assert now == text
    else:
        renewed = json.loads(now)
        assert renewed["refresh_token"] == standin.sso()["refresh_tokens"][-1]
        assert renewed["refresh_token"] != json.loads(text)["refresh_token"]
    if lock:
        assert 2.5 <= took <= 20, took  # the lock is waited for about 3 s
        assert os.path.exists(lock), "the other holder's lock file was removed"


@pytest.mark.parametrize("value, line", [
    ("0", "start: off"),
    (" 0\n", "start: off"),
    ("\t0 ", "start: off"),
    ("00", own_signin("no-record")),
    ("", own_signin("no-record")),
    ("false", own_signin("no-record")),
], ids=["0", "0-line-feed", "0-tab", "00", "empty", "false"])
def test_the_switch_is_off_only_for_a_trimmed_0(vantle, standin, value, line):
    program = vantle(env={"LUMVO_SHARED_SIGNIN": value})
    wait_line(program, line)
    assert signin_lines(program) == [line]


# --- the sign-on server dying in the middle of the hand-off ---------------------------------------
# The shared stand-in cannot die, so these shells run in a network namespace of their own
# (harness/private_net.py) where the platform host reaches a sign-on server that really dies
# (SIGKILL) at one step, and a page server of the stand-in's own on the other port, where the
# start address lies. After the death nothing listens on 443 there any more.

E2E_DIR = os.path.dirname(os.path.abspath(__file__))
STANDIN_SERVER = os.path.join(E2E_DIR, "standin", "server.py")
DYING_SSO = os.path.join(E2E_DIR, "standin", "dying_sso.py")
PAGE_START_URL = f"{C.PLATFORM_ORIGIN}:{C.HTTPS_ALT_PORT}{PANEL_TARGET}"


def json_lines(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]
    except FileNotFoundError:
        return []


@pytest.fixture
def private_net():
    with PrivateNet() as net:
        yield net


def start_inside(net, session, name, argv):
    """A server inside the namespace, once it says "ready"."""
    with open(session.path("logs", f"{name}.log"), "w") as log:
        proc = net.popen([sys.executable, *argv], stdout=subprocess.PIPE, stderr=log,
                         stdin=subprocess.DEVNULL, text=True)
    assert read_line(proc, 15.0, name) == "ready"
    return proc


@pytest.mark.parametrize("step, afterwards, calls", [
    ("refresh", "unchanged", [REFRESH]),
    ("refresh-cut", "unchanged", [REFRESH]),
    ("before-ticket", "renewed", [REFRESH]),
    ("ticket", "renewed", [REFRESH, TICKET]),
])
def test_a_sign_on_server_dying_mid_hand_off_leaves_the_record_its_outcome_says(
        vantle, standin, session, signin_env, private_net, step, afterwards, calls):
    certs = os.environ[C.ENV_WORKDIR]
    tls = ["--cert", os.path.join(certs, "server.pem"), "--key", os.path.join(certs, "server.key")]
    pages, sso_log = session.path("private-pages"), session.path("dying-sso.jsonl")
    os.makedirs(pages)
    start_inside(private_net, session, "private-pages",
                 [STANDIN_SERVER, "--workdir", pages, *tls,
                  "--https-ports", str(C.HTTPS_ALT_PORT), "--http-ports", ""])
    sso = start_inside(private_net, session, "dying-sso",
                       [DYING_SSO, *tls, "--log", sso_log, "--die-at", step])
    old_refresh = standin.issue("refresh")
    text = store_record(session.env, old_refresh)

    program = vantle(PAGE_START_URL, env=signin_env, enter=private_net.enter)
    wait_line(program, own_signin("offline"))
    assert sso.wait(30) == -signal.SIGKILL
    seen = json_lines(sso_log)
    handed_out = [v for e in seen if "issued" in e for v in e["issued"].values()]
    output_scan.add_secrets(handed_out)

    # What the dying server read: the refresh with the stored token, then the ticket request
    # with the access token it had just handed out.
    requests = [e for e in seen if "path" in e]
    assert [r["path"] for r in requests] == calls
    assert requests[0]["body"] == compact({"refreshToken": old_refresh})
    if TICKET in calls:
        assert header(requests[1], "Authorization") == "Bearer " + seen[1]["issued"]["token"]

    # The program starts anyway, on its start address: the first page it asked for.
    report = wait_for(lambda: next((r for r in json_lines(os.path.join(pages, "reports.jsonl"))
                                    if r.get("name") == "panel"), None), 30, "the panel report")
    assert report["href"] == PAGE_START_URL
    gets = [r for r in json_lines(os.path.join(pages, "requests.jsonl")) if r.get("method") == "GET"]
    assert gets[0]["target"] == PANEL_TARGET
    program.assert_running()

    lines = signin_lines(program)
    assert lines.count(own_signin("offline")) == 1 and HANDOFF not in lines, lines
    now = read_secret(session.env)
    if afterwards == "unchanged":
        assert now == text
    else:
        renewed = json.loads(now)
        rotated = seen[1]["issued"]["refreshToken"]
        assert now == record_text("user-1", rotated, renewed["updated_at"])
        assert renewed["updated_at"] > json.loads(text)["updated_at"]
    assert not os.path.exists(os.path.join(signin_dir(signin_env), LOCK_FILE))
    output = program.log()
    assert not [v for v in handed_out if v in output], "a handed-out value in the program's output"
