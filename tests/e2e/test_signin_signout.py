"""Signing out everywhere while shells run: the headless sign-out and the page's forget-here
reach every running shell of the user through the signed-out marker, each shell clears its
website data and shows its start address once; a shell with the shared sign-in switched off
neither runs nor watches anything."""
import json
import time

import pytest

from harness import constants as C
from harness.page_api import invoke, start
from harness.signin import (CLEARS_HERE, ELSEWHERE, HANDOFF, LOGOUT, PANEL_TARGET, header,
                            last_seq, now_ms, read_marker, read_secret, signin_dir,
                            signin_lines, sso_calls, store_record, target_of, wait_get, wait_line,
                            write_marker)
from harness.signin_fixtures import headless, no_secret_in_logs, signin_env  # noqa: F401

pytestmark = pytest.mark.usefixtures("no_secret_in_logs")

# Two watcher passes (1.5 s each) and a little: long enough for a repeat to show.
QUIET = 3.5
# "About 1.5 s" from the marker to the reaction, with room for a loaded machine.
REACTION = 10.0
MARK_COOKIE = "lv_mark=1; Path=/; Secure; Max-Age=3600"


def start_address(name):
    return f"{C.DEFAULT_PANEL_URL}&shell={name}"


def signed_in_shell(vantle, standin, env, name, inspector_server=False):
    """A shell on its own start address, signed in by the hand-off (its cookie set)."""
    mark = last_seq(standin)
    program = vantle(start_address(name), env=env, inspector_server=inspector_server)
    wait_line(program, HANDOFF)
    loaded = wait_get(standin, target_of(start_address(name)), mark)
    assert "lv_session=" in (header(loaded, "Cookie") or ""), loaded
    return program


def assert_reset(standin, program, address, after):
    """The shell cleared its website data and loaded `address`: that request carries no cookie."""
    request = wait_get(standin, target_of(address), after, REACTION)
    assert header(request, "Cookie") is None, request
    return request


def test_headless_signout_resets_every_running_shell_once(vantle, standin, session, signin_env,
                                                         headless):
    store_record(session.env, standin.issue("refresh"))
    shells = {name: signed_in_shell(vantle, standin, signin_env, name) for name in "ab"}
    token = json.loads(read_secret(session.env))["refresh_token"]  # as the second one renewed it
    directory = signin_dir(signin_env)
    before = read_marker(directory)

    mark = last_seq(standin)
    r = headless("--lumvo-signout")
    assert (r.returncode, r.out, r.err) == (
        0, "shared sign-in: signed out (record removed)\n", ""), r
    done = time.monotonic()
    (logout,) = standin.requests(LOGOUT)
    assert logout["body"] == '{"everywhere":true,"refreshToken":"%s"}' % token
    assert read_secret(session.env) is None
    assert read_marker(directory) > before

    for name, program in shells.items():
        wait_line(program, ELSEWHERE, REACTION)
        assert_reset(standin, program, start_address(name), mark)
    assert time.monotonic() - done <= REACTION

    time.sleep(QUIET)
    for name, program in shells.items():
        assert signin_lines(program).count(ELSEWHERE) == 1, (name, signin_lines(program))
    assert sso_calls(standin, mark) == [LOGOUT]


