"""What the stand-in's servers share: TLS around each accepted connection, and quiet about
clients that drop theirs."""
import ssl
import sys


class TlsServing:
    """Mixed in before an http.server class. With `tls_context` set, each accepted connection is
    wrapped in TLS (the handshake happens on the first read, in the request's own thread); a
    connection that a client drops or that fails its handshake is not logged as an error."""

    tls_context = None

    def get_request(self):
        conn, addr = super().get_request()
        if self.tls_context:
            conn = self.tls_context.wrap_socket(conn, server_side=True, do_handshake_on_connect=False)
        return conn, addr

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, TimeoutError, ssl.SSLError)):
            super().handle_error(request, client_address)
