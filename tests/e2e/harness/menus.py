"""Native menus as the X server shows them: the popup-menu windows that GTK maps (override-redirect
children of the root, typed _NET_WM_WINDOW_TYPE_POPUP_MENU), and pointer and key input through
xdotool."""
import re
import subprocess

from . import x11


def _run(env, *cmd):
    out = subprocess.run(cmd, env={**env, **x11.UTF8}, capture_output=True, text=True, timeout=20)
    return out.stdout if out.returncode == 0 else ""


def popup_menus(env):
    """[(window, (x, y, width, height))] of every mapped popup menu, on the screen."""
    found = []
    tree = _run(env, "xwininfo", "-root", "-children")
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", tree, re.M):
        kind = _run(env, "xprop", "-id", window, "_NET_WM_WINDOW_TYPE")
        if "_NET_WM_WINDOW_TYPE_POPUP_MENU" in kind and x11.is_viewable(env, window):
            (x, y), (w, h) = x11.position(env, window), x11.geometry(env, window)
            found.append((window, (x, y, w, h)))
    return found


def click(env, x, y):
    """Moves the pointer to (x, y) on the screen and clicks its first button there."""
    subprocess.run(["xdotool", "mousemove", "--sync", str(int(x)), str(int(y))], env=env,
                   check=True, timeout=20)
    subprocess.run(["xdotool", "click", "1"], env=env, check=True, timeout=20)


def key(env, *keys):
    """Presses the keys (xdotool names, "ctrl+shift+k") one after another."""
    subprocess.run(["xdotool", "key", "--delay", "50", *keys], env=env, check=True, timeout=20)


def item_centre(menu_box, index, count):
    """The screen point in the middle of item `index` of a popup menu of `count` plain items:
    GTK stacks them at equal heights between the menu's thin borders."""
    x, y, w, h = menu_box
    return x + w // 2, y + (h * (2 * index + 1)) // (2 * count)
