"""The page-facing command channel in the real program: both wire forms, the invoke key, the
refusals, large replies, request bodies that WebKit cannot hand over safely, navigations to ipc:
and event delivery.

The scenarios run in the stand-in's test page `channel.html` (on the platform host, which the
permission table admits in the main window) and report what they saw; the tests assert on the
reports, on the program's own output and, where a page cannot see it, on the scripts that reached
a page and the invoke key written into its injected scripts (WebKit's remote inspector,
`harness/script_watch.py`).
"""
import re
import urllib.parse

import pytest

from harness import constants as C
from harness.script_watch import ScriptWatch
from harness.standin import wait_for

PAGE = f"{C.PLATFORM_ORIGIN}/__test/channel.html"
EVENT_NAME_RULE = ("invalid args `event` for command `listen`: Event name must include only "
                   "alphanumeric characters, `-`, `/`, `:` and `_`.")
MISMATCH_LINE = re.compile(r"invoke.key.*mismatch|mismatch.*invoke.key", re.I)
OK_NULL = {"state": "ok", "value": None}
PENDING = {"state": "pending"}
NOT_YET = ": not implemented yet"


def page(run, **query):
    """The address of scenario `run`; list values repeat their parameter."""
    return f"{PAGE}?{urllib.parse.urlencode({'run': run, **query}, doseq=True)}"


def error(text):
    return {"state": "error", "value": text}


def report_of(program, standin, name, timeout=30, count=1):
    """The value of the count-th report called name, failing at once if the program ends."""
    def probe():
        program.assert_running()
        found = standin.reports(name)
        return found[count - 1] if len(found) >= count else None
    value = wait_for(probe, timeout, f"report {name!r} #{count}")["value"]
    assert not (isinstance(value, dict) and "exception" in value), value
    return value


def scenario(vantle, standin, run, timeout=30, **query):
    """Starts the program on scenario `run` and returns (program, its report's value)."""
    program = vantle(page(run, **query))
    return program, report_of(program, standin, run, timeout)


def watched(vantle, standin, run, **query):
    """Starts the program on scenario `run` in waiting mode, with the inspector on; returns
    (program, a started ScriptWatch of the page) once the page is ready. Close the watch."""
    program = vantle(page(run, wait=1, **query), inspector_server=True)
    report_of(program, standin, f"{run}-ready")
    target = program.wait_page(lambda url: f"run={run}&" in url or url.endswith(f"run={run}"))
    return program, ScriptWatch(program.inspector_port, target[2]).start()


def skip_unless_opened(answer):
    if answer["state"] == "error" and str(answer["value"]).endswith(NOT_YET):
        pytest.skip(f"no page can open a window yet: {answer['value']}")
    assert answer["state"] == "ok", answer


def mismatch_lines(program):
    return [line for line in program.log().splitlines() if MISMATCH_LINE.search(line)]


# --- the two wire forms ------------------------------------------------------------------------

def test_invoke_over_the_scheme_then_script_messages_after_a_failure_then_the_scheme_again(
        vantle, standin):
    program = vantle(page("transport"), inspector_server=True)

    def phase(watch, name):
        watch.evaluate(f"window.chanPhase({name!r})")
        return report_of(program, standin, f"transport-{name}")

    report_of(program, standin, "transport-ready")
    target = program.wait_page(lambda url: "run=transport" in url)
    with ScriptWatch(program.inspector_port, target[2]).start() as watch:
        # Over ipc:// the replies come as fetch responses: no reply script reaches the page.
        assert phase(watch, "scheme") == {"ok": OK_NULL, "refused": error(EVENT_NAME_RULE)}
        assert watch.replies() == []
        # The fetch fails: the same call goes again as a script message, answered by a script.
        assert phase(watch, "fallback") == {"ok": OK_NULL}
        assert [value for _, value in watch.replies()] == ["null"]
        # The rest of the document keeps to script messages, though the scheme would work.
        assert phase(watch, "after") == {"ok": OK_NULL, "refused": error(EVENT_NAME_RULE)}
        assert [value for _, value in watch.replies()] == ["null", "null",
                                                           f'"{EVENT_NAME_RULE}"']
        watch.evaluate("window.chanPhase('reload')")
    # A reload starts a new document, which tries the scheme again.
    report_of(program, standin, "transport-ready", count=2)
    target = program.wait_page(lambda url: "run=transport" in url)
    with ScriptWatch(program.inspector_port, target[2]).start() as watch:
        assert phase(watch, "reloaded") == {"ok": OK_NULL, "refused": error(EVENT_NAME_RULE)}
        assert watch.replies() == []
    program.assert_running()


