// The turn-taking side of a page benchmark (page_bench.py serves it next to the page). The runner
// keeps two contenders' pages open at once and lets one of them run one measurement at a time, so
// that both sides of each figure are measured back to back under the same load.
//
//   benchServe(NAME, MODE, setup)
//
// setup() (async) prepares the page and returns {steps: {key: async () => figure}}. The page then
// reports NAME-ready {mode, steps: [keys]} and asks GET /__bench/turn/MODE, over and over, for
// its turn: {id, step} (a step to run once, its figure reported as NAME-step {mode, id, step,
// value}), or an id it has already run (ask again; the stand-in holds each answer a moment, so
// an idle page asks about fifty times a second and a measuring page not at all). A failure is
// reported as NAME-error.
(function () {
  "use strict";

  function report(name, value) {
    return fetch("/__report", {
      method: "POST", headers: { "Content-Type": "text/plain" },
      body: JSON.stringify({ name: name, value: value, href: String(location.href) }),
    });
  }

  async function nextTurn(mode, last) {
    for (let ask = 0; ; ask++) {
      const r = await fetch("/__bench/turn/" + mode + "?ask=" + ask, { cache: "no-store" });
      if (r.ok) {
        const turn = await r.json();
        if (turn && turn.id > last) return turn;
      } else {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
    }
  }

  async function serve(name, mode, setup) {
    const { steps } = await setup();
    await report(name + "-ready", { mode: mode, steps: Object.keys(steps) });
    for (let last = 0; ;) {
      const turn = await nextTurn(mode, last);
      last = turn.id;
      if (turn.step === "stop") return;
      const run = steps[turn.step];
      if (!run) throw new Error("no step " + turn.step);
      const value = await run();
      await report(name + "-step", { mode: mode, id: turn.id, step: turn.step, value: value });
    }
  }

  window.benchReport = report;
  window.benchServe = function (name, mode, setup) {
    serve(name, mode, setup).catch(
      (error) => report(name + "-error", { mode: mode, error: String(error && error.stack || error) }));
  };
})();
