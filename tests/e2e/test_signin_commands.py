"""The page's sign-in commands in the real program: who may call them (the own main page, a
further window the permission table admits), what mint and share answer for each reply of the
platform, and how they behave without a Secret Service on the bus."""
import os
import time

import pytest

from harness import constants as C
from harness.page_api import invoke, start
from harness.signin import (CLEARS_HERE, CLIENT_SESSION, ELSEWHERE, LOGOUT, PANEL_TARGET, TICKET,
                            header, hold_lock, last_seq, own_signin, read_record, read_secret,
                            signin_dir, signin_lines, sso_calls, store_record, wait_get,
                            wait_line)
from harness.signin_fixtures import bare_bus, no_secret_in_logs, signin_env  # noqa: F401

pytestmark = pytest.mark.usefixtures("no_secret_in_logs")

PROBE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
MISSING_ACCESS = ("invalid args `access` for command `lumvo_signin_mint`: "
                  "command lumvo_signin_mint missing required key access")
MARK_COOKIE = "lv_mark=1; Path=/; Secure; Max-Age=3600"


def main_page(program):
    page = program.wait_page(lambda u: u.startswith(C.PLATFORM_ORIGIN + C.PANEL_PATH),
                             what="the panel")
    return program.inspect(page)


@pytest.mark.parametrize("switch", [None, "0"], ids=["on", "off"])
def test_a_further_window_may_only_forget_everywhere(vantle, standin, session, signin_env,
                                                    switch):
    store_record(session.env, standin.issue("refresh"))
    program = vantle(env={**signin_env, "LUMVO_SHARED_SIGNIN": switch}, inspector_server=True)
    with main_page(program) as insp:
        assert invoke(insp, "lumvo_open_window",
                      {"url": f"{PROBE}?krosk=1", "label": "lumvo-krosk-x"}) == ["ok", None]
    page = program.wait_page(lambda u: "probe.html?krosk=1" in u, what="the further window")
    stored = read_secret(session.env)
    mark = last_seq(standin)
    with program.inspect(page) as further:
        for cmd, args in [("lumvo_signin_state", {}),
                          ("lumvo_signin_mint", {"access": standin.issue("access")}),
                          ("lumvo_signin_share", {"ticket": standin.issue("ticket")}),
                          ("lumvo_signin_forget_here", {})]:
            assert invoke(further, cmd, args) == ["err", "no"], cmd
        # The arguments are read before the caller is looked at.
        assert invoke(further, "lumvo_signin_mint") == ["err", MISSING_ACCESS]
        assert sso_calls(standin, mark) == [] and read_secret(session.env) == stored

        if switch == "0":
            assert invoke(further, "lumvo_signin_forget") == ["ok", False]
            assert sso_calls(standin, mark) == [] and read_secret(session.env) == stored
            return
        # Forget has no own-page check: this signs the user out everywhere, and this shell's
        # main window, which did not forget by itself, reacts like any other shell.
        assert invoke(further, "lumvo_signin_forget") == ["ok", True]
    assert sso_calls(standin, mark) == [LOGOUT]
    assert read_secret(session.env) is None
    wait_line(program, ELSEWHERE, 10)
    assert "forget: record removed" in signin_lines(program)