def test_forget_here_clears_this_shell_once_and_resets_the_other(vantle, standin, session,
                                                                signin_env):
    store_record(session.env, standin.issue("refresh"))
    here = signed_in_shell(vantle, standin, signin_env, "here", inspector_server=True)
    other = signed_in_shell(vantle, standin, signin_env, "other")
    token = json.loads(read_secret(session.env))["refresh_token"]

    mark = last_seq(standin)
    page = here.wait_page(lambda u: u == start_address("here"))
    with here.inspect(page) as insp:
        # Its answer goes to the document it replaces: the log tells what it did.
        start(insp, "lumvo_signin_forget_here")
    wait_line(here, CLEARS_HERE)
    lines = signin_lines(here)
    assert lines[-2:] == ["forget: record removed", CLEARS_HERE], lines
    (logout,) = standin.requests(LOGOUT)
    assert logout["body"] == '{"everywhere":true,"refreshToken":"%s"}' % token
    assert read_secret(session.env) is None

    # This shell goes to the built-in panel address, the other one to its own start address.
    assert_reset(standin, here, C.DEFAULT_PANEL_URL, mark)
    wait_line(other, ELSEWHERE, REACTION)
    assert_reset(standin, other, start_address("other"), mark)

    time.sleep(QUIET)
    assert ELSEWHERE not in signin_lines(here), signin_lines(here)
    assert [r for r in standin.requests() if r["seq"] > mark
            and r["target"] == target_of(start_address("here"))] == []
    assert signin_lines(other).count(ELSEWHERE) == 1


def test_the_watch_acts_only_on_a_marker_newer_than_it_has_seen(vantle, standin, signin_env):
    directory = signin_dir(signin_env)
    standin.config(C.PANEL_PATH, headers={"Set-Cookie": MARK_COOKIE})
    earlier = now_ms() - 60_000
    write_marker(directory, earlier)  # a sign-out from before this shell started
    program = vantle(start_address("w"), env=signin_env)
    wait_get(standin, target_of(start_address("w")), 0)

    write_marker(directory, earlier - 1_000)  # a marker that went down
    time.sleep(QUIET)
    assert ELSEWHERE not in signin_lines(program), signin_lines(program)

    mark = last_seq(standin)
    write_marker(directory, earlier + 1_000)
    wait_line(program, ELSEWHERE, REACTION)
    assert_reset(standin, program, start_address("w"), mark)


def test_switched_off_the_shell_runs_nothing_and_watches_nothing(vantle, standin, session,
                                                                signin_env, headless):
    text = store_record(session.env, standin.issue("refresh"))
    standin.config(C.PANEL_PATH, headers={"Set-Cookie": MARK_COOKIE})
    program = vantle(env={**signin_env, "LUMVO_SHARED_SIGNIN": "0"}, inspector_server=True)
    page = program.wait_page(lambda u: u.startswith(C.PLATFORM_ORIGIN + C.PANEL_PATH))
    assert signin_lines(program) == ["start: off"]
    with program.inspect(page) as insp:
        assert invoke(insp, "lumvo_signin_state") == ["ok", {"signed_in": False}]
        assert invoke(insp, "lumvo_signin_mint", {"access": standin.issue("access")}) == [
            "ok", False]
        assert invoke(insp, "lumvo_signin_share", {"ticket": standin.issue("ticket")}) == [
            "ok", False]
        assert invoke(insp, "lumvo_signin_forget") == ["ok", False]
        assert sso_calls(standin) == []
        assert read_secret(session.env) == text

        # Signed out elsewhere (the headless mode ignores the switch): no watcher reacts.
        mark = last_seq(standin)
        assert headless("--lumvo-signout").out == "shared sign-in: signed out (record removed)\n"
        time.sleep(QUIET)
        assert signin_lines(program) == ["start: off"]
        assert [r for r in standin.requests() if r["seq"] > mark and r["method"] == "GET"] == []

        # Forget-here still clears this window's data and shows the panel. First the cookie
        # that the panel's answer sets, as a reload sends it back.
        insp.evaluate("location.reload(); 1")
        standin.wait_report("panel-load", where=lambda r: r["seq"] > mark)
        reloaded = wait_get(standin, PANEL_TARGET, mark)
        assert "lv_mark=1" in (header(reloaded, "Cookie") or "")
        mark = last_seq(standin)
        start(insp, "lumvo_signin_forget_here")
    wait_line(program, CLEARS_HERE)
    assert signin_lines(program) == ["start: off", CLEARS_HERE]
    assert_reset(standin, program, C.DEFAULT_PANEL_URL, mark)
    assert sso_calls(standin, mark) == []
    assert read_secret(session.env) is None
