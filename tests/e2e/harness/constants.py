"""Host names, ports and environment names shared by the sandbox, the stand-in and the tests.

The platform host matches the build's LUMVO_PLATFORM_HOST default; a build configured with another
host passes it in LUMVO_E2E_PLATFORM_HOST so the sandbox resolves that one instead.
"""
import os

PLATFORM_HOST = os.environ.get("LUMVO_E2E_PLATFORM_HOST", "www.lumvo.io")
PLATFORM_DOMAIN = PLATFORM_HOST.split(".", 1)[1] if PLATFORM_HOST.count(".") >= 2 else PLATFORM_HOST
PRODUCT_HOST = "vantle." + PLATFORM_DOMAIN
DEEP_HOST = "a.b." + PLATFORM_DOMAIN
APEX_HOST = PLATFORM_DOMAIN
FOREIGN_HOST = "foreign.example"

# Every name the sandbox maps to loopback and the server certificate lists (explicitly: a
# wildcard would not cover the deeper subdomain).
TEST_HOSTS = tuple(dict.fromkeys((PLATFORM_HOST, PRODUCT_HOST, DEEP_HOST, APEX_HOST, FOREIGN_HOST)))

LOOPBACK = "127.0.0.1"
HTTPS_PORT = 443
HTTPS_ALT_PORT = 8443  # same certificate, for "over another port" cases
HTTP_PORT = 80

PLATFORM_ORIGIN = f"https://{PLATFORM_HOST}"
PANEL_PATH = "/app/vantle"
PANEL_QUERY = "standalone=1&sv=1.0.0.13"
DEFAULT_PANEL_URL = f"{PLATFORM_ORIGIN}{PANEL_PATH}?{PANEL_QUERY}"

# The window titles: the Persian one is the build's LUMVO_TITLE_FA.
TITLE = "Vantle"
TITLE_FA = os.environ.get("LUMVO_E2E_TITLE_FA", "\u0648\u0646\u062a\u0644")

# The stand-in's own endpoints (never part of the platform).
CONTROL_PREFIX = "/__control"
REPORT_PATH = "/__report"
TEST_PAGE_PREFIX = "/__test/"
CONTROL_URL = f"https://{LOOPBACK}{CONTROL_PREFIX}"

# Environment the sandbox exports to the command it runs.
ENV_INSIDE = "LUMVO_E2E_SANDBOX"          # "1" inside the namespaces
ENV_WORKDIR = "LUMVO_E2E_WORKDIR"         # the run's scratch directory
ENV_CA = "LUMVO_E2E_CA"                   # PEM of the throw-away CA
ENV_CONTROL = "LUMVO_E2E_CONTROL"         # base URL of the control API
ENV_REPORTS = "LUMVO_E2E_REPORTS"         # JSON-lines file of page reports
ENV_REQUESTS = "LUMVO_E2E_REQUESTS"       # JSON-lines file of every request the stand-in saw
ENV_STANDIN_LOG = "LUMVO_E2E_STANDIN_LOG"  # the stand-in's own stderr
ENV_SESSION = "LUMVO_E2E_SESSION"         # token marking every process of one session
