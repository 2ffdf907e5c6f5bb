#!/usr/bin/env python3
"""Stand-in of the platform's web servers, for the end-to-end sandbox (python3 stdlib only).

Serves, on every test host and port: the panel page (/app/vantle), the launcher page (/), test
pages (/__test/<name>.html from pages/), page reports (POST /__report) and the single-sign-on API.
Each page file is served behind a head whose first script is report.js (report, lvSnapshot).
Every answer can be switched per path through the control API (status, body, headers, delay before
the headers, stall after the headers, never answer). The control API lives under /__control on the
host 127.0.0.1:
  GET  /__control/health            {"ok": true}
  GET  /__control/requests          every request seen (method, path, query, host, headers, body)
  GET  /__control/reports           every page report
  GET  /__control/sso               issued tickets, tokens and revoked refresh tokens
  POST /__control/config            {"path": P, "status"?, "body"?, "content_type"?, "headers"?,
                                     "delay"?, "stall"?, "never"?, "times"?}  (or a list of them);
                                    "headers" alone: the default answer with those headers added;
                                    {"path": P, "clear": true} drops the switch of P
  POST /__control/sso               {"user_id"?: text} state of the default answers;
                                    {"issue": "access"|"refresh"|"ticket"} hands out one more
                                    value of that kind, listed like the ones the API issues
  POST /__control/reset             drops switches, logs, reports and sign-in state
TLS sockets are wrapped with do_handshake_on_connect=False and shaken hands with in the handler
thread, so an idle client cannot block the accept loop.
"""
import argparse
import base64
import http.server
import json
import os
import secrets
import socket
import ssl
import sys
import threading
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import constants as C  # noqa: E402
from tls_serving import TlsServing  # noqa: E402

HANDSHAKE_TIMEOUT = 10.0
HOLD_SECONDS = 3600.0  # how long a stalled or unanswered request is held at most


def now():
    return time.time()


class State:
    """Everything the control API reads and writes, behind one lock."""

    def __init__(self, workdir):
        self.lock = threading.Lock()
        self.reports_file = os.path.join(workdir, "reports.jsonl")
        self.requests_file = os.path.join(workdir, "requests.jsonl")
        self.seq = 0
        self._reset_locked()

    def _reset_locked(self):
        self.switches = {}
        self.requests = []
        self.reports = []
        self.release = threading.Event()  # set on reset/shutdown: held requests let go
        self.sso = {"user_id": "user-1", "tickets": [], "access_tokens": [],
                    "refresh_tokens": [], "revoked": []}

    def reset(self):
        with self.lock:
            self.release.set()
            self._reset_locked()
            self._append(self.reports_file, {"reset": True, "time": now()})
            self._append(self.requests_file, {"reset": True, "time": now()})

    def next_seq(self):
        self.seq += 1
        return self.seq

    @staticmethod
    def _append(path, obj):
        with open(path, "a", encoding="utf-8") as f:
            f.write(json.dumps(obj, ensure_ascii=False) + "\n")

    def log_request(self, entry):
        with self.lock:
            entry["seq"] = self.next_seq()
            self.requests.append(entry)
            self._append(self.requests_file, entry)

    def add_report(self, entry):
        with self.lock:
            entry["seq"] = self.next_seq()
            self.reports.append(entry)
            self._append(self.reports_file, entry)

    def take_switch(self, path):
        """The switch for path, counting down a limited one."""
        with self.lock:
            sw = self.switches.get(path)
            if sw is None:
                return None, self.release
            if "times" in sw:
                sw["times"] -= 1
                if sw["times"] <= 0:
                    del self.switches[path]
            return dict(sw), self.release


def load_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def new_value(kind):
    """A fresh ticket (36 characters of base64 that may hold + / =) or token of the given kind."""
    if kind == "ticket":
        return base64.b64encode(secrets.token_bytes(25)).decode()
    return {"access": "at_", "refresh": "rt_"}[kind] + secrets.token_urlsafe(24)


ISSUED_LISTS = {"access": "access_tokens", "refresh": "refresh_tokens", "ticket": "tickets"}


PAGE_HEAD = '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n<script>\n'


