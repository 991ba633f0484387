// A local stand-in for the web galleries' sites: the GBK fixture pages of
// tests/fixtures/galleries (named after the request: its path without the first "/", then
// "_" and each query value in order (the keys left out), each character other than a
// letter, a digit, "." and "-" made "_", then ".html"; "{{BASE}}"
// becomes the server's address), a one-pixel GIF for any other ".gif", a short tune for
// ".mid" and ".midi", and nothing else. It records every request target.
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
  let base = '';
  const server = http.createServer((req, res) => {
    requested.push(req.url);
    const file = path.join(fixtures, fixtureName(req.url));
    const pathname = req.url.split('?')[0];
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
    close() {
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
