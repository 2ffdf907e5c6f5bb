"""Every script that a page parses, as WebKit's remote inspector announces it.

The program talks to its pages by evaluating small scripts in them (replies, event deliveries),
and injects its own scripts into every document. With the inspector's Debugger domain on, each
of those shows up as a `Debugger.scriptParsed` event; `ScriptWatch` keeps them and reads their
sources, so a test can see exactly which scripts reached a page, and read what the injected
scripts hold (the invoke key of the process among them).
"""
import json
import re

from .inspector import Inspector

# The delivery script of one event: "... fn({event: 'NAME', payload: ...}, [ID,ID]) })()".
DELIVERY_KEY = "__internal_unstable_listeners_function_id__"
DELIVERY_RE = re.compile(r"^\(function \(\) \{ const fn = window\['" + DELIVERY_KEY +
                         r"'\]; fn && fn\(\{event: '(?P<event>[^']*)', payload: .*\}, "
                         r"\[(?P<ids>[0-9,]*)\]\) \}\)\(\)$", re.S)
# A reply in the script-message form: "window.__SHELL_INTERNALS__.runCallback(ID, VALUE)".
REPLY_RE = re.compile(r"^window\.__SHELL_INTERNALS__\.runCallback\((?P<id>[0-9]+), (?P<value>.*)\)$",
                      re.S)
# A text value written into an injected script: JSON.parse('"..."'). The invoke key is the one
# of 20 characters of the Z85 alphabet.
Z85 = r"0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#"
KEY_RE = re.compile(r"JSON\.parse\('\"([" + Z85 + r"]{20})\"'\)")


class ScriptWatch(Inspector):
    """An inspector connection that records the scripts the page parses, from `start()` on."""

    def __init__(self, port, ws_path, timeout=10.0):
        super().__init__(port, ws_path, timeout)
        self.parsed = []  # scriptParsed parameters, in arrival order
        self.mark = None  # index in parsed where start() found the page

    def _handle(self, msg):
        msg = super()._handle(msg)
        if msg.get("method") == "Target.dispatchMessageFromTarget":
            inner = json.loads(msg["params"]["message"])
            if inner.get("method") == "Debugger.scriptParsed":
                self.parsed.append(inner["params"])
        return msg

    def start(self):
        """Turns the Debugger domain on. The scripts the page already holds are announced at
        once; `sources()` and the rest count only those parsed after this call."""
        self.command("Debugger.enable")
        self.evaluate("0")  # every event sent before this reply has been read
        self.mark = len(self.parsed)
        return self

    def _source(self, params):
        return self.command("Debugger.getScriptSource", scriptId=params["scriptId"])["scriptSource"]

    def sources(self):
        """The source texts of the scripts parsed since start(), in order (after a round trip,
        so that every script announced before this call is in)."""
        assert self.mark is not None, "call start() first"
        self.evaluate("0")
        return [self._source(p) for p in self.parsed[self.mark:]]

    def deliveries(self):
        """[(event name, [listener ids])] of every event delivery script since start()."""
        found = []
        for source in self.sources():
            m = DELIVERY_RE.match(source)
            if m:
                found.append((m["event"], [int(i) for i in m["ids"].split(",") if i]))
        return found

    def replies(self):
        """[(callback id, value text)] of every script-message reply since start()."""
        return [(int(m["id"]), m["value"]) for m in map(REPLY_RE.match, self.sources()) if m]

    def invoke_key(self):
        """The invoke key that the program wrote into the page's injected scripts."""
        assert self.mark is not None, "call start() first"
        keys = {k for p in self.parsed[:self.mark] for k in KEY_RE.findall(self._source(p))}
        assert len(keys) == 1, f"expected one invoke key in the injected scripts, found {keys}"
        return keys.pop()
