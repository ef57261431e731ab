// The page script interface, window.__QUARNEL__. This text runs at document
// creation inside a function that receives `windowLabel` (set by the host) and
// `QWebChannel` (Qt's channel client). The host never trusts anything the page
// says about itself: the channel it talks over is bound to one window.
const LOCAL_FILE_BASE = 'quarnel-file://localhost/';
const ANSWER_BASE = 'quarnel://app/__answers/';
const OUTSIDE_LINK_PROTOCOLS = ['http:', 'https:', 'mailto:', 'tel:'];
// Argument texts above this size cross the channel in pieces.
const CHUNK = 4 * 1024 * 1024;

let nextUpload = 1;
let host = null;
let waiting = [];
const listeners = new Map();

function whenConnected(send) {
  if (host) send(host);
  else waiting.push(send);
}

function errorText(error) {
  return String((error && error.message) || error);
}

function resolveParsed(text, resolve, reject) {
  try {
    resolve(JSON.parse(text));
  } catch (error) {
    reject(errorText(error));
  }
}

// A large answer waits in the host under its ticket and comes in one response
// (XHR: fetch() cannot read our scheme).
function fetchAnswer(ticket, resolve, reject) {
  const request = new XMLHttpRequest();
  request.open('GET', ANSWER_BASE + encodeURIComponent(ticket));
  request.onload = () => {
    if (request.status === 200) resolveParsed(request.responseText, resolve, reject);
    else reject(`the answer could not be fetched (${request.status})`);
  };
  request.onerror = () => reject('the answer could not be fetched');
  request.send();
}

// [ok, text]: text is the JSON answer, or the error text to reject with;
// [true, '', ticket] for an answer too large for a channel message.
function settle([ok, text, ticket], resolve, reject) {
  if (!ok) reject(text);
  else if (typeof ticket === 'string') fetchAnswer(ticket, resolve, reject);
  else resolveParsed(text, resolve, reject);
}

function call(method, args) {
  return new Promise((resolve, reject) => {
    whenConnected((bridge) => bridge[method](...args, (answer) => settle(answer, resolve, reject)));
  });
}

function encodeArgs(value) {
  return JSON.stringify(value === undefined ? {} : value) ?? 'null';
}

function invoke(command, args) {
  const bytes = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
  let text;
  try {
    text = bytes ? '{}' : encodeArgs(args);
  } catch (error) {
    return Promise.reject(errorText(error));
  }
  if (text.length <= CHUNK) return call('invoke', [String(command), text, bytes]);
  const uploadId = nextUpload++;
  whenConnected((bridge) => {
    for (let at = 0; at < text.length; at += CHUNK) bridge.appendArgs(uploadId, text.slice(at, at + CHUNK));
  });
  return call('invokeUploaded', [String(command), uploadId]);
}

function operation(name, args) {
  let text;
  try {
    text = encodeArgs(args);
  } catch (error) {
    return Promise.reject(errorText(error));
  }
  return call('operation', [name, text]);
}

function deliver(event, payloadText, source) {
  let payload = null;
  try {
    payload = JSON.parse(payloadText);
  } catch (error) {
    console.error('event payload is not JSON', event, error);
    return;
  }
  for (const [id, listener] of [...listeners]) {
    if (listener.event !== event) continue;
    try {
      listener.handler({ event, payload, windowLabel: source || null, id });
    } catch (error) {
      console.error(error);
    }
  }
}

async function listen(event, handler) {
  if (typeof handler !== 'function') throw 'listen needs a handler function';
  const id = await operation('event.listen', { event });
  listeners.set(id, { event, handler });
  return function unlisten() {
    if (!listeners.delete(id)) return Promise.resolve(null);
    return operation('event.unlisten', { event, id });
  };
}

function payloadOf(payload) {
  return payload === undefined ? null : payload;
}

// Outside links opened with a new-window target or Ctrl/Shift go to the system.
function interceptOutsideLink(event) {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const anchor = event.target && event.target.closest ? event.target.closest('a[href]') : null;
  if (!anchor) return;
  const newWindow = String(anchor.target || '').toLowerCase() === '_blank';
  if (!newWindow && !event.ctrlKey && !event.shiftKey) return;
  let url;
  try {
    url = new URL(anchor.href, location.href);
  } catch (_) {
    return;
  }
  if (!OUTSIDE_LINK_PROTOCOLS.includes(url.protocol)) return;
  event.preventDefault();
  whenConnected((bridge) => bridge.openLink(url.href));
}

window.addEventListener('click', interceptOutsideLink);

// window.print() returns at once and the host prints after its dialog: until the
// host says that print is over, the engine's own "afterprint" is held back.
let printHeld = false;
window.addEventListener('beforeprint', (event) => {
  if (event.isTrusted) printHeld = true;
}, true);
window.addEventListener('afterprint', (event) => {
  if (event.isTrusted && printHeld) event.stopImmediatePropagation();
}, true);

function printDone() {
  if (!printHeld) return;
  printHeld = false;
  window.dispatchEvent(new Event('afterprint'));
}

Object.defineProperty(window, '__QUARNEL__', {
  value: Object.freeze({
    core: Object.freeze({
      invoke,
      convertFileSrc: (path) => LOCAL_FILE_BASE + encodeURIComponent(String(path)),
    }),
    event: Object.freeze({
      listen,
      emit: (event, payload) => operation('event.emit', { event, payload: payloadOf(payload) }),
      emitTo: (target, event, payload) =>
        operation('event.emit_to', { target, event, payload: payloadOf(payload) }),
    }),
    app: Object.freeze({
      getVersion: () => operation('app.get_version'),
      getName: () => operation('app.get_name'),
    }),
    window: Object.freeze({
      label: windowLabel,
      isFullscreen: () => operation('window.is_fullscreen'),
      setFullscreen: (fullscreen) => operation('window.set_fullscreen', { fullscreen }),
      close: () => operation('window.close'),
    }),
    printDone,
  }),
  enumerable: true,
});

new QWebChannel(qt.webChannelTransport, (channel) => {
  const bridge = channel.objects.quarnel;
  bridge.eventRaised.connect(deliver);
  host = bridge;
  const queued = waiting;
  waiting = [];
  for (const send of queued) send(bridge);
});
