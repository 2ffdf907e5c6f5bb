"""Who may call what: every window label against every kind of page origin, for one app command
and one plugin command, in both wire forms of the channel.

One program opens a window under each label (the main window and four of `lumvo_open_window`);
then, origin by origin, every window navigates to a page of that origin and calls both commands,
first over the ipc:// scheme (a fresh document always starts there) and then, after a fetch that
WebKit refuses (a header name it will not send), as script messages for the rest of the document.

The two forms differ only for the opaque origin: over ipc:// its Origin header is the text "null",
which the channel rejects before any permission check; a script message carries the page's own
address instead (here the platform host, which served the sandboxed document), so the table decides.
"""
import json
import urllib.parse

from harness import constants as C
from harness.page_api import invoke
from harness.standin import wait_for

APP_CMD = "tts_available"
PLUGIN_CMD = "plugin:app|version"
LABELS = ("main", "lumvo-krosk-x", "private-x", "lumvo-game", "other")
ADMITTED_LABELS = {"main", "lumvo-krosk-x", "private-x"}
OPAQUE_PAGE = "/__test/opaque.html"
PROBE_PAGE = "/__test/probe.html"
SANDBOXED = {"Content-Security-Policy": "sandbox allow-scripts"}
NULL_ORIGIN = "Origin header is not a valid URL"

# name, page address base, admitted by the table (for a label it admits)
ORIGINS = [
    ("platform", f"https://{C.PLATFORM_HOST}{PROBE_PAGE}", True),
    ("product", f"https://{C.PRODUCT_HOST}{PROBE_PAGE}", True),
    ("deep-subdomain", f"https://{C.DEEP_HOST}{PROBE_PAGE}", True),
    ("bare-domain", f"https://{C.APEX_HOST}{PROBE_PAGE}", False),
    ("foreign", f"https://{C.FOREIGN_HOST}{PROBE_PAGE}?next=https://{C.PLATFORM_HOST}/", False),
    ("http", f"http://{C.PLATFORM_HOST}{PROBE_PAGE}", False),
    ("other-port", f"https://{C.PLATFORM_HOST}:{C.HTTPS_ALT_PORT}{PROBE_PAGE}", False),
    ("shell", "shell://localhost/index.html", True),
    # A document with an opaque origin, served by the platform host.
    ("opaque", f"https://{C.PLATFORM_HOST}{OPAQUE_PAGE}", None),
]


def with_label(base, label, round_no):
    sep = "&" if "?" in base else "?"
    return f"{base}{sep}w={urllib.parse.quote(label)}&r={round_no}"


def refused(cmd):
    return ["err", f"Command {cmd} not allowed by ACL"]


def expected(label, admitted, form):
    """What a call of each command answers: "ok" for an admitted call, else its error."""
    if admitted is None:  # the opaque document
        if form == "ipc":
            return {APP_CMD: ["err", NULL_ORIGIN], PLUGIN_CMD: ["err", NULL_ORIGIN]}
        admitted = True  # judged by the page's own address, the platform host
    ok = admitted and label in ADMITTED_LABELS
    return {cmd: "ok" if ok else refused(cmd) for cmd in (APP_CMD, PLUGIN_CMD)}


def settle(insp, expression, slot, timeout=15.0):
    insp.evaluate(f"({expression}).then(v => window.{slot} = ['ok', v], "
                  f"e => window.{slot} = ['err', e]); 1")
    return json.loads(wait_for(lambda: insp.evaluate(f"window.{slot} !== undefined")
                               and insp.evaluate(f"JSON.stringify(window.{slot})"),
                               timeout, f"{expression} to settle"))


def calls_in_both_forms(insp):
    """{form: {cmd: result}} for one fresh document."""
    out = {"ipc": {APP_CMD: invoke(insp, APP_CMD), PLUGIN_CMD: invoke(insp, PLUGIN_CMD)}}
    # fetch() refuses a header name with a space before sending anything: the channel falls back
    # to script messages, sends this very call again that way and keeps that form from then on.
    sm_plugin = settle(insp, f"window.__SHELL__.core.invoke({json.dumps(PLUGIN_CMD)}, {{}}, "
                             "{headers: {'not a header': '1'}})", "__e2e_fallback")
    out["message"] = {PLUGIN_CMD: sm_plugin, APP_CMD: invoke(insp, APP_CMD)}
    return out


def test_every_label_and_origin_gets_the_verdict_of_the_table(vantle, standin):
    standin.config(OPAQUE_PAGE, headers=SANDBOXED)
    program = vantle(with_label(ORIGINS[0][1], "main", 0), inspector_server=True)
    main = program.wait_page(lambda u: "w=main&" in u)
    with program.inspect(main) as insp:
        for label in LABELS[1:]:
            args = {"url": with_label(ORIGINS[0][1], label, 0)}
            if label != "lumvo-game":  # the default label of a window named by nobody
                args["label"] = label
            assert invoke(insp, "lumvo_open_window", args) == ["ok", None], label
    for label in LABELS:
        program.wait_page(lambda u, label=label: f"w={label}&r=0" in u, what=f"window {label}")

    results, ok_values = {}, {}
    for round_no, (origin, base, admitted) in enumerate(ORIGINS, start=1):
        for label in LABELS:
            page = program.wait_page(lambda u, label=label: f"w={label}&r={round_no - 1}" in u)
            with program.inspect(page) as insp:
                insp.evaluate(f"location.href = {json.dumps(with_label(base, label, round_no))}; 1")
        for label in LABELS:
            page = program.wait_page(lambda u, label=label: f"w={label}&r={round_no}" in u,
                                     what=f"window {label} on {origin}")
            with program.inspect(page) as insp:
                wait_for(lambda: insp.evaluate("document.readyState") == "complete", 15,
                         f"{label} on {origin} to load")
                if admitted is None:  # the sandbox took effect: the page's origin is opaque
                    assert insp.evaluate("self.origin") == "null"
                results[(label, origin)] = calls_in_both_forms(insp)
    program.assert_running()

    mismatches = []
    for (label, origin), forms in results.items():
        admitted = next(a for name, _, a in ORIGINS if name == origin)
        for form, answers in forms.items():
            want = expected(label, admitted, form)
            for cmd, got in answers.items():
                if want[cmd] == "ok" and got[0] == "ok":
                    ok_values.setdefault(cmd, set()).add(json.dumps(got[1]))
                elif got != want[cmd]:
                    mismatches.append(f"{label:14} {origin:15} {form:8} {cmd}: {got} "
                                      f"(expected {want[cmd]})")
    assert not mismatches, "verdicts off the table:\n" + "\n".join(mismatches)
    # Admitted calls really ran the command: one answer each, the same wherever it was called.
    assert {cmd: len(v) for cmd, v in ok_values.items()} == {APP_CMD: 1, PLUGIN_CMD: 1}, ok_values
