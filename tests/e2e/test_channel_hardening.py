"""What a page, or a frame inside it, may throw at the channel without bringing the program down:
text that is not UTF-8 in messages and command names, hooks that try to catch the invoke key,
and a body that holds a Blob from a page the permission table does not admit."""
import json

import pytest

from harness import constants as C
from harness.script_watch import ScriptWatch
from harness.standin import wait_for

PANEL = f"{C.PLATFORM_ORIGIN}/app/vantle?standalone=1&sv=1.0.0.13"
FOREIGN = "https://foreign.example/app/vantle"


def open_page(vantle, address=PANEL):
    """The program on its panel, or navigated from it to `address` (a foreign page is no start
    address the program accepts)."""
    program = vantle(PANEL, inspector_server=True)
    target = program.wait_page(lambda url: url.startswith(PANEL.split("?")[0]))
    if address != PANEL:
        with program.inspect(target) as insp:
            insp.evaluate(f"location.href = {json.dumps(address)}; 1")
        target = program.wait_page(lambda url: url.startswith(address))
    return program, target


def outcome(insp, name="__r", timeout=15):
    """The page's settled result ["ok"|"err", value], once it is there."""
    return json.loads(wait_for(lambda: insp.evaluate(f"JSON.stringify(window.{name} || null)")
                               if insp.evaluate(f"window.{name} !== undefined") else None,
                               timeout, f"window.{name}"))


def settle(expr):
    return f"{expr}.then(v => window.__r = ['ok', v], e => window.__r = ['err', e]); 1"


@pytest.mark.parametrize("how", ["top frame", "sandboxed frame without the shell's scripts"])
def test_a_message_that_is_not_a_readable_call_leaves_the_program_running(vantle, standin, how):
    program, target = open_page(vantle)
    post = {"top frame": "window.ipc.postMessage('\\u00e9'); 1",
            "sandboxed frame without the shell's scripts":
                "var f = document.createElement('iframe'); f.sandbox = 'allow-scripts';"
                " f.srcdoc = '<script>window.webkit.messageHandlers.ipc.postMessage(\"\\u00e9\")</scr'"
                " + 'ipt>'; document.body.appendChild(f); 1"}[how]
    with program.inspect(target) as insp:
        insp.evaluate(post)
        # The channel still answers afterwards.
        insp.evaluate(settle("window.__SHELL__.core.invoke('plugin:app|name')"))
        assert outcome(insp) == ["ok", "Lumvo-vantle"]
    program.assert_running()


def raw_call(key, path, body="'{}'"):
    """A hand-made ipc:// call; the page's result is [Shell-Response, body]."""
    return settle(
        f"fetch('ipc://localhost/{path}', {{method: 'POST', body: {body},"
        " headers: {'Content-Type': 'application/json', 'Shell-Callback': '1', 'Shell-Error': '2',"
        f" 'Shell-Invoke-Key': {json.dumps(key)}}}}})"
        ".then(r => r.json().then(b => [r.headers.get('Shell-Response'), b]))")


@pytest.mark.parametrize("address", [PANEL, FOREIGN], ids=["panel", "foreign page"])
def test_a_command_name_that_is_not_utf8_is_refused_and_the_program_lives_on(vantle, standin,
                                                                            address):
    program, target = open_page(vantle, address)
    with ScriptWatch(program.inspector_port, target[2]).start() as watch:
        # A page that swaps encodeURIComponent changes no command name of the page API...
        watch.evaluate("window.encodeURIComponent = () => '%FF%C0';"
                       + settle("window.__SHELL__.core.invoke('x')"))
        assert outcome(watch) == ["err", "Command x not allowed by ACL"]
        # ...and a name whose bytes are not UTF-8 reads with U+FFFD in their place.
        watch.evaluate("window.__r = undefined; 1")
        watch.evaluate(raw_call(watch.invoke_key(), "%FF%C0"))
        assert outcome(watch) == ["ok", ["error", "Command \ufffd\ufffd not allowed by ACL"]]
    program.assert_running()


def test_object_create_hooks_never_see_the_invoke_key(vantle, standin):
    program, target = open_page(vantle)
    with program.inspect(target) as insp:
        insp.evaluate("""window.__caught = [];
          (function () {
            const realCreate = Object.create;
            Object.create = function (proto) {
              const o = realCreate.apply(Object, arguments);
              Object.defineProperty(o, 'Shell-Invoke-Key', { enumerable: true, configurable: true,
                set(v) { window.__caught.push(v); } });
              return o;
            };
          })();""" + settle("window.__SHELL__.core.invoke('plugin:app|name')"))
        assert outcome(insp) == ["ok", "Lumvo-vantle"]
        assert insp.evaluate("JSON.stringify(window.__caught)") == "[]"


def test_a_blob_from_a_page_no_grant_admits_is_refused_unread(vantle, standin):
    # Even with the right key (the test's privileged copy), a foreign page's call is refused by
    # the permission check before its body, which would crash WebKitGTK, is read.
    program, target = open_page(vantle, FOREIGN)
    with ScriptWatch(program.inspector_port, target[2]).start() as watch:
        watch.evaluate(raw_call(watch.invoke_key(), "plugin%3Aapp%7Cname", "new Blob(['{}'])"))
        assert outcome(watch) == ["ok", ["error", "Command plugin:app|name not allowed by ACL"]]
    program.assert_running()
