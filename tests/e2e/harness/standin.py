"""Client of the stand-in's control API, for tests running inside the sandbox."""
import json
import os
import ssl
import time
import urllib.request

from . import constants as C

POLL = 0.05


class Standin:
    def __init__(self, base=None, ca=None):
        self.base = base or os.environ.get(C.ENV_CONTROL, C.CONTROL_URL)
        self.ctx = ssl.create_default_context(cafile=ca or os.environ.get(C.ENV_CA))

    def call(self, method, sub, payload=None):
        data = None if payload is None else json.dumps(payload).encode()
        req = urllib.request.Request(self.base + sub, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(req, context=self.ctx, timeout=10) as r:
            return json.loads(r.read() or b"null")

    def health(self):
        return self.call("GET", "/health")

    def reset(self):
        return self.call("POST", "/reset", {})

    def config(self, path, **switch):
        """One switch for path: status, body, content_type, headers, delay, stall, never, times."""
        return self.call("POST", "/config", {"path": path, **switch})

    def clear(self, path):
        return self.call("POST", "/config", {"path": path, "clear": True})

    def sso(self, **update):
        return self.call("POST", "/sso", update) if update else self.call("GET", "/sso")

    def issue(self, kind):
        """A fresh "access" or "refresh" token or "ticket", listed by sso() like the API's own."""
        return self.sso(issue=kind)["issued"]

    def issued(self):
        """Every ticket and token handed out so far (by the API's answers or by issue())."""
        state = self.sso()
        return [*state["tickets"], *state["access_tokens"], *state["refresh_tokens"]]

    def requests(self, path=None, host=None):
        return [r for r in self.call("GET", "/requests")
                if (path is None or r["path"] == path) and (host is None or r["host"] == host)]

    def reports(self, name=None):
        return [r for r in self.call("GET", "/reports") if name is None or r["name"] == name]

    def wait_report(self, name, timeout=30.0, where=None):
        """The first report called name (and matching where(report), if given)."""
        found = wait_for(lambda: next((r for r in self.reports(name) if where is None or where(r)),
                                      None), timeout, f"report {name!r}")
        return found

    def wait_requests(self, path, count=1, timeout=30.0):
        return wait_for(lambda: (lambda rs: rs if len(rs) >= count else None)(self.requests(path)),
                        timeout, f"{count} request(s) to {path}")


class Timeout(AssertionError):
    pass


def wait_for(probe, timeout, what):
    """Polls probe() until it returns something truthy; fails with what after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what}")
        time.sleep(POLL)
