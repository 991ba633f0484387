// A local stand-in for the web galleries' sites: the GBK fixture pages of
// tests/fixtures/galleries (named after the request: its path without the first "/", then
// "_" and each query value in order (the keys left out), each character other than a
// letter, a digit, "." and "-" made "_", then ".html"; "{{BASE}}"
// becomes the server's address), a one-pixel GIF for any other ".gif", a short tune for
// ".mid" and ".midi", and nothing else; a test may answer a target its own way with
// route(). It records every request target.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { sourceDir } from './harness.mjs';

const fixtures = path.join(sourceDir, 'tests', 'fixtures', 'galleries');
const GIF = Buffer.from('R0lGODlhAQABAIAAAP8AAP///ywAAAAAAQABAAACAkQBADs=', 'base64');

// A format-0 tune of four quarter notes.
function tune() {
  const track = [0x00, 0xC0, 0x00];
  for (let i = 0; i < 4; ++i) track.push(0x00, 0x90, 0x3C + i, 0x60, 0x60, 0x80, 0x3C + i, 0x40);
  track.push(0x00, 0xFF, 0x2F, 0x00);
  const length = [24, 16, 8, 0].map((s) => (track.length >> s) & 0xFF);
  return Buffer.from([...Buffer.from('MThd'), 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, ...Buffer.from('MTrk'), ...length, ...track]);
}

function fixtureName(target) {
  const [pathname, query] = target.split(/\?(.*)/s);
  const values = query === undefined ? [] : query.split('&').map((pair) => pair.split(/=(.*)/s)[1] ?? '');
  return [pathname.slice(1), ...values].join('_').replace(/[^A-Za-z0-9.-]/g, '_') + '.html';
}

export async function startGalleryServer() {
  const requested = [];
  const routes = new Map();
  let base = '';
  // Answers as for a request of `target`.
  const serve = (target, res) => {
    const file = path.join(fixtures, fixtureName(target));
    const pathname = target.split('?')[0];
    if (fs.existsSync(file)) {
      const page = Buffer.from(fs.readFileSync(file).toString('latin1').replaceAll('{{BASE}}', base), 'latin1');
      res.writeHead(200, { 'Content-Type': 'text/html', 'Content-Length': page.length });
      res.end(page);
    } else if (pathname.endsWith('.gif')) {
      res.writeHead(200, { 'Content-Type': 'image/gif', 'Content-Length': GIF.length });
      res.end(GIF);
    } else if (pathname.endsWith('.mid') || pathname.endsWith('.midi')) {
      const bytes = tune();
      res.writeHead(200, { 'Content-Type': 'audio/midi', 'Content-Length': bytes.length });
      res.end(bytes);
    } else {
      res.writeHead(404);
      res.end();
    }
  };
  const server = http.createServer((req, res) => {
    requested.push(req.url);
    const route = routes.get(req.url);
    if (route) route(req, res, (target) => serve(target, res));
    else serve(req.url, res);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  return {
    base,
    requested,
    // Every site of the [Gallery] settings at this server.
    settings() {
      const sites = {};
      for (let i = 1; i <= 6; ++i) sites[`Site${i}`] = base;
      return sites;
    },
    // Answers the request target `target` (path and query) with `handler(req, res, serve)`;
    // serve(other) answers as for a request of `other`.
    route(target, handler) {
      routes.set(target, handler);
    },
    // Answers the program's requests of `target` (by its user agent) with a redirect to
    // `location`; the browser's as usual, so that a picture it shows never leads it there.
    redirect(target, location) {
      routes.set(target, (req, res, serveAs) => {
        if (!(req.headers['user-agent'] ?? '').startsWith('Phonaria/')) return serveAs(target);
        res.writeHead(302, { Location: location, 'Content-Length': 0 });
        res.end();
      });
    },
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}

// A service on another loopback port, as an internal one of this machine would be: it
// answers every request with a short text and counts the connections made to it.
export async function startLoopbackService() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/plain', 'Content-Length': 6 });
    res.end('secret');
  });
  const service = { connections: 0, port: 0 };
  server.on('connection', () => { service.connections += 1; });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  service.port = server.address().port;
  service.close = () => {
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  return service;
}
