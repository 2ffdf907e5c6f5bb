"""The shell's app, resources and image plugins in the real program, called from the panel page:
the application's identity as pages query it, the app plugin's listeners, images held as
resources, and large bytes replies
over both ways a reply can take: the ipc:// response, and the channel path of a script message
(a body queued by the program and fetched by the page).

The calls run in the stand-in's panel page through WebKit's remote inspector; the scripts that
reach the page (replies, fetch orders) and the invoke key for hand-made script messages come from
`harness/script_watch.py`.
"""
import json
import re

import pytest

from harness import constants as C
from harness.script_watch import ScriptWatch
from harness.standin import wait_for

# The application's identity as its manifest fixes it (the tests run the default build).
PRODUCT_NAME = "Lumvo-vantle"
IDENTIFIER = "io.lumvo.desktop.vantle"
VERSION = "1.0.0"

WIDE, HIGH = 4096, 1024  # 16 MiB of RGBA
SIXTEEN_MIB = WIDE * HIGH * 4

# Page-side helpers, defined once per page: a byte pattern that tells every position apart
# within 2^13 bytes and shifts with each block, and a check of received bytes against it.
HELPERS = r"""
window.__cp = window.__cp || {
  results: {},
  pattern(n) {
    const bytes = new Uint8Array(n);
    for (let i = 0; i < n; i++) bytes[i] = (i * 31 + (i >>> 13)) & 255;
    return bytes;
  },
  // {type, length, firstMismatch} of a reply that should hold pattern(n).
  check(data, n) {
    const type = Object.prototype.toString.call(data);
    const bytes = data instanceof ArrayBuffer ? new Uint8Array(data) : data;
    let firstMismatch = -1;
    if (bytes && bytes.length === n) {
      for (let i = 0; i < n; i++) {
        if (bytes[i] !== ((i * 31 + (i >>> 13)) & 255)) { firstMismatch = i; break; }
      }
    }
    return { type: type, length: bytes ? bytes.length : null, firstMismatch: firstMismatch };
  },
  settle(promise) {
    return promise.then((v) => ({ state: 'ok', value: v }),
                        (e) => ({ state: 'error', value: e instanceof Error ? 'thrown ' + e : e }));
  },
};
"""

# The reply scripts of the channel path: a queued body's fetch order, and a small bytes value.
FETCH_RE = re.compile(
    r"^window\.__SHELL_INTERNALS__\.invoke\('plugin:__SHELL_CHANNEL__\|fetch', null, "
    r"\{ headers: \{ 'Shell-Channel-Id': '(?P<data>[0-9]+)' \} \}\)\.then\(\(response\) => "
    r"window\.__SHELL_INTERNALS__\.runCallback\((?P<callback>[0-9]+), response\)\)"
    r"\.catch\(console\.error\)$")
BYTES_VALUE_RE = re.compile(r"^new Uint8Array\(\[(?P<numbers>[0-9,]*)\]\)\.buffer$")


def ok(value):
    return {"state": "ok", "value": value}


def error(text):
    return {"state": "error", "value": text}


class Page:
    """The panel page of a started program, seen through a script watch."""

    def __init__(self, program, watch):
        self.program, self.watch, self.runs = program, watch, 0
        watch.evaluate(HELPERS)

    def run(self, body, timeout=60):
        """The value of an async function with `body` run in the page (JSON values only)."""
        self.runs += 1
        slot = self.runs
        self.watch.evaluate(
            f"(async () => {{ {body} }})().then("
            f"(v) => {{ window.__cp.results[{slot}] = JSON.stringify({{ ok: true, value: v }}); }},"
            f"(e) => {{ window.__cp.results[{slot}] = JSON.stringify({{ ok: false, value: String(e) }}); }}"
            f"); 0")

        def probe():
            self.program.assert_running()
            return self.watch.evaluate(f"window.__cp.results[{slot}] || null")
        result = json.loads(wait_for(probe, timeout, f"page run #{slot}"))
        assert result["ok"], result["value"]
        return result["value"]