def test_a_wrong_invoke_key_gets_no_reply_and_no_key_reaches_standard_error(vantle, standin):
    program, watch = watched(vantle, standin, "wrong-key")
    with watch:
        key = watch.invoke_key()
        watch.evaluate(f"window.chanGo({key!r})")
        r = report_of(program, standin, "wrong-key")
    # The hand-made requests are sound: with the right key they are answered.
    assert r["scheme"]["right"] == {"state": "ok", "value": {
        "status": 200, "shellResponse": "ok", "contentType": "application/json", "body": "null"}}
    assert r["message"]["right"] == OK_NULL
    for form in ("scheme", "message"):
        assert (r[form]["near"], r[form]["far"]) == (PENDING, PENDING), (form, r[form])
    program.assert_running()
    log = program.log()
    assert len(mismatch_lines(program)) == 4, log
    for secret in [key, *r["wrongKeys"]]:
        assert secret not in log


def test_a_page_script_cannot_catch_the_invoke_key(vantle, standin):
    program = vantle(page("key-leak"), inspector_server=True)
    r = report_of(program, standin, "key-leak")
    assert r["answers"] == {"scheme": OK_NULL, "message": OK_NULL}
    target = program.wait_page(lambda url: "run=key-leak" in url)
    with ScriptWatch(program.inspector_port, target[2]).start() as watch:
        key = watch.invoke_key()
    leaks = sorted(how for how, texts in r["caught"].items() if any(key in t for t in texts))
    assert leaks == [], f"the page caught the invoke key through {leaks}"


# --- what the scheme answers by itself ---------------------------------------------------------

NOT_POST = {"state": "ok", "value": {"status": 405, "shellResponse": None,
                                     "contentType": "text/plain",
                                     "body": "only POST and OPTIONS are allowed"}}


def test_the_scheme_answers_other_methods_405_and_options_200(vantle, standin):
    program, r = scenario(vantle, standin, "methods", method=["GET", "PUT", "DELETE", "OPTIONS"])
    assert (r["GET"], r["PUT"], r["DELETE"]) == (NOT_POST, NOT_POST, NOT_POST)
    assert r["OPTIONS"]["state"] == "ok"
    assert (r["OPTIONS"]["value"]["status"], r["OPTIONS"]["value"]["body"]) == (200, "")
    program.assert_running()


# --- refusals ----------------------------------------------------------------------------------

# command, the refusal it gets in the main window from the platform host
REFUSALS = [
    ("plugin:window|start_dragging", "Command plugin:window|start_dragging not allowed by ACL"),
    # The check sees the whole name, before any split into plugin and command.
    ("plugin:event|emit|more", "Command plugin:event|emit|more not allowed by ACL"),
    ("plugin:nosuch|emit", "Command plugin:nosuch|emit not allowed by ACL"),
    ("wexa_devtools", "Command wexa_devtools not found"),
    ("plugin:tray|new", "plugin tray not found"),
    ("plugin:tray|set_tooltip", "plugin tray not found"),
]


def test_refusals_reach_the_page_in_both_forms(vantle, standin):
    program, r = scenario(vantle, standin, "refusals", cmd=[c for c, _ in REFUSALS])
    for cmd, text in REFUSALS:
        assert (r["scheme"][cmd], r["message"][cmd]) == (error(text), error(text)), cmd
    program.assert_running()


def test_calls_from_a_window_whose_label_no_pattern_admits_are_refused(vantle, standin):
    # The page opens the window itself; without a label the command names it "lumvo-game".
    program, r = scenario(vantle, standin, "refused-label")
    skip_unless_opened(r["opened"])
    inner = report_of(program, standin, "in-refused-label")
    assert inner["label"] == "lumvo-game"
    for cmd, answer in inner["answers"].items():
        assert answer == error(f"Command {cmd} not allowed by ACL"), cmd
    program.assert_running()


# --- large replies -----------------------------------------------------------------------------

def test_sixteen_mebibytes_arrive_whole_as_an_event_and_as_an_error_reply(vantle, standin):
    program, r = scenario(vantle, standin, "big", timeout=120)
    assert r["jsonLength"] > 16 * 1024 * 1024
    assert r["event"] == {"emitted": "ok", "delivered": "ok", "whole": True}
    for form in ("schemeError", "messageError"):
        assert r[form]["state"] == "error" and r[form]["whole"], (form, r[form])
    program.assert_running()


# --- bodies that hold a Blob -------------------------------------------------------------------

BLOB_BODIES = ["blob", "file", "formdata", "formdata-as-bytes"]
MISSING_KEY = {"state": "ok", "value": {"status": 500, "shellResponse": None,
                                        "contentType": "text/plain",
                                        "body": "missing Shell-Invoke-Key header"}}

# WebKitGTK crashes the UI process when the body of a scheme request that holds a Blob
# is read, and nothing before the read tells such a body apart. The shell reads a body
# only once the request's key has matched, and the key never reaches page code (see
# test_a_page_script_cannot_catch_the_invoke_key), so only the test's privileged copy
# of the key can send these. A multipart FormData is refused by its type unread.
WEBKIT_BLOB_CRASH = pytest.mark.xfail(
    strict=True, reason="WebKitGTK crashes reading a Blob body; only a holder of the key can send one")

