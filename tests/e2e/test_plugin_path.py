"""The shell's path plugin in the real program, called from the panel page in the main window
through the page API (`__SHELL__.path`): path texts as a POSIX path module answers them, and the
desktop's base directories as the session's HOME and XDG folders make them.

Also here: large JSON success replies over the channel path of a hand-made script message (the
form a page uses that posts to `window.ipc` itself), queued and fetched from 8,192 bytes on.
"""
import json
import os
import re

from harness.script_watch import REPLY_RE
from test_core_plugins import IDENTIFIER, error, ok, panel  # noqa: F401 (panel is a fixture)

# (page API call, its arguments, the answer). Where POSIX path modules differ, these are the
# shell's choices; the relative `resolve` rows are checked against the program's own directory.
TEXT_CASES = [
    ("normalize", [""], "."),
    ("normalize", ["/"], "/"),
    ("normalize", ["//a//b//"], "/a/b/"),
    ("normalize", ["a/./b/../c"], "a/c"),
    ("normalize", ["a/.."], "."),
    ("normalize", ["a/../"], "./"),
    ("normalize", ["/../x"], "/x"),
    ("normalize", ["../a/../../b"], "../../b"),
    ("join", [], "."),
    ("join", ["", ""], "."),
    ("join", ["a", "", "b/"], "a/b/"),
    ("join", ["/a", "/b", "../c"], "/a/c"),
    ("join", ["a", "..", ".."], ".."),
    ("resolve", ["/foo/bar", "./baz"], "/foo/bar/baz"),
    ("resolve", ["/foo/bar", "/tmp/file/"], "/tmp/file"),
    ("resolve", ["/", "..", "a//"], "/a"),
    ("dirname", [""], "."),
    ("dirname", ["/"], "/"),
    ("dirname", ["a"], "."),
    ("dirname", ["/a"], "/"),
    ("dirname", ["a/b/"], "a"),
    ("dirname", ["/a//b"], "/a"),
    ("dirname", ["//a"], "/"),
    ("basename", ["/a/b/"], "b"),
    ("basename", ["/"], ""),
    ("basename", [""], ""),
    ("basename", ["/d/a.txt", ".txt"], "a"),
    ("basename", [".txt", ".txt"], ".txt"),
    ("basename", ["a.txt", None], "a.txt"),
    ("extname", ["a.tar.gz"], ".gz"),
    ("extname", [".bashrc"], ""),
    ("extname", ["..bashrc"], ""),
    ("extname", ["a."], "."),
    ("extname", ["/x/.a.b"], ".b"),
    ("extname", ["a/b.c/"], ".c"),
    ("extname", [".."], ""),
    ("isAbsolute", ["/a"], True),
    ("isAbsolute", ["a/b"], False),
    ("isAbsolute", [""], False),
]


def run_calls(panel, calls):
    """[[method, args], ...] of `__SHELL__.path`, each settled in the page."""
    return panel.run(f"""
        const out = [];
        for (const [method, args] of {json.dumps(calls)}) {{
          out.push(await __cp.settle(__SHELL__.path[method](...args)));
        }}
        return out;""")


def test_path_texts_as_a_posix_path_module_answers_them(panel):
    cwd = os.readlink(f"/proc/{panel.program.pid}/cwd")
    cases = TEXT_CASES + [
        ("resolve", [], cwd),
        ("resolve", [""], cwd),
        ("resolve", ["a/", "../b", "c/"], os.path.join(cwd, "b", "c")),
    ]
    answers = run_calls(panel, [[method, args] for method, args, _ in cases])
    assert [(m, a, got) for (m, a, _), got in zip(cases, answers)] == \
        [(m, a, ok(want)) for m, a, want in cases]
    # Separators come from the page script alone; wrong argument kinds are the reader's errors.
    r = panel.run("""
        const p = __SHELL__.path, invoke = __SHELL__.core.invoke;
        return [p.sep(), p.delimiter(),
                await __cp.settle(invoke('plugin:path|join', { paths: ['a', 5] })),
                await __cp.settle(invoke('plugin:path|join', {})),
                await __cp.settle(invoke('plugin:path|dirname', { path: null }))];""")
    assert r == ["/", ":",
                 error("invalid args `paths` for command `join`: invalid type: integer `5`, "
                       "expected a string"),
                 error("invalid args `paths` for command `join`: command join missing required "
                       "key paths"),
                 error("invalid args `path` for command `dirname`: invalid type: null, "
                       "expected a string")]