@pytest.fixture
def panel(vantle, standin):
    """The program on its built-in start address (the stand-in's panel page), watched."""
    program = vantle(inspector_server=True)
    wait_for(lambda: program.assert_running() or standin.reports("panel-load"), 30, "the panel")
    target = program.wait_page(lambda url: C.PANEL_PATH in url)
    # A page call that sends 16 MiB as an array of numbers keeps the page's thread busy for
    # seconds (the page API serialises it with a replacer), and the inspector waits for it.
    with ScriptWatch(program.inspector_port, target[2], timeout=120).start() as watch:
        yield Page(program, watch)
    program.assert_running()


# --- app ---------------------------------------------------------------------------------------

APP_ANSWERS = {
    "name": ok(PRODUCT_NAME),
    "identifier": ok(IDENTIFIER),
    "version": ok(VERSION),
    "bundle_type": ok(None),
    "supports_multiple_windows": ok(True),
    # Offered by the plugin but granted to no page.
    "default_window_icon": error("Command plugin:app|default_window_icon not allowed by ACL"),
    "app_show": error("Command plugin:app|app_show not allowed by ACL"),
    # Granted; the listener commands read their arguments first.
    "register_listener": error("invalid args `event` for command `register_listener`: "
                               "command register_listener missing required key event"),
    "remove_listener": error("invalid args `event` for command `remove_listener`: "
                             "command remove_listener missing required key event"),
}


def test_the_app_queries_answer_the_applications_identity(panel):
    answers = panel.run(f"""
        const out = {{}};
        for (const c of {json.dumps(list(APP_ANSWERS) + ["shell_version"])}) {{
          out[c] = await __cp.settle(__SHELL__.core.invoke('plugin:app|' + c));
        }}
        out.api = await Promise.all([__SHELL__.app.getName(), __SHELL__.app.getIdentifier(),
                                     __SHELL__.app.getVersion(), __SHELL__.app.getShellVersion()]);
        return out;""")
    shell_version = answers.pop("shell_version")
    assert shell_version["state"] == "ok" and re.fullmatch(r"\d+\.\d+\.\d+", shell_version["value"])
    assert answers.pop("api") == [PRODUCT_NAME, IDENTIFIER, VERSION, shell_version["value"]]
    assert answers == APP_ANSWERS


def test_an_app_plugin_listener_registers_and_unregisters(panel):
    r = panel.run("""
        const core = __SHELL__.core;
        const callbacks = window.__SHELL_INTERNALS__.callbacks;
        const listener = await core.addPluginListener('app', 'some-event', () => {});
        const out = { listener: [listener instanceof core.PluginListener, listener.plugin,
                                 listener.event, callbacks.has(listener.channelId)] };
        out.unregistered = await __cp.settle(listener.unregister());
        // The channel's end follows the reply; the page then forgets the callback.
        for (let i = 0; i < 100 && callbacks.has(listener.channelId); i++) {
          await new Promise((ok) => setTimeout(ok, 20));
        }
        out.forgotten = !callbacks.has(listener.channelId);
        out.again = await __cp.settle(listener.unregister());
        const viaApp = await __SHELL__.app.registerListener('other-event', () => {});
        out.viaApp = [viaApp.plugin, viaApp.event, await __cp.settle(viaApp.unregister())];
        // A refused listener leaves no callback behind in the page.
        const before = callbacks.size;
        out.refusedListener = [await __cp.settle(core.addPluginListener('app', 5, () => {})),
                               callbacks.size - before];
        const invoke = (cmd, args) => __cp.settle(core.invoke('plugin:app|' + cmd, args));
        out.refused = [
          await invoke('register_listener', { event: 'e', handler: 'nope' }),
          await invoke('register_listener', { event: 'e', handler: 42 }),
          await invoke('register_listener', { event: 'e' }),
          await invoke('remove_listener', { event: 'e', channelId: 'x' }),
        ];
        return out;""")
    bad_handler = error("invalid args `handler` for command `register_listener`: "
                        "invalid value: expected a string __CHANNEL__:ID")
    assert r == {
        "listener": [True, "app", "some-event", True],
        "unregistered": ok(None), "forgotten": True,
        # Removing what is no longer there changes nothing and is no error.
        "again": ok(None),
        "viaApp": ["app", "other-event", ok(None)],
        "refusedListener": [error("invalid args `event` for command `register_listener`: "
                                  "invalid type: integer `5`, expected a string"), 0],
        "refused": [bad_handler, bad_handler, bad_handler,
                    error("invalid args `channelId` for command `remove_listener`: "
                          "invalid type: string \"x\", expected u32")],
    }