# key sent, bodies, expected answer of each (None: an error answer or none at all)
BLOB_CASES = [
    pytest.param("wrong", BLOB_BODIES, PENDING, id="wrong-key"),
    pytest.param("none", BLOB_BODIES, MISSING_KEY, id="no-key"),
    *[pytest.param("right", [body], None, id=f"right-key-{body}",
                   marks=() if body == "formdata" else WEBKIT_BLOB_CRASH) for body in BLOB_BODIES],
]


def not_a_success(answer):
    return answer == PENDING or (answer["state"] == "ok"
                                 and answer["value"]["shellResponse"] != "ok")


@pytest.mark.parametrize("key,bodies,expected", BLOB_CASES)
def test_a_blob_body_gets_an_error_or_no_answer_and_the_program_lives_on(
        vantle, standin, key, bodies, expected):
    # The right key is the one the program wrote into the page's own scripts.
    program, watch = watched(vantle, standin, "blob", key=key, body=bodies)
    with watch:
        # Half a second after the inspector's answer, which a dying program would never send.
        watch.evaluate(f"setTimeout(window.chanGo, 500, {watch.invoke_key()!r})")
    try:
        r = report_of(program, standin, "blob")
    except AssertionError as ended:
        sent = [rep["value"] for rep in standin.reports("blob-sending")]  # each before its fetch
        raise AssertionError(f"{key} key, body {sent[-1] if sent else None!r}: {ended}") from None
    for body in bodies:
        answer = r["answers"][body]
        assert not_a_success(answer) if expected is None else answer == expected, (body, answer)
    assert r["after"] == OK_NULL
    program.assert_running()


# --- navigations to ipc: -----------------------------------------------------------------------

@pytest.mark.parametrize("via", ["form", "file-form", "link"])
def test_a_navigation_to_ipc_is_refused(vantle, standin, via):
    # A page that navigated away never reports: the time-out is the failure.
    program, r = scenario(vantle, standin, "navigate", timeout=15, via=via)
    # Still the same document, and not on its way out: the navigation was refused.
    assert r["sameDocument"] is True and r["href"] == page("navigate", via=via), r
    assert r["leaving"] is False, r
    assert r["after"] == OK_NULL
    assert mismatch_lines(program) == []
    program.assert_running()


# --- events ------------------------------------------------------------------------------------

def test_one_delivery_names_both_listeners_and_unlisten_stops_delivery(vantle, standin):
    program, watch = watched(vantle, standin, "events")
    with watch:
        watch.evaluate("window.chanGo()")
        r = report_of(program, standin, "events")
        deliveries = watch.deliveries()
    assert r["emits"] == [OK_NULL] * 4
    got = {(g["who"], g["n"]): g["id"] for g in r["got"]}
    # Both listeners of "chan-two" got both of its emits, each with its own id; "solo" only the
    # emit before its unlisten.
    assert sorted(got) == [("a", 1), ("a", 4), ("b", 1), ("b", 4), ("solo", 2)], r["got"]
    a, b, solo = got[("a", 1)], got[("b", 1)], got[("solo", 2)]
    assert a != b and (got[("a", 4)], got[("b", 4)]) == (a, b)
    # One script per emit; after the unlisten "chan-solo" no longer reaches the page at all.
    assert [(event, sorted(ids)) for event, ids in deliveries] == [
        ("chan-two", sorted([a, b])), ("chan-solo", [solo]), ("chan-two", sorted([a, b]))]
    program.assert_running()


def test_events_reach_the_listening_pages_of_two_windows_and_nothing_reaches_a_quiet_page(
        vantle, standin):
    program = vantle(page("two-windows"), inspector_server=True)
    for answer in report_of(program, standin, "two-windows")["opened"]:
        skip_unless_opened(answer)
    assert report_of(program, standin, "listener")["label"] == "lumvo-krosk-listener"
    assert report_of(program, standin, "quiet")["label"] == "lumvo-krosk-quiet"
    main = program.wait_page(lambda url: "run=two-windows" in url)
    quiet = program.wait_page(lambda url: "run=quiet" in url)
    with ScriptWatch(program.inspector_port, quiet[2]).start() as quiet_watch, \
            ScriptWatch(program.inspector_port, main[2]).start() as main_watch:
        main_watch.evaluate("window.chanGo()")
        assert report_of(program, standin, "two-windows-emitted") == {"got": [{"n": 1}],
                                                                      "emitted": OK_NULL}
        assert report_of(program, standin, "listener-got") == {"n": 1}
        assert [event for event, _ in main_watch.deliveries()] == ["chan-multi"]
        assert quiet_watch.deliveries() == [] and quiet_watch.replies() == []
    program.assert_running()