USER_DIRS = {  # key in user-dirs.dirs -> (page API method, folder under HOME)
    "XDG_DESKTOP_DIR": ("desktopDir", "Schreibtisch"),
    "XDG_DOCUMENTS_DIR": ("documentDir", "Dokumente"),
    "XDG_DOWNLOAD_DIR": ("downloadDir", "Down loads"),
    "XDG_MUSIC_DIR": ("audioDir", "Musik"),
    "XDG_PICTURES_DIR": ("pictureDir", "Bilder"),
    "XDG_PUBLICSHARE_DIR": ("publicDir", "Public"),
    "XDG_TEMPLATES_DIR": ("templateDir", "Vorlagen"),
    "XDG_VIDEOS_DIR": ("videoDir", "Videos"),
}


def write_user_dirs(env, keys):
    path = os.path.join(env["XDG_CONFIG_HOME"], "user-dirs.dirs")
    with open(path, "w") as f:
        f.write("# as xdg-user-dirs-update writes it\n")
        for key in keys:
            f.write(f'{key}="$HOME/{USER_DIRS[key][1]}"\n')
    return path


def test_every_base_directory_resolves_under_the_sessions_folders(panel, vantle_bin, session):
    env = panel.program.env
    home, config = env["HOME"], env["XDG_CONFIG_HOME"]
    data, cache = env["XDG_DATA_HOME"], env["XDG_CACHE_HOME"]
    user_dirs = write_user_dirs(env, USER_DIRS)
    tmp = env.get("TMPDIR", "")
    expected = {
        "homeDir": home, "configDir": config, "dataDir": data, "localDataDir": data,
        "cacheDir": cache, "runtimeDir": env["XDG_RUNTIME_DIR"],
        "executableDir": env.get("XDG_BIN_HOME", os.path.join(home, ".local/bin")),
        "fontDir": os.path.join(data, "fonts"),
        "appConfigDir": os.path.join(config, IDENTIFIER),
        "appDataDir": os.path.join(data, IDENTIFIER),
        "appLocalDataDir": os.path.join(data, IDENTIFIER),
        "appCacheDir": os.path.join(cache, IDENTIFIER),
        "appLogDir": os.path.join(data, IDENTIFIER, "logs"),
        "tempDir": tmp.rstrip("/") if tmp.startswith("/") else "/tmp",
        "resourceDir": os.path.dirname(os.path.realpath(vantle_bin)),
        **{method: os.path.join(home, folder) for method, folder in USER_DIRS.values()},
    }
    answers = run_calls(panel, [[method, []] for method in expected])
    assert dict(zip(expected, answers)) == {m: ok(p) for m, p in expected.items()}
    # The page API names 23 directories; each of them is asked for above.
    assert len(expected) == 23 == panel.run("return Object.keys(__SHELL__.path.BaseDirectory).length;")
    for method, path in expected.items():
        if method not in ("tempDir", "resourceDir"):
            assert path.startswith(session.dir + "/"), (method, path)

    # A path below a directory stays inside it; nothing is created for it.
    r = panel.run("""
        const p = __SHELL__.path, invoke = __SHELL__.core.invoke, D = p.BaseDirectory;
        return [await __cp.settle(p.resolveResource('icons/./a//b.png')),
                await __cp.settle(p.resolveResource('')),
                await __cp.settle(p.resolveResource('../../etc/passwd')),
                await __cp.settle(p.resolveResource('a/../b')),
                await __cp.settle(p.resolveResource('/etc/passwd')),
                await __cp.settle(invoke('plugin:path|resolve_directory',
                                         { directory: D.AppLog, path: 'today/run.log' })),
                await __cp.settle(invoke('plugin:path|resolve_directory', { directory: 24 })),
                await __cp.settle(invoke('plugin:path|resolve_directory', { directory: 'Home' }))];""")
    resource, log = expected["resourceDir"], expected["appLogDir"]
    assert r == [ok(resource + "/icons/a/b.png"), ok(resource),
                 error("path `../../etc/passwd` goes up with `..`, which could leave the base "
                       "directory"),
                 error("path `a/../b` goes up with `..`, which could leave the base directory"),
                 error("path `/etc/passwd` is absolute, and a path in a base directory must be "
                       "relative"),
                 ok(log + "/today/run.log"),
                 error("unknown base directory 24"),
                 error("invalid args `directory` for command `resolve_directory`: invalid type: "
                       "string \"Home\", expected u32")]
    assert not os.path.exists(log)

    # A user directory that the desktop does not name is an error, not a made-up folder (the
    # configuration is read at each call); the desktop directory keeps its place under HOME.
    write_user_dirs(env, [])
    r = run_calls(panel, [["videoDir", []], ["desktopDir", []]])
    assert r == [error(f"video directory not available: XDG_VIDEOS_DIR is not set in {user_dirs}"),
                 ok(os.path.join(home, "Desktop"))]