# --- images as resources -----------------------------------------------------------------------

def test_images_from_pixels_and_from_a_png_are_resources_until_closed(panel):
    r = panel.run("""
        const Image = __SHELL__.image.Image;
        const px = __cp.pattern(3 * 2 * 4);
        const img = await Image.new(px, 3, 2);
        const out = { size: await img.size(), rgba: __cp.check(await img.rgba(), 24) };
        // A PNG that the page's canvas drew, in both forms of from_bytes.
        const canvas = document.createElement('canvas');
        canvas.width = 2; canvas.height = 1;
        const g = canvas.getContext('2d');
        g.fillStyle = 'rgb(255, 0, 0)'; g.fillRect(0, 0, 1, 1);
        g.fillStyle = 'rgb(0, 0, 255)'; g.fillRect(1, 0, 1, 1);
        const png = new Uint8Array(await (await new Promise((ok) => canvas.toBlob(ok))).arrayBuffer());
        const fromArray = await Image.fromBytes(png);
        const fromRaw = await __SHELL__.core.invoke('plugin:image|from_bytes', png);
        out.png = [Array.from(await fromArray.rgba()),
                   Array.from(new Uint8Array(await __SHELL__.core.invoke('plugin:image|rgba', { rid: fromRaw })))];
        out.notAnImage = await __cp.settle(Image.fromBytes(new TextEncoder().encode('GIF89a....')));
        // The shell's file scope is empty: no path of the disk is read for a page.
        out.fromPath = await __cp.settle(Image.fromPath('/etc/passwd'));
        out.rid = img.rid;
        out.closed = await __cp.settle(img.close());
        out.closedAgain = await __cp.settle(img.close());
        out.sizeAfterClose = await __cp.settle(img.size());
        out.wrongLength = await __cp.settle(Image.new(px, 2, 2));
        return out;""")
    gone = f"resource id {r['rid']} is invalid"
    assert r["size"] == {"width": 3, "height": 2}
    assert r["rgba"] == {"type": "[object Uint8Array]", "length": 24, "firstMismatch": -1}
    assert r["png"] == [[255, 0, 0, 255, 0, 0, 255, 255]] * 2
    assert r["notAnImage"] == error("unsupported image format: expected PNG, JPEG or ICO")
    assert r["fromPath"] == error("path /etc/passwd is not allowed by the file scope")
    assert (r["closed"], r["closedAgain"], r["sizeAfterClose"]) == (ok(None), error(gone), error(gone))
    assert r["wrongLength"] == error("image data holds 24 bytes, but 2x2 RGBA pixels need 16")


# --- large replies -----------------------------------------------------------------------------

def new_big_image(panel):
    """The rid of a 4096x1024 image holding the pattern."""
    return panel.run(f"""
        const img = await __SHELL__.image.Image.new(__cp.pattern({SIXTEEN_MIB}), {WIDE}, {HIGH});
        return img.rid;""", timeout=120)


