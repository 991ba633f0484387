// The HTTP side under abuse, shared by the abuse tests and the benchmark of the server under
// load: raw exchanges, slow and flooding clients, timed clicks and the process's memory.
import fs from 'node:fs';
import net from 'node:net';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A raw exchange over one connection: sends `text`, resolves with the answer once it is
// complete (its head and as much body as it announced), the server closed, or `timeout` ms
// passed, and how long the first answer byte took.
export function raw(port, text, timeout = 8000) {
  return new Promise((resolve) => {
    const started = Date.now();
    const socket = net.connect(port, '127.0.0.1', () => socket.write(text));
    let answer = '';
    let first = null;
    const end = () => { socket.destroy(); resolve({ answer, first, closed: Date.now() - started }); };
    const complete = () => {
      const head = answer.indexOf('\r\n\r\n');
      if (head < 0) return false;
      const length = /^content-length: *(\d+)/im.exec(answer.slice(0, head));
      return length && answer.length - head - 4 >= Number(length[1]);
    };
    socket.setEncoding('latin1');
    socket.on('data', (d) => {
      if (first === null) first = Date.now() - started;
      answer += d;
      if (complete()) end();
    });
    socket.on('close', end);
    socket.on('error', end);
    setTimeout(end, timeout);
  });
}

export const statusOf = (answer) => Number(/^HTTP\/1\.[01] (\d{3})/.exec(answer)?.[1] ?? 0);

// The resident memory of a process, in kB.
export function residentKb(pid) {
  const status = fs.existsSync(`/proc/${pid}/status`) ? fs.readFileSync(`/proc/${pid}/status`, 'utf8') : '';
  const m = /VmRSS:\s+(\d+)/.exec(status);
  if (!m) throw new Error(`process ${pid} has gone`);
  return Number(m[1]);
}

// Sends `head` and then a chunked body of up to `total` bytes, as fast as the server takes it,
// until the server answers or closes; how many body bytes went out by then.
export async function chunked(port, head, total) {
  const socket = net.connect(port, '127.0.0.1');
  await new Promise((r) => socket.on('connect', r));
  let answer = '';
  let closed = false;
  socket.setEncoding('latin1');
  socket.on('data', (d) => { answer += d; });
  socket.on('error', () => { closed = true; });
  socket.on('close', () => { closed = true; });
  socket.write(head);
  const chunk = Buffer.alloc(1 << 20, 0x20);
  const framed = Buffer.concat([Buffer.from(`${chunk.length.toString(16)}\r\n`), chunk, Buffer.from('\r\n')]);
  let sent = 0;
  while (sent < total && !answer && !closed) {
    sent += chunk.length;
    if (!socket.write(framed)) await new Promise((r) => { socket.once('drain', r); socket.once('close', r); });
  }
  for (let i = 0; i < 100 && !answer && !closed; ++i) await sleep(50);
  socket.destroy();
  return { answer, sent };
}

export function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Times clicks, at least `count` and for at least `least` ms: a link in the view (/nav)
// and a toolbar button (/command) in turn, each until the event stream shows it processed
// (and, for the link, the document it announced has been fetched).
export async function clickTimes(shell, count, least = 0) {
  const times = [];
  const started = Date.now();
  for (let i = 0; i < count || Date.now() - started < least; ++i) {
    const clicked = process.hrtime.bigint();
    if (i % 2) await shell.showPage(i % 4 === 1 ? 'info' : 'help', (s) => s.pageKey === (i % 4 === 1 ? 'info' : 'help'), 30000);
    else await shell.dispatch(i % 4 ? 'about:blank/help/version' : 'about:blank/help/', { timeout: 30000 });
    times.push(Number(process.hrtime.bigint() - clicked) / 1e6);
  }
  times.sort((a, b) => a - b);
  return { count: times.length, median: percentile(times, 0.5), p95: percentile(times, 0.95), max: times[times.length - 1] };
}

export const figures = (t) => `${t.count} clicks: median ${t.median.toFixed(1)} ms, p95 ${t.p95.toFixed(1)} ms, max ${t.max.toFixed(1)} ms`;

// A client that never finishes its request: a head or a body trickled one byte at a time,
// every `every` ms.
export function trickle(port, head, body = '', every = 250) {
  const socket = net.connect(port, '127.0.0.1');
  socket.on('error', () => {});
  const text = head + body;
  let at = 0;
  const timer = setInterval(() => {
    if (socket.destroyed) { clearInterval(timer); return; }
    // Past the end of what it has to say it pads with a header line or body bytes.
    socket.write(at < text.length ? text[at++] : (body ? ' ' : 'x'));
  }, every);
  return { close: () => { clearInterval(timer); socket.destroy(); } };
}

// Connections that send header lines as fast as the server takes them, each opened again
// when the server cuts it off; how many bytes and cut-offs so far.
export function headerFlood(port, host, connections) {
  const state = { bytes: 0, cut: 0, answers: {}, stopped: false };
  const line = Buffer.from(`X-Flood: ${'a'.repeat(100)}\r\n`.repeat(64));
  const open = () => {
    if (state.stopped) return;
    const socket = net.connect(port, '127.0.0.1');
    socket.setEncoding('latin1');
    let answer = '';
    const pump = () => {
      while (!state.stopped && !socket.destroyed) {
        state.bytes += line.length;
        if (!socket.write(line)) return;
      }
    };
    socket.on('connect', () => { socket.write(`GET /doc HTTP/1.1\r\nHost: ${host}\r\n`); pump(); });
    socket.on('drain', pump);
    socket.on('data', (d) => { answer += d; });
    socket.on('error', () => {});
    socket.on('close', () => {
      state.cut += 1;
      const status = statusOf(answer) || 'closed';
      state.answers[status] = (state.answers[status] || 0) + 1;
      setImmediate(open);
    });
    state.sockets.add(socket);
    socket.on('close', () => state.sockets.delete(socket));
  };
  state.sockets = new Set();
  for (let i = 0; i < connections; ++i) open();
  state.stop = () => { state.stopped = true; for (const s of state.sockets) s.destroy(); };
  return state;
}
