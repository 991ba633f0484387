// phonesim as a process of its own for the browser tests: a fresh copy of an image that
// the test prepares first, written back as the phone changes (--persist), so a test reads
// the phone's objects and files from the image folder; faults through the control socket.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { buildDir, sourceDir } from './harness.mjs';

const phonesimBinary = path.join(buildDir, 'sim', 'phonesim');

// Starts a phone on a copy of `image` (default demo-s55) in `dir`; `prepare(imageFolder)`
// edits the copy before the phone starts. Without `persist` the phone keeps its changes in
// memory and the copy stays as prepared.
export async function startPhonesim(dir, { image = 'demo-s55', prepare = () => {}, args = [], persist = true } = {}) {
  const folder = path.join(dir, 'image');
  fs.cpSync(path.join(sourceDir, 'sim', 'images', image), folder, { recursive: true });
  prepare(folder);
  const control = path.join(dir, 'control.sock');
  const child = spawn(phonesimBinary, ['--image', folder, ...(persist ? ['--persist'] : []), '--control', control, ...args],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  let out = '';
  const device = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('phonesim printed no device')), 20000);
    child.stdout.on('data', (d) => {
      out += d;
      if (out.includes('\n')) { clearTimeout(timer); resolve(out.split('\n')[0].trim().split(/\s+/).pop()); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`phonesim exited ${code}`)); });
  });
  return {
    child, device, image: folder,
    // A control line ("fault error:^SBNW", "clear"); resolves with the answer.
    control(line) {
      return new Promise((resolve, reject) => {
        const socket = net.createConnection(control, () => socket.write(line + '\n'));
        let answer = '';
        socket.on('data', (d) => { answer += d; if (answer.includes('\n')) { socket.end(); resolve(answer.trim()); } });
        socket.on('error', reject);
      });
    },
    // The bytes of a binary object ("bmp", 0) or null when the phone has none.
    object(kind, index) {
      const file = path.join(folder, 'objects', `${kind}-${index}.${kind}`);
      return fs.existsSync(file) ? fs.readFileSync(file) : null;
    },
    // The bytes of a phone file ("Bitmap/a.bmp") or null.
    file(name) {
      const file = path.join(folder, 'files', ...name.split('/'));
      return fs.existsSync(file) ? fs.readFileSync(file) : null;
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      await exited;
    },
  };
}