def render_page(path):
    """A page file is the rest of a document whose head already holds the report helper."""
    return PAGE_HEAD + load_text(os.path.join(HERE, "report.js")) + "</script>\n" + load_text(path)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LumvoStandin/1"
    sys_version = ""
    extra_headers = {}  # of a headers-only switch; replaced (never changed) per request

    # --- connection set-up -------------------------------------------------------------------
    def setup(self):
        sock = self.request
        if isinstance(sock, ssl.SSLSocket):
            sock.settimeout(HANDSHAKE_TIMEOUT)
            try:
                sock.do_handshake()
            except (ssl.SSLError, OSError) as e:
                self.log_message("TLS handshake failed: %s", e)
                raise ConnectionAbortedError from e
            sock.settimeout(None)
        super().setup()

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, TimeoutError, ssl.SSLError):
            pass

    def log_message(self, fmt, *args):
        sys.stderr.write("standin %s:%s %s\n" % (self.server.scheme, self.server.server_port, fmt % args))

    # --- request plumbing --------------------------------------------------------------------
    def do_GET(self):
        self.route()

    def do_POST(self):
        self.route()

    def do_PUT(self):
        self.route()

    def do_DELETE(self):
        self.route()

    def do_OPTIONS(self):
        self.route()

    def do_HEAD(self):
        self.route()

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def host_name(self):
        host = self.headers.get("Host", "")
        if host.startswith("["):
            return host.split("]")[0] + "]"
        return host.rsplit(":", 1)[0] if ":" in host else host

    def send(self, status, body=b"", content_type="text/plain; charset=utf-8", headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for k, v in {**(headers or {}), **self.extra_headers}.items():
            self.send_header(k, v)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def send_json(self, status, obj, headers=None):
        self.send(status, json.dumps(obj, ensure_ascii=False), "application/json", headers)

    def route(self):
        state = self.server.state
        self.extra_headers = {}  # per request: the handler lives as long as its connection
        url = urllib.parse.urlsplit(self.path)
        path, query = url.path, url.query
        body = self.read_body()
        if path.startswith(C.CONTROL_PREFIX + "/") and self.host_name() == C.LOOPBACK:
            return self.control(state, path[len(C.CONTROL_PREFIX):], query, body)
        if path == C.REPORT_PATH and self.command == "POST":
            return self.report(state, body)
        state.log_request({
            "time": now(), "scheme": self.server.scheme, "port": self.server.server_port,
            "method": self.command, "target": self.path, "path": path, "query": query,
            "host": self.host_name(), "headers": [[k, v] for k, v in self.headers.items()],
            "body": body.decode("utf-8", "replace"),
        })
        switch, release = state.take_switch(path)
        if switch:
            return self.switched(switch, release, path, query, body)
        self.default(state, path, query, body)

    def switched(self, sw, release, path, query, body):
        if sw.get("never"):
            release.wait(HOLD_SECONDS)
            self.close_connection = True
            return
        if sw.get("delay"):
            release.wait(float(sw["delay"]))
        if "status" not in sw and "body" not in sw and not sw.get("stall"):
            # A delay and/or headers alone: the default answer, late and with those headers.
            self.extra_headers = dict(sw.get("headers") or {})
            return self.default(self.server.state, path, query, body)
        status = int(sw.get("status", 200))
        text = sw.get("body", "")
        data = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", sw.get("content_type", "application/json"))
        for k, v in (sw.get("headers") or {}).items():
            self.send_header(k, v)
        stall = bool(sw.get("stall"))
        # A stalled reply promises at least one byte, so the client keeps waiting for the body.
        self.send_header("Content-Length", str(max(len(data), 1) if stall else len(data)))
        self.end_headers()
        self.wfile.flush()
        if stall:
            release.wait(HOLD_SECONDS)
            self.close_connection = True
            return
        self.wfile.write(data)

    # --- stand-in endpoints --------------------------------------------------------------------
    def report(self, state, body):
        text = body.decode("utf-8", "replace")
        try:
            msg = json.loads(text)
        except ValueError:
            msg = {"name": None, "value": text}
        if not isinstance(msg, dict):
            msg = {"name": None, "value": msg}
        state.add_report({
            "time": now(), "scheme": self.server.scheme, "port": self.server.server_port,
            "host": self.host_name(), "origin": self.headers.get("Origin"),
            "name": msg.get("name"), "value": msg.get("value"), "href": msg.get("href"),
        })
        self.send(204, b"", None)

    def control(self, state, sub, query, body):
        try:
            payload = json.loads(body) if body else None
        except ValueError:
            return self.send_json(400, {"error": "body is not JSON"})
        if sub == "/health":
            return self.send_json(200, {"ok": True})
        if sub == "/requests":
            with state.lock:
                return self.send_json(200, list(state.requests))
        if sub == "/reports":
            with state.lock:
                return self.send_json(200, list(state.reports))
        if sub == "/sso" and self.command == "GET":
            with state.lock:
                return self.send_json(200, state.sso)
        if sub == "/sso" and self.command == "POST":
            with state.lock:
                if isinstance(payload, dict) and "user_id" in payload:
                    state.sso["user_id"] = str(payload["user_id"])
                kind = payload.get("issue") if isinstance(payload, dict) else None
                if kind is not None:
                    if kind not in ISSUED_LISTS:
                        return self.send_json(400, {"error": "issue: access, refresh or ticket"})
                    value = new_value(kind)
                    state.sso[ISSUED_LISTS[kind]].append(value)
                    return self.send_json(200, {**state.sso, "issued": value})
                return self.send_json(200, state.sso)
        if sub == "/reset" and self.command == "POST":
            state.reset()
            return self.send_json(200, {"ok": True})
        if sub == "/config" and self.command == "POST":
            items = payload if isinstance(payload, list) else [payload]
            with state.lock:
                for item in items:
                    if not isinstance(item, dict) or not isinstance(item.get("path"), str):
                        return self.send_json(400, {"error": "each switch needs a path"})
                    if item.get("clear"):
                        state.switches.pop(item["path"], None)
                    else:
                        state.switches[item["path"]] = {k: v for k, v in item.items() if k != "path"}
                return self.send_json(200, state.switches)
        self.send_json(404, {"error": "no such control endpoint"})

    def default(self, state, path, query, body):
        if path == C.PANEL_PATH and self.command in ("GET", "HEAD"):
            return self.send(200, render_page(os.path.join(HERE, "panel.html")), "text/html; charset=utf-8")
        if path == "/" and self.command in ("GET", "HEAD"):
            return self.send(200, render_page(os.path.join(HERE, "launcher.html")), "text/html; charset=utf-8")
        if path.startswith(C.TEST_PAGE_PREFIX) and self.command in ("GET", "HEAD"):
            name = path[len(C.TEST_PAGE_PREFIX):]
            page = os.path.join(HERE, "pages", name)
            if "/" not in name and name.endswith(".html") and os.path.isfile(page):
                return self.send(200, render_page(page), "text/html; charset=utf-8")
            return self.send(404, "no such test page\n")
        sso = SSO_ROUTES.get(path)
        if sso and self.command == sso[0]:
            return sso[1](self, state, query, body)
        self.send(404, "not found\n")

    # --- single-sign-on API: plausible success answers -----------------------------------------
    def json_body(self, body):
        try:
            value = json.loads(body)
        except ValueError:
            return None
        return value if isinstance(value, dict) else None

    def sso_ticket(self, state, query, body):
        auth = self.headers.get("Authorization", "")
        if not auth.startswith("Bearer ") or not auth[len("Bearer "):]:
            return self.send_json(401, {"error": "unauthorized"})
        if self.json_body(body) is None:
            return self.send_json(400, {"error": "bad request"})
        ticket = new_value("ticket")
        with state.lock:
            state.sso["tickets"].append(ticket)
        self.send_json(200, {"ticket": ticket})

    def sso_client_session(self, state, query, body):
        req = self.json_body(body)
        if req is None or not isinstance(req.get("ticket"), str) or not req["ticket"]:
            return self.send_json(400, {"error": "bad request"})
        token, refresh = new_value("access"), new_value("refresh")
        with state.lock:
            state.sso["access_tokens"].append(token)
            state.sso["refresh_tokens"].append(refresh)
            user = state.sso["user_id"]
        self.send_json(200, {"user": {"id": user}, "token": token, "refreshToken": refresh})

    def auth_refresh(self, state, query, body):
        req = self.json_body(body)
        old = req.get("refreshToken") if req else None
        if not isinstance(old, str) or not old:
            return self.send_json(400, {"error": "bad request"})
        with state.lock:
            if old in state.sso["revoked"]:
                return self.send_json(401, {"error": "revoked"})
            token, refresh = new_value("access"), new_value("refresh")
            state.sso["access_tokens"].append(token)
            state.sso["refresh_tokens"].append(refresh)
        self.send_json(200, {"token": token, "refreshToken": refresh})

    def auth_logout(self, state, query, body):
        req = self.json_body(body)
        old = req.get("refreshToken") if req else None
        if isinstance(old, str) and old:
            with state.lock:
                state.sso["revoked"].append(old)
        self.send_json(200, {"ok": True})

    def sso_session(self, state, query, body):
        params = urllib.parse.parse_qs(query)
        nxt = (params.get("next") or ["/"])[0]
        if not nxt.startswith("/") or nxt.startswith("//"):
            nxt = "/"
        cookie = "lv_session=" + secrets.token_urlsafe(16) + "; Path=/; Secure; HttpOnly; SameSite=Lax"
        self.send(302, "", None, {"Location": nxt, "Set-Cookie": cookie})


SSO_ROUTES = {
    "/api/sso/ticket": ("POST", Handler.sso_ticket),
    "/api/sso/client-session": ("POST", Handler.sso_client_session),
    "/api/auth/refresh": ("POST", Handler.auth_refresh),
    "/api/auth/logout": ("POST", Handler.auth_logout),
    "/api/sso/session": ("GET", Handler.sso_session),
}


class Server(TlsServing, http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, port, state, tls_context=None):
        self.state = state
        self.tls_context = tls_context
        self.scheme = "https" if tls_context else "http"
        super().__init__(("0.0.0.0", port), Handler)



def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--https-ports", default=f"{C.HTTPS_PORT},{C.HTTPS_ALT_PORT}")
    ap.add_argument("--http-ports", default=str(C.HTTP_PORT))
    args = ap.parse_args()

    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    ctx.set_alpn_protocols(["http/1.1"])
    state = State(args.workdir)
    servers = [Server(int(p), state, ctx) for p in args.https_ports.split(",") if p]
    servers += [Server(int(p), state) for p in args.http_ports.split(",") if p]
    for s in servers:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print("ready", flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    finally:
        state.release.set()


if __name__ == "__main__":
    socket.setdefaulttimeout(None)
    main()