def test_sixteen_mebibytes_of_rgba_arrive_whole_over_the_scheme(panel):
    rid = new_big_image(panel)
    r = panel.run(f"""
        const img = new __SHELL__.image.Image({rid});
        return {{ rgba: __cp.check(await img.rgba(), {SIXTEEN_MIB}), size: await img.size() }};""")
    assert r == {"rgba": {"type": "[object Uint8Array]", "length": SIXTEEN_MIB, "firstMismatch": -1},
                 "size": {"width": WIDE, "height": HIGH}}
    # Every reply came as an ipc:// response: none as a script.
    assert panel.watch.replies() == []


def test_the_channel_path_queues_large_bytes_for_one_fetch_and_evaluates_small_ones(panel):
    big = new_big_image(panel)
    below, edge = (panel.run(f"return (await __SHELL__.image.Image.new(__cp.pattern({n}), {n // 4}, 1)).rid;")
                   for n in (1020, 1024))  # RGBA comes in fours: 1,020 is the largest below 1,024
    key = panel.watch.invoke_key()
    # A script message as a page that posts to window.ipc itself sends it: the channel path
    # serves only requests whose customProtocolIpcBlocked is false, which the page API never sends.
    r = panel.run(f"""
        const I = window.__SHELL_INTERNALS__;
        function post(rid, n) {{
          return new Promise((resolve) => {{
            const reply = (state) => (data) => resolve({{
              state: state, callback: callback,
              got: state === 'ok' ? __cp.check(data, n) : data }});
            const callback = I.transformCallback(reply('ok'), false);
            const error = I.transformCallback(reply('error'), false);
            window.ipc.postMessage(JSON.stringify({{
              cmd: 'plugin:image|rgba', callback: callback, error: error, payload: {{ rid: rid }},
              options: {{ customProtocolIpcBlocked: false }}, __SHELL_INVOKE_KEY__: {json.dumps(key)} }}));
          }});
        }}
        return {{ big: await post({big}, {SIXTEEN_MIB}), below: await post({below}, 1020),
                  edge: await post({edge}, 1024), missing: await post(4294967295, 0) }};""",
                  timeout=120)
    whole = lambda n: {"type": "[object ArrayBuffer]", "length": n, "firstMismatch": -1}
    assert {k: (v["state"], v["got"]) for k, v in r.items()} == {
        "big": ("ok", whole(SIXTEEN_MIB)), "below": ("ok", whole(1020)), "edge": ("ok", whole(1024)),
        "missing": ("error", "resource id 4294967295 is invalid")}

    sources = panel.watch.sources()
    fetches = [m.groupdict() for m in map(FETCH_RE.match, sources) if m]
    # The 16 MiB and the 1,024 bytes were queued, each fetched by the callback it belongs to.
    assert [int(f["callback"]) for f in fetches] == [r["big"]["callback"], r["edge"]["callback"]]
    # The 1,020 bytes came at once, as a script value.
    direct = [value for callback, value in panel.watch.replies() if callback == r["below"]["callback"]]
    assert len(direct) == 1 and BYTES_VALUE_RE.match(direct[0])
    assert [int(n) for n in BYTES_VALUE_RE.match(direct[0])["numbers"].split(",")] == [
        (i * 31 + (i >> 13)) & 255 for i in range(1020)]

    # A queued body is handed out once.
    data_ids = [f["data"] for f in fetches]
    again = panel.run(f"""
        const fetch = (headers) => __cp.settle(window.__SHELL_INTERNALS__.invoke(
            'plugin:__SHELL_CHANNEL__|fetch', null, {{ headers: headers }}));
        const out = [];
        for (const id of {json.dumps(data_ids)}) out.push(await fetch({{ 'Shell-Channel-Id': id }}));
        out.push(await fetch({{ 'Shell-Channel-Id': 'x' }}), await fetch({{}}));
        return out;""")
    assert again == [error("data not found")] * len(data_ids) + [error("missing channel id header")] * 2
