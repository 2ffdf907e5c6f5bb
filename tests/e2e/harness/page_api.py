"""Calls of the program's page API from a page, through WebKit's remote inspector."""
import itertools
import json

from .standin import wait_for

_slots = itertools.count()


def invoke(insp, cmd, args=None, timeout=15.0):
    """Runs `__SHELL__.core.invoke(cmd, args)` in the inspected page and waits for it to settle:
    ["ok", value] or ["err", text]."""
    slot = f"__e2e_call_{next(_slots)}"
    insp.evaluate(f"window.__SHELL__.core.invoke({json.dumps(cmd)}, {json.dumps(args or {})})"
                  f".then(v => window.{slot} = ['ok', v], e => window.{slot} = ['err', e]); 1")
    settled = wait_for(lambda: insp.evaluate(f"window.{slot} !== undefined")
                       and insp.evaluate(f"JSON.stringify(window.{slot})"), timeout,
                       f"{cmd} to settle")
    return json.loads(settled)


def start(insp, cmd, args=None):
    """Starts `cmd` in the inspected page without waiting for it (for a call that may never
    settle, such as closing the calling window)."""
    insp.evaluate(f"window.__SHELL__.core.invoke({json.dumps(cmd)}, {json.dumps(args or {})})"
                  ".catch(() => {}); 1")
