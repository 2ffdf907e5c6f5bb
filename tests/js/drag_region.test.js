// The window plugin's drag regions: which mouse presses start a drag or toggle
// maximize, and which are left to the page.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const { makePage } = require('./page_fixture');

const DRAG = 'data-shell-drag-region';

// Each case builds a chain of elements from the outermost inward; the last is
// the pressed element. `foreign` stands for a non-HTML element (an SVG node).
const CASES = [
  // [name, chain, press, expected command or null]
  ['nothing marked', [['div'], ['span']], {}, null],
  ['"" on the target', [['div', { [DRAG]: '' }]], {}, 'start_dragging'],
  ['"true" on the target', [['div', { [DRAG]: 'true' }]], {}, 'start_dragging'],
  ['"" on an ancestor', [['div', { [DRAG]: '' }], ['span']], {}, null],
  ['"true" on an ancestor', [['div', { [DRAG]: 'true' }], ['span']], {}, null],
  ['"deep" on an ancestor', [['div', { [DRAG]: 'deep' }], ['div'], ['span']], {}, 'start_dragging'],
  ['"false" inside "deep"', [['div', { [DRAG]: 'deep' }], ['div', { [DRAG]: 'false' }], ['span']], {}, null],
  ['other value passed over', [['div', { [DRAG]: 'deep' }], ['div', { [DRAG]: 'yes' }], ['span']], {}, 'start_dragging'],
  ['"" ancestor inside "deep" decides', [['div', { [DRAG]: 'deep' }], ['div', { [DRAG]: '' }], ['span']], {}, null],
  ['button inside "deep"', [['div', { [DRAG]: 'deep' }], ['button'], ['span']], {}, null],
  ['button marked "true" as target', [['div'], ['button', { [DRAG]: 'true' }]], {}, 'start_dragging'],
  ['button marked "deep", span pressed', [['button', { [DRAG]: 'deep' }], ['span']], {}, 'start_dragging'],
  ...['a', 'input', 'select', 'textarea', 'label', 'summary'].map((tag) => [
    `${tag} inside "deep"`, [['div', { [DRAG]: 'deep' }], [tag]], {}, null,
  ]),
  ['contenteditable', [['div', { [DRAG]: 'deep' }], ['div', { contenteditable: '' }]], {}, null],
  ['contenteditable="true"', [['div', { [DRAG]: 'deep' }], ['div', { contenteditable: 'true' }]], {}, null],
  ['contenteditable="false"', [['div', { [DRAG]: 'deep' }], ['div', { contenteditable: 'false' }]], {}, 'start_dragging'],
  ['tabindex="0"', [['div', { [DRAG]: 'deep' }], ['div', { tabindex: '0' }]], {}, null],
  ['tabindex="-1"', [['div', { [DRAG]: 'deep' }], ['div', { tabindex: '-1' }]], {}, 'start_dragging'],
  ...['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'].map((role) => [
    `role ${role}`, [['div', { [DRAG]: 'deep' }], ['div', { role }]], {}, null,
  ]),
  ['role presentation', [['div', { [DRAG]: 'deep' }], ['div', { role: 'presentation' }]], {}, 'start_dragging'],
  ['non-HTML element skipped', [['div', { [DRAG]: 'deep' }], ['foreign', { [DRAG]: 'false', role: 'button' }]], {}, 'start_dragging'],
  ['double press', [['div', { [DRAG]: 'deep' }], ['span']], { detail: 2 }, 'internal_toggle_maximize'],
  ['triple press', [['div', { [DRAG]: 'deep' }], ['span']], { detail: 3 }, null],
  ['secondary button', [['div', { [DRAG]: 'deep' }], ['span']], { button: 2 }, null],
  ['middle button double', [['div', { [DRAG]: 'deep' }], ['span']], { button: 1, detail: 2 }, null],
];

test('drag-region decision table', () => {
  for (const [name, chain, press, expected] of CASES) {
    const page = makePage();
    const event = page.run(`(chain, press) => {
      let parent = null;
      for (const [tag, attributes] of chain) {
        parent = tag === 'foreign'
          ? { tagName: 'svg', parent, getAttribute: (n) => attributes[n] ?? null, hasAttribute: (n) => n in attributes }
          : new HTMLElement(tag, attributes, parent);
      }
      return __press(parent, press);
    }`)(chain, press);
    const commands = page.requests.map((r) => decodeURIComponent(r.url.slice('ipc://localhost/'.length)));
    if (expected === null) {
      assert.deepEqual(commands, [], name);
      assert.equal(event.defaultPrevented, false, name);
      assert.equal(event.propagationStopped, false, name);
    } else {
      assert.deepEqual(commands, ['plugin:window|' + expected], name);
      assert.equal(page.requests[0].body, '{}', name);
      assert.equal(event.defaultPrevented, true, name);
      assert.equal(event.propagationStopped, true, name);
    }
  }
});
