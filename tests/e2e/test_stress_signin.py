"""The shared sign-in under load and faults, with real shells, the session's real keyring and the
stand-in's sign-on API.

- 16 shells, each looping over mint, share (adopt) and forget from its own main page for a minute,
  while every forget makes the others' signed-out watch reload them. The device lock must keep
  every operation whole: the stand-in's log, replayed in order, is one operation after another,
  every refresh and logout carries the record that the operation before it left, and the keyring
  ends with the record the replay expects. No lock file is left behind.
- A shell killed (SIGKILL) while it holds the lock: the next operation is "busy" while the file is
  fresh and takes the lock over at once once it is older than 20 s.
- One sign-out everywhere is noticed by 4 running shells within the watch's 1.5 s (plus a margin).
"""
import json
import os
import time

from harness import constants as C
from harness.page_api import start
from harness.signin import (CLIENT_SESSION, ELSEWHERE, LOCK_FILE, LOGOUT, REFRESH, TICKET,
                            header, read_marker, read_record, read_secret, signin_dir, signin_lines,
                            store_record)
from harness.signin_fixtures import headless, no_secret_in_logs, signin_env  # noqa: F401
from harness.standin import wait_for

import pytest

pytestmark = pytest.mark.usefixtures("no_secret_in_logs")

STRESS_PAGE = f"{C.PLATFORM_ORIGIN}/__test/signin_stress.html"
STRESS_STOP = "/__test/signin-stress-stop"
PROBE_PAGE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
SHELLS = 16
STRESS_SECONDS = 60
SIGNED_OUT_LINE = "shared sign-in: signed out (record removed)\n"
BUSY_LINE = "shared sign-in: sign-out failed (busy)\n"
STALE_AGE = 20.0
WATCH_PERIOD = 1.5
WATCH_MARGIN = 1.5


def replay(requests, sso):
    """Replays the sign-on requests in the order the stand-in saw them. Returns (the refresh token
    the record must hold at the end or None, [problems], {kind: count})."""
    order = [r for r in sorted(requests, key=lambda r: r["seq"])
             if r["method"] == "POST" and r["path"] in (TICKET, CLIENT_SESSION, REFRESH, LOGOUT)]
    access, refresh, tickets = (iter(sso[k]) for k in ("access_tokens", "refresh_tokens", "tickets"))
    record, problems, counts = None, [], {}
    handoff_access = None  # the access token of the refresh just before, if any
    expect_next = None  # (path, check) that the next request must meet: one operation's 2nd call
    for r in order:
        body = json.loads(r["body"] or "null") if r["body"] else None
        body = body if isinstance(body, dict) else {}
        if expect_next is not None:
            path, check, what = expect_next
            if r["path"] != path or not check(r, body):
                problems.append(f"request {r['seq']} {r['path']} broke into {what}")
        expect_next = None
        if r["path"] == TICKET:
            ticket = next(tickets)
            bearer = (header(r, "Authorization") or "")[len("Bearer "):]
            if bearer.startswith("acc-"):  # a mint: its client session follows at once
                counts["mint"] = counts.get("mint", 0) + 1
                expect_next = (CLIENT_SESSION, lambda _r, b, t=ticket: b.get("ticket") == t,
                               f"a mint (ticket request {r['seq']})")
            elif bearer != handoff_access:
                problems.append(f"ticket request {r['seq']} with a bearer no operation just got")
        elif r["path"] == CLIENT_SESSION:
            next(access)
            record = next(refresh)
            if str(body.get("ticket", "")).startswith("tk-"):
                counts["share"] = counts.get("share", 0) + 1
        elif r["path"] == REFRESH:
            counts["hand-off"] = counts.get("hand-off", 0) + 1
            if body.get("refreshToken") != record:
                problems.append(f"refresh {r['seq']} renews {body.get('refreshToken')!r}, the "
                                f"record was {record!r}")
            handoff_access = next(access)
            record = next(refresh)
            expect_next = (TICKET, lambda _r, _b: True, f"a hand-off (refresh {r['seq']})")
        elif r["path"] == LOGOUT:
            counts["forget"] = counts.get("forget", 0) + 1
            if body.get("refreshToken") != record:
                problems.append(f"logout {r['seq']} revokes {body.get('refreshToken')!r}, the "
                                f"record was {record!r}")
            record = None
        if r["path"] != REFRESH:
            handoff_access = None
    return record, problems, counts


def gone_quiet(standin, pause=1.0):
    """True when the stand-in saw no request during `pause`."""
    before = len(standin.requests())
    time.sleep(pause)
    return len(standin.requests()) == before


