"""The headless sign-in modes against the session's real keyring, the sign-in directory and the
stand-in's sign-on API: what they print, where, with which exit code, and what they change."""
import json
import os

import pytest

from harness.signin import (LOGOUT, read_marker, read_secret, hold_lock, signin_dir, sso_calls,
                            store_record, store_secret)
from harness.signin_fixtures import (bare_bus, headless, no_secret_in_logs,  # noqa: F401
                                     signin_env)

pytestmark = pytest.mark.usefixtures("no_secret_in_logs")

SIGNED_IN = "shared sign-in: signed in\n"
SIGNED_OUT = "shared sign-in: signed out\n"


def valid(standin, session):
    return store_record(session.env, standin.issue("refresh"))


def foreign(text):
    return lambda standin, session: store_secret(session.env, text)


@pytest.mark.parametrize("stored, switch, flags, printed", [
    (valid, None, ["--lumvo-signin-state"], SIGNED_IN),
    (None, None, ["--lumvo-signin-state"], SIGNED_OUT),
    (foreign('{"v":2,"user_id":"user-1","refresh_token":"rt_0123456789abcdef"}'), None,
     ["--lumvo-signin-state"], SIGNED_OUT),
    (foreign("not a record"), None, ["--lumvo-signin-state"], SIGNED_OUT),
    # The GUI's switch is not read by the modes.
    (valid, "0", ["--lumvo-signin-state"], SIGNED_IN),
    # The state mode wins, in either order, and signs nothing out.
    (valid, None, ["--lumvo-signout", "--lumvo-signin-state"], SIGNED_IN),
    (valid, None, ["--lumvo-signin-state", "--lumvo-signout"], SIGNED_IN),
    # A start address beside the flag opens no window.
    (valid, None, ["https://www.lumvo.io/app/vantle", "--lumvo-signin-state"], SIGNED_IN),
], ids=["valid", "none", "version-2", "not-json", "switched-off", "signout-first",
        "signout-second", "with-address"])
def test_state_reads_the_record_and_changes_nothing(headless, standin, session, signin_env,
                                                    stored, switch, flags, printed):
    text = stored(standin, session) if stored else None
    r = headless(*flags, env={"LUMVO_SHARED_SIGNIN": switch})
    assert (r.returncode, r.out, r.err) == (0, printed, ""), r
    assert read_secret(session.env) == text
    assert sso_calls(standin) == []
    assert read_marker(signin_dir(signin_env)) == 0


def test_state_answers_at_once_while_the_lock_is_held(headless, standin, session, signin_env):
    store_record(session.env, standin.issue("refresh"))
    hold_lock(signin_dir(signin_env))
    r = headless("--lumvo-signin-state")
    assert (r.returncode, r.out) == (0, SIGNED_IN), r
    # It takes no lock: far below the 3 s a lock wait would last.
    assert r.seconds < 2.5, r


def test_modes_without_the_secret_service(headless, session, signin_env, standin, bare_bus):
    without = {"DBUS_SESSION_BUS_ADDRESS": bare_bus}
    state = headless("--lumvo-signin-state", env=without)
    assert (state.returncode, state.out, state.err) == (0, SIGNED_OUT, ""), state

    out = headless("--lumvo-signout", env=without)
    assert (out.returncode, out.out, out.err) == (
        2, "", "shared sign-in: sign-out failed (no-vault)\n"), out
    # A failed sign-out raises no marker and asks nothing of the platform.
    assert read_marker(signin_dir(signin_env)) == 0
    assert sso_calls(standin) == []
    # The lock was taken and given back.
    assert not os.path.exists(os.path.join(signin_dir(signin_env), "device.lock"))


def test_signout_while_another_shell_holds_the_lock_is_busy(headless, standin, session,
                                                           signin_env):
    text = store_record(session.env, standin.issue("refresh"))
    lock = hold_lock(signin_dir(signin_env))
    r = headless("--lumvo-signout")
    assert (r.returncode, r.out, r.err) == (2, "", "shared sign-in: sign-out failed (busy)\n"), r
    assert 2.5 <= r.seconds <= 10, r  # the lock is waited for about 3 s
    assert read_secret(session.env) == text
    assert os.path.exists(lock), "the other holder's lock file was removed"
    assert read_marker(signin_dir(signin_env)) == 0
    assert sso_calls(standin) == []


@pytest.mark.parametrize("with_record", [True, False], ids=["record", "no-record"])
def test_signout_removes_the_record_revokes_it_and_raises_the_marker(
        headless, standin, session, signin_env, with_record):
    directory = signin_dir(signin_env)
    token = standin.issue("refresh")
    if with_record:
        store_record(session.env, token)
    r = headless("--lumvo-signout", env={"LUMVO_SHARED_SIGNIN": "0"})
    outcome = "record removed" if with_record else "no record"
    assert (r.returncode, r.out, r.err) == (0, f"shared sign-in: signed out ({outcome})\n", ""), r
    assert read_secret(session.env) is None
    first = read_marker(directory)
    assert first > 0
    logouts = standin.requests(LOGOUT)
    if with_record:
        assert len(logouts) == 1
        assert logouts[0]["body"] == json.dumps({"everywhere": True, "refreshToken": token},
                                                separators=(",", ":"))
    else:
        assert logouts == []
    assert sso_calls(standin) == [LOGOUT] * len(logouts)
    assert not os.path.exists(os.path.join(directory, "device.lock"))

    # Every sign-out raises the marker further, a record or not.
    again = headless("--lumvo-signout")
    assert again.out == "shared sign-in: signed out (no record)\n", again
    assert read_marker(directory) > first
