"""The command channel under load: a page that floods invokes and events does not stall the
main window."""
import json
import time

from harness import constants as C
from harness.page_api import invoke
from harness.script_watch import ScriptWatch
from harness.standin import wait_for

PAGE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
FLOOD_SECONDS = 10
CALL_BOUND = 2.0  # seconds for one call of the main window while the flood runs

# Every tick starts 100 emits (delivered to every listening page) and 100 app commands, without
# waiting for any of them; settled calls are counted.
FLOOD = """
window.__flood = {sent: 0, settled: 0};
window.__SHELL__.event.listen("flood", () => {});
window.__floodTimer = setInterval(() => {
  for (let i = 0; i < 100; i++) {
    const done = () => { window.__flood.settled++; };
    window.__SHELL__.core.invoke("plugin:event|emit", {event: "flood", payload: {i, pad: "x".repeat(200)}}).then(done, done);
    window.__SHELL__.core.invoke("tts_available").then(done, done);
    window.__flood.sent += 2;
  }
}, 0);
1"""


def test_a_flooding_window_leaves_the_main_window_answering(vantle, standin):
    program = vantle(f"{PAGE}?w=main", inspector_server=True)
    main = program.wait_page(lambda u: "w=main" in u)
    with program.inspect(main) as insp:
        # The main page listens too: every flood event is also a delivery into it.
        insp.evaluate("window.__heard = 0; window.__SHELL__.event.listen('flood', () => "
                      "window.__heard++); 1")
        assert invoke(insp, "lumvo_open_window", {"url": f"{PAGE}?w=flood",
                                                  "label": "lumvo-krosk-flood"}) == ["ok", None]
        flooder = program.wait_page(lambda u: "w=flood" in u)
        with program.inspect(flooder) as fl:
            wait_for(lambda: fl.evaluate("document.readyState") == "complete", 15, "the flooder")
            fl.evaluate(FLOOD)
            wait_for(lambda: insp.evaluate("window.__heard") > 100, 15, "the flood to arrive")
            latencies = []
            deadline = time.monotonic() + FLOOD_SECONDS
            while time.monotonic() < deadline:
                t0 = time.monotonic()
                assert invoke(insp, "plugin:app|version", timeout=30)[0] == "ok"
                latencies.append(time.monotonic() - t0)
                time.sleep(0.2)
            flood = json.loads(fl.evaluate("JSON.stringify(window.__flood)"))
            heard = insp.evaluate("window.__heard")
            fl.evaluate("clearInterval(window.__floodTimer); 1")
    program.assert_running()
    print(f"flood: {flood['sent']} calls sent, {flood['settled']} settled, {heard} events heard "
          f"by the main page in {FLOOD_SECONDS} s; main window calls: {len(latencies)}, "
          f"slowest {max(latencies):.3f} s")
    assert flood["settled"] > 1000, flood
    assert max(latencies) <= CALL_BOUND, latencies


INVOKES = 10_000
SIDE = 32  # a 32 x 32 image: its 4096 bytes of RGBA go through the channel data queue

# Sends INVOKES requests for the image's bytes as raw script messages that allow the channel path
# (customProtocolIpcBlocked false), so that every reply is queued for the page to fetch; the page
# reloads itself once RELOAD_AT replies have arrived, with the rest still in flight.
POST_ALL = """
(() => {
  const I = window.__SHELL_INTERNALS__;
  window.__got = 0;
  const ok = () => { if (++window.__got === %(reload_at)d) location.reload(); };
  for (let n = 0; n < %(count)d; n++) {
    window.ipc.postMessage(JSON.stringify({cmd: "plugin:image|rgba", callback: I.transformCallback(ok, true),
      error: I.transformCallback(() => {}, true), payload: {rid: %(rid)d}, options: {},
      __SHELL_INVOKE_KEY__: %(key)s}));
  }
  return 1;
})()"""

# Asks for every data id up to `last`: any answer but "data not found" is data left queued.
LEFT_QUEUED = """
(async () => {
  const left = [];
  for (let start = 0; start <= %(last)d; start += 500) {
    const batch = [];
    for (let id = start; id < start + 500 && id <= %(last)d; id++) {
      batch.push(window.__SHELL__.core.invoke("plugin:__SHELL_CHANNEL__|fetch", null,
        {headers: {"Shell-Channel-Id": String(id)}}).then(() => left.push(id),
        e => { if (e !== "data not found") left.push(id + ": " + e); }));
    }
    await Promise.all(batch);
  }
  window.__left = left;
})(); 1"""


def test_ten_thousand_invokes_across_a_reload_leave_no_channel_data_queued(vantle, standin):
    program = vantle(f"{PAGE}?w=queue", inspector_server=True)
    target = program.wait_page(lambda u: "w=queue" in u)
    with ScriptWatch(program.inspector_port, target[2]) as watch:
        watch.start()
        key = watch.invoke_key()
        rgba = [n % 256 for n in range(4 * SIDE * SIDE)]
        kind, rid = invoke(watch, "plugin:image|new", {"rgba": rgba, "width": SIDE, "height": SIDE})
        assert kind == "ok", rid
        watch.command("Debugger.disable")  # 10,000 fetch scripts need no watching
        loads = watch.evaluate("performance.timeOrigin")
        watch.evaluate(POST_ALL % {"count": INVOKES, "reload_at": INVOKES // 5, "rid": rid,
                                   "key": json.dumps(key)})
    page = program.wait_page(lambda u: "w=queue" in u)
    with program.inspect(page) as insp:
        wait_for(lambda: insp.evaluate("performance.timeOrigin") != loads
                 and insp.evaluate("document.readyState") == "complete", 30, "the reload")
        program.assert_running()
        # Data ids come from a counter that starts at 0 and only grows; the replies of this
        # test are all that this program ever queued.
        last = INVOKES + 100
        insp.evaluate(LEFT_QUEUED % {"last": last})
        left = wait_for(lambda: insp.evaluate("window.__left !== undefined")
                        and [insp.evaluate("window.__left")], 120, "the queue probe")[0]
    program.assert_running()
    print(f"{INVOKES} invokes, reload after {INVOKES // 5} replies; data ids 0..{last} left "
          f"queued: {left[:20]}")
    assert left == []
