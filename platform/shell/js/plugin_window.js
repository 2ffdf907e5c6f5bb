/*
 * Window plugin's page script: drag regions. A primary-button press inside an
 * element marked with `data-shell-drag-region` starts a window drag (single
 * press) or toggles maximize (double press), unless a clickable element sits
 * between the press and the marked element.
 *
 * Attribute values: "deep" drags from anywhere inside the element; "" and
 * "true" only from the element itself; "false" stops any drag from inside it;
 * any other value is passed over.
 */
const DRAG_ATTRIBUTE = 'data-shell-drag-region';
const CLICKABLE_TAGS = ['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'];
const CLICKABLE_ROLES = ['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'];

function isClickable(element) {
  if (CLICKABLE_TAGS.includes(element.tagName.toUpperCase())) return true;
  if (element.hasAttribute('contenteditable') && element.getAttribute('contenteditable') !== 'false') {
    return true;
  }
  if (element.hasAttribute('tabindex') && element.getAttribute('tabindex') !== '-1') return true;
  return CLICKABLE_ROLES.includes(element.getAttribute('role'));
}

// Walks from the pressed element outward; the first element that decides wins.
function startsDrag(event) {
  for (const element of event.composedPath()) {
    if (!(element instanceof HTMLElement)) continue;
    const region = element.getAttribute(DRAG_ATTRIBUTE);
    if (region === null) {
      if (isClickable(element)) return false;
      continue;
    }
    if (region === 'false') return false;
    if (region === 'deep') return true;
    if (region === '' || region === 'true') return element === event.target;
  }
  return false;
}

document.addEventListener('mousedown', function (event) {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
  if (!startsDrag(event)) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
  window.__SHELL_INTERNALS__.invoke(command);
});