# --- large JSON replies over the channel path ----------------------------------------------------

# The fetch order of a queued body, for one callback.
FETCH_RE = re.compile(r"^window\.__SHELL_INTERNALS__\.invoke\('plugin:__SHELL_CHANNEL__\|fetch', "
                      r".*\.runCallback\((?P<callback>[0-9]+), response\)\)\.catch\(console\.error\)$")

# In the page: a menu item whose `get` reply is exactly `size` bytes of JSON text (its id holds
# quotes and backslashes, so that the text needs escaping on every way it can travel), and a
# script message posted as a page that talks to window.ipc itself would post it.
CHANNEL_HELPERS = r"""
window.__big = {
  async itemOfSize(size) {
    const prefix = "q'\"\\";
    let n = size - 32;
    for (let attempt = 0; attempt < 6; attempt++) {
      const id = prefix + 'x'.repeat(n);
      const menu = await __SHELL__.menu.Menu.new({ items: [{ id: id, text: 'item' }] });
      const args = { rid: menu.rid, kind: menu.kind, id: id };
      const text = JSON.stringify(await __SHELL__.core.invoke('plugin:menu|get', args));
      if (text.length === size) return { args: args, text: text };
      n += size - text.length;
    }
    throw new Error('no item reply of ' + size + ' bytes');
  },
  post(key, cmd, payload, blocked) {
    const I = window.__SHELL_INTERNALS__;
    return new Promise((resolve) => {
      const reply = (state) => (value) => resolve({ state: state, callback: callback, value: value });
      const callback = I.transformCallback(reply('ok'), false);
      const error = I.transformCallback(reply('error'), false);
      window.ipc.postMessage(JSON.stringify({
        cmd: cmd, callback: callback, error: error, payload: payload,
        options: { customProtocolIpcBlocked: blocked }, __SHELL_INVOKE_KEY__: key }));
    });
  },
};
"""

SIZES = [("below", 8191, False), ("edge", 8192, False), ("large", 12000, False),
         ("large_blocked", 12000, True)]


def test_large_json_replies_are_queued_and_fetched_from_8192_bytes_on(panel):
    panel.watch.evaluate(CHANNEL_HELPERS)
    # The key is read from the page's injected scripts by the test (the page's own fetch and
    # JSON.stringify are taken before any page script runs, so no page can catch it) and goes
    # into the page only inside the evaluated script.
    key = panel.watch.invoke_key()
    r = panel.run(f"""
        const out = {{}};
        for (const [name, size, blocked] of {json.dumps(SIZES)}) {{
          const item = await __big.itemOfSize(size);
          const got = await __big.post({json.dumps(key)}, 'plugin:menu|get', item.args, blocked);
          out[name] = {{ state: got.state, callback: got.callback, length: item.text.length,
                         text: item.text, same: JSON.stringify(got.value) === item.text }};
        }}
        // A long text reply is no object or array: it never takes the channel path.
        const parts = ['/' + 'p'.repeat(5000), 'q'.repeat(5000)];
        const joined = await __big.post({json.dumps(key)}, 'plugin:path|join', {{ paths: parts }}, false);
        out.text = {{ state: joined.state, callback: joined.callback,
                      same: joined.value === parts.join('/'), length: JSON.stringify(joined.value).length }};
        return out;""", timeout=60)
    assert {k: (v["state"], v["length"], v["same"]) for k, v in r.items()} == {
        "below": ("ok", 8191, True), "edge": ("ok", 8192, True), "large": ("ok", 12000, True),
        "large_blocked": ("ok", 12000, True), "text": ("ok", 10004, True)}

    sources = panel.watch.sources()
    fetched = [int(m["callback"]) for m in map(FETCH_RE.match, sources) if m]
    assert fetched == [r["edge"]["callback"], r["large"]["callback"]]
    direct = {int(m["id"]): m["value"] for m in map(REPLY_RE.match, sources) if m}
    # 8,191 bytes: evaluated at once, as the JSON text itself.
    assert direct[r["below"]["callback"]] == r["below"]["text"]
    # Without the channel path, a large object or array is written as JSON.parse('...'), and a
    # text of any length as itself.
    assert direct[r["large_blocked"]["callback"]].startswith("JSON.parse('")
    assert direct[r["text"]["callback"]] == json.dumps("/" + "p" * 5000 + "/" + "q" * 5000)
    # Each queued body was fetched by the page once, and no direct reply went to its callback.
    assert r["edge"]["callback"] not in direct and r["large"]["callback"] not in direct
