"""WebKit's own remote inspector, reached over HTTP: a way to see what a webview shows.

With WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT in its environment, a WebKitGTK program serves
a list of its inspectable pages (name and URL) on that port, and a WebSocket per page that speaks
the inspector protocol. `targets()` reads the list; `Inspector.evaluate()` runs an expression in
a page and returns its value. This is a feature of WebKit itself, not of the program under test.
"""
import base64
import html
import json
import os
import re
import socket
import struct
import time
import urllib.request

TARGET_RE = re.compile(
    r'<div class="targetname">(?P<name>.*?)</div><div class="targeturl">(?P<url>.*?)</div>.*?'
    r"window\.location\.host \+ '(?P<ws>/socket/[^']+)'", re.S)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def targets(port, timeout=5.0):
    """[(name, url, websocket path)] of every inspectable page; [] while the server is not up."""
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=timeout) as r:
            page = r.read().decode("utf-8", "replace")
    except OSError:
        return []
    return [(html.unescape(m["name"]), html.unescape(m["url"]), m["ws"]) for m in TARGET_RE.finditer(page)]


class WebSocket:
    """The little of RFC 6455 a local inspector needs: text frames, client masking, no extensions."""

    def __init__(self, port, path, timeout=10.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("inspector closed the WebSocket hand-shake")
            head += chunk
        head, self.buf = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("inspector refused the WebSocket: " + head.decode(errors="replace"))

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("inspector closed the WebSocket")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            mask = self._read(4) if b1 & 0x80 else None
            data = self._read(n)
            if mask:
                data = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
            op = b0 & 0x0F
            if op == 0x8:
                raise ConnectionError("inspector closed the WebSocket")
            if op == 0x9:
                continue  # ping; the server does not insist on pongs
            message += data
            if b0 & 0x80:
                return message.decode("utf-8", "replace")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Inspector:
    """One inspector connection to one page (a target of `targets`)."""

    def __init__(self, port, ws_path, timeout=10.0):
        self.ws = WebSocket(port, ws_path, timeout)
        self.timeout = timeout
        self.next_id = 0
        self.target = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.ws.close()

    def _page_target(self):
        deadline = time.monotonic() + self.timeout
        while self.target is None:
            if time.monotonic() > deadline:
                raise TimeoutError("inspector announced no page target")
            self._handle(json.loads(self.ws.recv()))
        return self.target

    def _handle(self, msg):
        if msg.get("method") == "Target.targetCreated":
            info = msg["params"]["targetInfo"]
            if info.get("type") == "page":
                self.target = info["targetId"]
        return msg

    def command(self, method, **params):
        """Sends a protocol command to the page target and returns its result."""
        target = self._page_target()
        self.next_id += 1
        inner = json.dumps({"id": self.next_id, "method": method, "params": params})
        self.ws.send(json.dumps({"id": self.next_id, "method": "Target.sendMessageToTarget",
                                 "params": {"targetId": target, "message": inner}}))
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            msg = self._handle(json.loads(self.ws.recv()))
            if msg.get("method") == "Target.dispatchMessageFromTarget":
                reply = json.loads(msg["params"]["message"])
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        raise RuntimeError(f"{method}: {reply['error']}")
                    return reply["result"]
        raise TimeoutError(f"no reply to {method}")

    def evaluate(self, expression):
        """The value of expression in the page (JSON-able values only)."""
        result = self.command("Runtime.evaluate", expression=expression, returnByValue=True)
        if result.get("wasThrown"):
            raise RuntimeError(f"{expression!r} threw: {result['result']}")
        return result["result"].get("value")