def test_mint_and_share_answer_each_reply_of_the_platform(vantle, standin, session, signin_env):
    directory = signin_dir(signin_env)
    program = vantle(env=signin_env, inspector_server=True)
    with main_page(program) as insp:
        assert invoke(insp, "lumvo_signin_state") == ["ok", {"signed_in": False}]
        assert invoke(insp, "lumvo_signin_mint", {"access": standin.issue("access")}) == [
            "ok", True]
        assert invoke(insp, "lumvo_signin_state") == ["ok", {"signed_in": True}]
        stored = read_secret(session.env)

        long_user = '{"user":{"id":"%s"},"token":"at_t","refreshToken":"rt_0123456789abcdef"}'
        cases = [
            # (command, argument, switch, answer, calls)
            ("mint", "   ", None, "bad-token", []),
            ("mint", "access", {"path": TICKET, "status": 403}, "refused", [TICKET]),
            ("mint", "access", {"path": TICKET, "status": 502}, "unavailable", [TICKET]),
            ("mint", "access", {"path": TICKET, "body": '{"ticket":"0123456789"}'}, "bad-reply",
             [TICKET]),
            ("mint", "access", {"path": CLIENT_SESSION, "body": long_user % ("u" * 65)},
             "no-vault", [TICKET, CLIENT_SESSION]),
            ("share", "", None, "bad-ticket", []),
            ("share", "ticket", {"path": CLIENT_SESSION, "status": 401}, "refused",
             [CLIENT_SESSION]),
        ]
        for command, argument, switch, answer, calls in cases:
            if switch:
                standin.config(**switch, times=1)
            value = standin.issue(argument) if argument in ("access", "ticket") else argument
            key = "access" if command == "mint" else "ticket"
            mark = last_seq(standin)
            got = invoke(insp, f"lumvo_signin_{command}", {key: value})
            assert got == ["err", answer], (command, switch, got)
            operation = "mint" if command == "mint" else "adopt"
            assert signin_lines(program)[-1] == f"{operation}: {answer}"
            assert sso_calls(standin, mark) == calls, (command, switch)
            assert read_secret(session.env) == stored, (command, switch)

        # Busy: another shell holds the lock for longer than the 3 s wait.
        lock = hold_lock(directory)
        t0 = time.monotonic()
        assert invoke(insp, "lumvo_signin_mint", {"access": standin.issue("access")}) == [
            "err", "busy"]
        assert 2.5 <= time.monotonic() - t0 <= 10
        assert signin_lines(program)[-1] == "mint: busy"
        os.remove(lock)

        # Share a ticket: the session it gives replaces the record.
        ticket = standin.issue("ticket")
        mark = last_seq(standin)
        assert invoke(insp, "lumvo_signin_share", {"ticket": ticket}) == ["ok", True]
        assert signin_lines(program)[-1] == "adopt: shared record written"
        (call,) = [r for r in standin.requests(CLIENT_SESSION) if r["seq"] > mark]
        assert call["body"] == '{"ticket":"%s"}' % ticket
        assert sso_calls(standin, mark) == [CLIENT_SESSION]
        assert read_record(session.env)["refresh_token"] == standin.sso()["refresh_tokens"][-1]
    assert not os.path.exists(os.path.join(directory, "device.lock"))


def test_forget_here_without_a_record_still_clears_and_shows_the_panel(vantle, standin,
                                                                      signin_env):
    standin.config(C.PANEL_PATH, headers={"Set-Cookie": MARK_COOKIE})
    program = vantle(env=signin_env, inspector_server=True)
    with main_page(program) as insp:
        mark = last_seq(standin)
        insp.evaluate("location.reload(); 1")
        standin.wait_report("panel-load", where=lambda r: r["seq"] > mark)
        assert "lv_mark=1" in (header(wait_get(standin, PANEL_TARGET, mark), "Cookie") or "")
        mark = last_seq(standin)
        start(insp, "lumvo_signin_forget_here")
    wait_line(program, CLEARS_HERE)
    assert signin_lines(program) == [own_signin("no-record"), "forget: no record", CLEARS_HERE]
    assert header(wait_get(standin, PANEL_TARGET, mark), "Cookie") is None
    assert sso_calls(standin, mark) == []  # no record: nothing to log out


def test_without_the_secret_service(vantle, standin, signin_env, bare_bus):
    standin.config(C.PANEL_PATH, headers={"Set-Cookie": MARK_COOKIE})
    program = vantle(env={**signin_env, "DBUS_SESSION_BUS_ADDRESS": bare_bus},
                     inspector_server=True)
    wait_line(program, own_signin("no-vault"))
    with main_page(program) as insp:
        # The state reads as signed out, not as a failure.
        assert invoke(insp, "lumvo_signin_state") == ["ok", {"signed_in": False}]
        mark = last_seq(standin)
        assert invoke(insp, "lumvo_signin_mint", {"access": standin.issue("access")}) == [
            "err", "no-vault"]
        assert sso_calls(standin, mark) == [TICKET, CLIENT_SESSION]
        assert invoke(insp, "lumvo_signin_forget") == ["err", "no-vault"]
        # A failed forget-here leaves the window and its data alone: a reload still sends
        # the cookie that the first load set.
        assert invoke(insp, "lumvo_signin_forget_here") == ["err", "no-vault"]
        assert insp.evaluate("location.href") == C.DEFAULT_PANEL_URL
        mark = last_seq(standin)
        insp.evaluate("location.reload(); 1")
        assert "lv_mark=1" in (header(wait_get(standin, PANEL_TARGET, mark), "Cookie") or "")
    assert signin_lines(program) == [own_signin("no-vault"), "mint: no-vault",
                                     "forget: no-vault", "forget: no-vault"]
