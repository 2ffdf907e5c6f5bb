#!/usr/bin/env python3
"""A sign-on server that dies in the middle of a start-up hand-off (python3 stdlib only).

    dying_sso.py --cert PEM --key KEY --log FILE --die-at STEP [--port 443]

Answers the session refresh (a fresh token pair) and the ticket request as the platform does,
and at STEP kills itself (SIGKILL): the kernel closes its sockets, so the client meets a real
death, and nothing listens on the port any more afterwards.
  refresh        the refresh request read, never answered
  refresh-cut    of the refresh answer, the status, the headers and half the body sent
  before-ticket  the refresh answered in full: the ticket request finds nobody listening
  ticket         the ticket request read, never answered
Every request, and every value handed out, is appended to FILE as a JSON line before the
answer (or the death), so the test knows what the client sent and what it was given.
Prints "ready" once it listens. One client at a time: the hand-off's calls come one by one.
"""
import argparse
import base64
import http.server
import json
import os
import secrets
import signal
import ssl
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from harness import constants as C  # noqa: E402
from tls_serving import TlsServing  # noqa: E402

REFRESH = "/api/auth/refresh"
TICKET = "/api/sso/ticket"
STEPS = ("refresh", "refresh-cut", "before-ticket", "ticket")
HANDSHAKE_TIMEOUT = 10.0


def die():
    os.kill(os.getpid(), signal.SIGKILL)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        self.request.settimeout(HANDSHAKE_TIMEOUT)
        self.request.do_handshake()
        self.request.settimeout(None)
        super().setup()

    def log_message(self, fmt, *args):
        sys.stderr.write("dying-sso %s\n" % (fmt % args))

    def note(self, entry):
        with open(self.server.log_path, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.note({"path": self.path, "headers": [[k, v] for k, v in self.headers.items()],
                   "body": body.decode("utf-8", "replace")})
        step = self.server.die_at
        if self.path == REFRESH:
            if step == "refresh":
                die()
            issued = {"token": "at_" + secrets.token_urlsafe(24),
                      "refreshToken": "rt_" + secrets.token_urlsafe(24)}
            self.note({"issued": issued})
            data = json.dumps(issued).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if step == "refresh-cut":
                self.wfile.write(data[:len(data) // 2])
                self.wfile.flush()
                die()
            self.wfile.write(data)
            self.wfile.flush()
            if step == "before-ticket":
                die()
        elif self.path == TICKET:
            if step == "ticket":
                die()
            ticket = base64.b64encode(secrets.token_bytes(25)).decode()
            self.note({"issued": {"ticket": ticket}})
            data = json.dumps({"ticket": ticket}).encode()
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        else:
            self.send_error(404)


class Server(TlsServing, http.server.HTTPServer):
    allow_reuse_address = True

    def __init__(self, port, tls, log_path, die_at):
        self.tls_context, self.log_path, self.die_at = tls, log_path, die_at
        super().__init__(("127.0.0.1", port), Handler)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    ap.add_argument("--log", required=True)
    ap.add_argument("--die-at", required=True, choices=STEPS)
    ap.add_argument("--port", type=int, default=C.HTTPS_PORT)
    args = ap.parse_args()
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls.load_cert_chain(args.cert, args.key)
    tls.set_alpn_protocols(["http/1.1"])
    server = Server(args.port, tls, args.log, args.die_at)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