def test_sixteen_shells_minting_adopting_and_forgetting_for_a_minute_lose_no_record(
        vantle, standin, session, signin_env):
    shells = [vantle(f"{STRESS_PAGE}?shell=s{i}", env=signin_env) for i in range(SHELLS)]
    everyone = {f"s{i}" for i in range(SHELLS)}

    def all_calling():
        for s in shells:
            s.assert_running()
        return {r["value"]["shell"] for r in standin.reports("stress-op")} >= everyone
    # Every shell is up and calling before the minute counts.
    wait_for(all_calling, 60, "every shell's first sign-in operation")
    first = time.monotonic()
    time.sleep(STRESS_SECONDS)
    standin.config(STRESS_STOP, status=200, body="stop")
    seconds = time.monotonic() - first
    # Operations under way finish within a lock wait and a platform call.
    wait_for(lambda: gone_quiet(standin), 30, "the shells to go quiet")
    for s in shells:
        s.assert_running()
    directory = signin_env["LUMVO_SIGNIN_DIR"]

    ops = standin.reports("stress-op")
    outcomes = {}
    for r in ops:
        v = r["value"]
        key = (v["op"], "ok" if v["ok"] else v["value"])
        outcomes[key] = outcomes.get(key, 0) + 1
    unexpected = {k: n for k, n in outcomes.items() if not (k[1] == "ok" or k[1] == "busy")}

    expected, problems, counts = replay(standin.requests(), standin.sso())
    stored = read_record(session.env)
    left = os.listdir(directory)
    print(f"{SHELLS} shells for {seconds:.0f} s: {len(ops)} answered operations {outcomes}; "
          f"the stand-in saw {counts}; files left: {left}")
    if unexpected:
        problems.append(f"operations failed other than busy: {unexpected}")
    if (stored or {}).get("refresh_token") != expected:
        problems.append(f"the keyring holds {stored}, the last operation left {expected!r}")
    if LOCK_FILE in left:
        problems.append("a lock file was left behind")
    assert not problems, "\n".join(problems[:20])
    # Enough of each kind ran at once for the run to mean something.
    assert all(counts.get(k, 0) >= 20 for k in ("mint", "share", "forget")), counts


def test_a_lock_left_by_a_killed_holder_is_taken_over_once_stale(vantle, standin, session,
                                                                 signin_env, headless):
    store_record(session.env, standin.issue("refresh"))
    program = vantle(PROBE_PAGE, env=signin_env, inspector_server=True)
    page = program.wait_page(lambda u: "probe.html" in u)
    refresh = read_record(session.env)["refresh_token"]  # as the hand-off renewed it
    standin.config(TICKET, never=True)
    with program.inspect(page) as insp:
        start(insp, "lumvo_signin_mint", {"access": "acc-killed"})
    standin.wait_requests(TICKET)  # the mint holds the lock and waits for the platform
    lock = os.path.join(signin_env["LUMVO_SIGNIN_DIR"], LOCK_FILE)
    assert os.path.exists(lock)
    program.proc.kill()
    program.proc.wait()
    killed_at = os.stat(lock).st_mtime
    assert os.path.exists(lock), "the killed holder's lock file is gone"

    fresh = headless("--lumvo-signout")
    assert (fresh.returncode, fresh.err) == (2, BUSY_LINE), fresh
    assert fresh.seconds >= 2.9, fresh
    assert read_secret(session.env) is not None

    time.sleep(max(0.0, killed_at + STALE_AGE + 0.5 - time.time()))
    stale = headless("--lumvo-signout")
    assert (stale.returncode, stale.out) == (0, SIGNED_OUT_LINE), stale
    assert stale.seconds < 2.0, f"the stale lock was waited on: {stale}"
    assert read_secret(session.env) is None
    assert not os.path.exists(lock)
    logouts = standin.requests(LOGOUT)
    assert [json.loads(r["body"])["refreshToken"] for r in logouts] == [refresh]


def test_four_running_shells_notice_each_sign_out_within_the_watch_period(
        vantle, standin, session, signin_env, headless):
    names = [f"w{i}" for i in range(4)]
    shells = [vantle(f"{PROBE_PAGE}?shell={n}", env=signin_env) for n in names]
    for n in names:
        standin.wait_report("probe", where=lambda r, n=n: f"shell={n}" in r["href"])
    directory = signin_dir({**session.env, **signin_env})
    latencies = []
    # A few sign-outs at different phases of the watches' periods: one lucky phase proves little.
    for round_no, pause in enumerate((1.6, 0.5, 1.1), start=1):
        time.sleep(pause)
        out = headless("--lumvo-signout")
        assert out.returncode == 0, out
        marker_s = read_marker(directory) / 1000
        seen = {}

        def probe():
            for n, s in zip(names, shells):
                if n not in seen and signin_lines(s).count(ELSEWHERE) >= round_no:
                    seen[n] = time.time() - marker_s
            return len(seen) == len(names)
        wait_for(probe, 15, f"every shell's signed-out line #{round_no}")
        latencies += seen.values()
    print(f"sign-outs noticed after {sorted(round(v, 2) for v in latencies)} s")
    assert max(latencies) <= WATCH_PERIOD + WATCH_MARGIN, latencies
    for s in shells:
        assert signin_lines(s).count(ELSEWHERE) == 3
