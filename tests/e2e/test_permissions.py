"""The webview's permission policy: geolocation only on the start address's host, never
notifications.

Measured here: a denied geolocation request ends with PERMISSION_DENIED (code 1); an allowed one
ends with POSITION_UNAVAILABLE (code 2, "Failed to connect to geolocation service"), since the
sandbox has no GeoClue.
"""
import urllib.parse

import pytest

from harness import constants as C

GEO_PAGE = "/__test/geolocation.html?wait=8000"
ALT = f"{C.PLATFORM_HOST}:{C.HTTPS_ALT_PORT}"


def via_navigation(target):
    """Start on the platform host, then let the page itself go to target."""
    return f"{C.PLATFORM_ORIGIN}/__test/navigate.html?to=" + urllib.parse.quote(target, safe="")


# start address, host of the page that asks, allowed?
GEOLOCATION = [
    pytest.param(C.PLATFORM_ORIGIN + GEO_PAGE, C.PLATFORM_HOST, True, id="platform-host"),
    pytest.param(f"https://{ALT}{GEO_PAGE}", C.PLATFORM_HOST, True, id="start-over-other-port"),
    # Only hosts count: the page on another port of the start host is still allowed.
    pytest.param(via_navigation(f"https://{ALT}{GEO_PAGE}"), C.PLATFORM_HOST, True,
                 id="navigated-to-other-port"),
    pytest.param(via_navigation(f"https://{C.FOREIGN_HOST}{GEO_PAGE}"), C.FOREIGN_HOST, False,
                 id="navigated-to-foreign-host"),
    pytest.param(via_navigation(f"https://{C.PRODUCT_HOST}{GEO_PAGE}"), C.PRODUCT_HOST, False,
                 id="navigated-to-platform-subdomain"),
]


@pytest.mark.parametrize("start,host,allowed", GEOLOCATION)
def test_geolocation_allowed_only_on_the_start_host(vantle, standin, start, host, allowed):
    program = vantle(start)
    report = standin.wait_report("geolocation", timeout=40)
    assert report["host"] == host
    result = report["value"]
    assert result["outcome"] in ("position", "error"), result  # an answer, not silence
    denied = result["outcome"] == "error" and result["code"] == 1
    assert denied is not allowed, result
    program.assert_running()


def test_notification_permission_is_denied(vantle, standin):
    program = vantle(C.PLATFORM_ORIGIN + "/__test/notification.html")
    result = standin.wait_report("notification")["value"]
    # WebKit leaves Notification.permission at "default" after a denial; the answer is what counts.
    assert (result["outcome"], result["answer"]) == ("answer", "denied"), result
    program.assert_running()
