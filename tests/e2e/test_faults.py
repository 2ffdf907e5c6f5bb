"""Faults of the machine under the real program: a full disk under the update download."""
import base64
import os
import subprocess

import pytest

from harness import constants as C
from harness.page_api import invoke

PAGE = f"{C.PLATFORM_ORIGIN}/__test/probe.html"
TMPFS_BYTES = 16 * 1024
CHUNK_BYTES = 5000  # not a divisor of the size: the failing write is a partial one


@pytest.fixture
def full_tmpdir(session):
    """A TMPDIR on a tmpfs of 16 KiB of its own."""
    path = session.path("small-tmp")
    os.makedirs(path)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={TMPFS_BYTES},mode=0755", "tmpfs", path],
                   check=True, capture_output=True, timeout=20)
    try:
        yield path
    finally:
        subprocess.run(["umount", "-l", path], capture_output=True, timeout=20)


def test_update_chunks_on_a_full_disk_fail_with_the_system_text_and_keep_received(
        vantle, standin, full_tmpdir):
    program = vantle(PAGE, inspector_server=True, env={"TMPDIR": full_tmpdir})
    page = program.wait_page(lambda u: "probe.html" in u)
    data = base64.b64encode(os.urandom(CHUNK_BYTES)).decode()
    with program.inspect(page) as insp:
        path = os.path.join(full_tmpdir, "lumvo-update", "lumvo.deb")
        assert invoke(insp, "lumvo_update_begin", {"filename": "lumvo.deb", "total": 1 << 20}) \
            == ["ok", path]
        received, answers = 0, []
        for _ in range(2 * TMPFS_BYTES // CHUNK_BYTES):
            answer = invoke(insp, "lumvo_update_chunk", {"data": data})
            answers.append(answer)
            if answer[0] == "err":
                break
            assert answer == ["ok", received + CHUNK_BYTES], answers
            received += CHUNK_BYTES
        assert answers[-1] == ["err", os.strerror(28)], answers  # ENOSPC: "No space left on device"
        assert 0 < received < TMPFS_BYTES
        # The failed chunk counted nothing: a chunk of no data answers the count as it was,
        # also after a second failure.
        assert invoke(insp, "lumvo_update_chunk", {"data": data}) == ["err", os.strerror(28)]
        assert invoke(insp, "lumvo_update_chunk", {"data": ""}) == ["ok", received]
        # Part of the failed chunk reached the file, but the count stayed: that is no complete
        # download (and nothing is started).
        assert os.path.getsize(path) > received
        assert invoke(insp, "lumvo_update_install") == ["err", "incomplete download"]
    program.assert_running()
