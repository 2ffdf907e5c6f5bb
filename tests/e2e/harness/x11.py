"""X11 observations through x11-utils (xprop, xwininfo) and a screenshot through ImageMagick."""
import re
import subprocess

UTF8 = {"LC_ALL": "C.UTF-8"}  # xprop prints UTF-8 names as they are only in a UTF-8 locale


def _run(env, *cmd):
    out = subprocess.run(cmd, env={**env, **UTF8}, capture_output=True, text=True, timeout=20)
    return out.stdout if out.returncode == 0 else ""


def top_level_windows(env):
    """Client windows: the WM's _NET_CLIENT_LIST, or every window of the tree without a WM."""
    listed = _run(env, "xprop", "-root", "_NET_CLIENT_LIST")
    ids = re.findall(r"0x[0-9a-f]+", listed.split("=", 1)[1]) if "=" in listed else []
    if ids:
        return ids
    tree = _run(env, "xwininfo", "-root", "-tree")
    return re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M)


def properties(env, window, *names):
    """{name: text} of xprop's output for window (only names, when given); multi-line values
    joined by new lines."""
    props, name = {}, None
    for line in _run(env, "xprop", "-id", window, *names).splitlines():
        m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)(\([^)]*\))?(:| =)\s?(.*)$", line)
        if m and not line.startswith("\t"):
            name = m.group(1)
            props[name] = m.group(4)
        elif name and line.startswith("\t"):
            props[name] = (props[name] + "\n" + line.strip()).strip()
    return props


def is_viewable(env, window):
    return "Map State: IsViewable" in _run(env, "xwininfo", "-id", window)


def windows_of(env, pid):
    """Mapped client windows whose _NET_WM_PID is pid (GTK's hidden client leader left out)."""
    found = []
    for w in top_level_windows(env):
        value = _run(env, "xprop", "-id", w, "_NET_WM_PID")
        if re.search(rf"= {pid}$", value.strip()) and is_viewable(env, w):
            found.append(w)
    return found


def quoted(value):
    """The text of a quoted xprop value ("..."), or None."""
    m = re.fullmatch(r'"(.*)"', value or "")
    return m.group(1).replace('\\"', '"').replace("\\\\", "\\") if m else None


def min_size(props):
    m = re.search(r"program specified minimum size: (\d+) by (\d+)", props.get("WM_NORMAL_HINTS", ""))
    return (int(m.group(1)), int(m.group(2))) if m else None


def net_wm_state(props):
    return set(re.findall(r"_NET_WM_STATE_[A-Z_]+", props.get("_NET_WM_STATE", "")))


def _xwininfo_pair(env, window, first, second):
    info = _run(env, "xwininfo", "-id", window)
    a = re.search(rf"{first}:\s+(-?\d+)", info)
    b = re.search(rf"{second}:\s+(-?\d+)", info)
    return (int(a.group(1)), int(b.group(1))) if a and b else None


def geometry(env, window):
    """(width, height) of window's inside, as xwininfo reports it."""
    return _xwininfo_pair(env, window, "Width", "Height")


def position(env, window):
    """(x, y) of window's inside on the screen, as xwininfo reports it."""
    return _xwininfo_pair(env, window, "Absolute upper-left X", "Absolute upper-left Y")


def screen_size(env):
    m = re.search(r"dimensions:\s+(\d+)x(\d+) pixels", _run(env, "xdpyinfo"))
    return (int(m.group(1)), int(m.group(2))) if m else None


def screenshot(env, path):
    """The whole screen as PNG (import from ImageMagick)."""
    subprocess.run(["import", "-window", "root", path], env=env, check=True,
                   capture_output=True, timeout=30)
    return path


def _cardinals(text):
    return [int(n) for n in re.findall(r"-?\d+", text.split("=", 1)[1])] if "=" in text else []


def frame_extents(env, window):
    """(left, right, top, bottom) of the frame the window manager drew around window, or None."""
    values = _cardinals(_run(env, "xprop", "-id", window, "_NET_FRAME_EXTENTS"))
    return tuple(values[:4]) if len(values) >= 4 else None


def workarea(env):
    """(x, y, width, height) of the first desktop's work area, from the window manager."""
    values = _cardinals(_run(env, "xprop", "-root", "_NET_WORKAREA"))
    return tuple(values[:4]) if len(values) >= 4 else None


def active_window(env):
    """The window the window manager calls active (an id like those of top_level_windows)."""
    m = re.search(r"0x[0-9a-f]+", _run(env, "xprop", "-root", "_NET_ACTIVE_WINDOW").split("#")[-1])
    return m.group(0) if m else None


def monitors(env):
    """[(name, x, y, width, height)] of the X server's monitors, as `xrandr --listmonitors`
    reports them (physical pixels)."""
    found = []
    for line in _run(env, "xrandr", "--listmonitors").splitlines():
        m = re.match(r"^\s*\d+: [+*]*(\S+) (\d+)/\d+x(\d+)/\d+([+-]\d+)([+-]\d+)", line)
        if m:
            found.append((m.group(1), int(m.group(4)), int(m.group(5)), int(m.group(2)),
                          int(m.group(3))))
    return found


def pointer(env):
    """(x, y) of the pointer on the screen, from xdotool."""
    m = re.search(r"x:(-?\d+) y:(-?\d+)", _run(env, "xdotool", "getmouselocation"))
    return (int(m.group(1)), int(m.group(2))) if m else None


def move_pointer(env, x, y):
    subprocess.run(["xdotool", "mousemove", "--sync", str(x), str(y)], env=env, check=True,
                   capture_output=True, timeout=20)


def click(env, x, y, times=1):
    """Moves the pointer to (x, y) and presses the first button `times` times in quick
    succession (two make a double click)."""
    move_pointer(env, x, y)
    subprocess.run(["xdotool", "click", "--repeat", str(times), "--delay", "80", "1"], env=env,
                   check=True, capture_output=True, timeout=20)
