// The page in Debian's Chromium (headless, WebGL 2 on SwiftShader), driven by playwright-core:
//   node tests/web/page_test.cjs SITE_DIR OUT_DIR
// The page loads and shows the splash, then the menu; PLAY by a pointer click, SELECT, then
// gameplay; keys drive the car for a few seconds; the screenshot of the drive is not blank;
// pause, MENU and QUIT end the run and leave its recording (OUT_DIR/page-run.dmr, which
// scripts/web-test verifies natively); a reload keeps the coins; a native recording watched
// from the replays panel plays the same in the page; a second tab is refused;
// QUIT shows the start card; on a touch screen taps alone reach a drive. Pictures and
// the console land in OUT_DIR.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const [siteArg, outArg] = process.argv.slice(2);
const site = path.resolve(siteArg || 'build-web/site');
const out = path.resolve(outArg || 'build-web/page-test');
fs.mkdirSync(out, { recursive: true });

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream' };
function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let failures = 0;
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures++;
}

// The game's log lines, as the page prints them to the console.
const consoleFile = path.join(out, 'console.log');
fs.writeFileSync(consoleFile, '');
function watchLog(page, lines) {
  page.on('console', (m) => {
    lines.push(m.text());
    fs.appendFileSync(consoleFile, m.text() + '\n');
  });
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
}

async function waitFor(pred, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await pred()) return true;
    await new Promise((r) => setTimeout(r, 100));
  }
  return false;
}

// How much the page's picture holds: the size of its PNG (a WebGL canvas cannot be read back
// outside its frame). A blank or single-coloured 1280x720 page packs into a few kilobytes;
// the splash, the menu and a drive into hundreds.
async function variety(page, name) {
  const png = await page.screenshot(name ? { path: path.join(out, name) } : {});
  return png.length;
}
const kNotBlank = 40000;

// A point of the 1280x720 reference space, on the page.
async function click(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.move(box.x + (x * box.width) / 1280, box.y + (y * box.height) / 720);
  await page.mouse.down();
  await new Promise((r) => setTimeout(r, 120));
  await page.mouse.up();
}

(async () => {
  const server = await serve();
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', '--no-sandbox'],
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  const log = [];
  watchLog(page, log);
  const started = Date.now();
  await page.goto(url);
  const scene = (p) => p.evaluate(() => document.body.dataset.scene || '');
  const inScene = (p, name) => waitFor(async () => (await scene(p)) === name, 90000);
  check(await inScene(page, 'Boot'), 'the splash scene is in');
  check(await waitFor(async () => (await variety(page, 'splash.png')) > kNotBlank, 30000), 'the splash is drawn');
  check(await inScene(page, 'Menu_scene'), 'the menu is reached');
  console.log('start-up to the first menu frame: ' + (await page.evaluate(() => Module.dmFirstMenuMs)) + ' ms (page clock), ' + (Date.now() - started) + ' ms (test clock)');
  await new Promise((r) => setTimeout(r, 3000));
  await page.screenshot({ path: path.join(out, 'menu.png') });

  {
    await page.evaluate(() => { Module.dmFrameMs = []; });
    await new Promise((r) => setTimeout(r, 3000));
    const t = (await page.evaluate(() => Module.dmFrameMs.slice())).sort((a, b) => a - b);
    if (t.length) console.log('menu: median frame ' + t[t.length >> 1].toFixed(2) + ' ms of CPU over ' + t.length + ' frames');
  }
  await click(page, 640, 720 - 100);
  await new Promise((r) => setTimeout(r, 3000));
  await page.screenshot({ path: path.join(out, 'garage.png') });
  await click(page, 640, 720 - 70);
  check(await inScene(page, 'Gameplay'), 'PLAY then SELECT start gameplay');
  await new Promise((r) => setTimeout(r, 4000));
  const frameMs = async (what) => {
    await page.evaluate(() => { Module.dmFrameMs = []; });
    await new Promise((r) => setTimeout(r, 3000));
    const t = (await page.evaluate(() => Module.dmFrameMs.slice())).sort((a, b) => a - b);
    if (t.length) console.log(what + ': median frame ' + t[t.length >> 1].toFixed(2) + ' ms of CPU over ' + t.length + ' frames');
  };
  await frameMs('gameplay, standing');
  await page.keyboard.down('ArrowUp');
  await new Promise((r) => setTimeout(r, 2500));
  await page.keyboard.down('ArrowLeft');
  await new Promise((r) => setTimeout(r, 1500));
  await page.keyboard.up('ArrowLeft');
  await page.keyboard.up('ArrowUp');
  const drive = await variety(page, 'gameplay.png');
  check(drive > kNotBlank, 'the drive is drawn, not blank (' + drive + ' bytes of PNG)');

  // The drive ends as a player ends it: P pauses, MENU, then QUIT on the menu. The run's
  // recording is then in the page's replays folder; the native build must verify it.
  await page.keyboard.press('KeyP');
  await new Promise((r) => setTimeout(r, 1000));
  await click(page, 760, 720 - 210);
  check(await inScene(page, 'Menu_scene'), 'pause, then MENU, returns to the menu');
  await new Promise((r) => setTimeout(r, 2000));
  await click(page, 1210, 650);
  check(await waitFor(() => page.evaluate(() =>
    document.getElementById('start').classList.contains('shown')), 10000), 'QUIT after the drive ends the run');
  const recording = await page.evaluate(() => {
    const dir = '/home/web_user/.local/share/drift-missions/replays';
    let names = [];
    try { names = Module.FS.readdir(dir).filter((n) => /^run-.*\.dmr$/.test(n)).sort(); } catch (e) { return null; }
    if (!names.length) return null;
    return Array.from(Module.FS.readFile(dir + '/' + names[names.length - 1]));
  });
  check(recording !== null && recording.length > 0, 'the drive left its recording in the page (' +
    (recording ? recording.length : 0) + ' bytes)');
  if (recording) fs.writeFileSync(path.join(out, 'page-run.dmr'), Buffer.from(recording));

  // What is stored, as the game prints it (--prefs), once the drive's writes are in IndexedDB.
  await page.evaluate(() => new Promise((resolve) => {
    Module.dmFlushed = resolve;
    Module.dmStoreCommitted();
  }));
  const prefs = async () => {
    const lines = [];
    const before = log.length;
    await page.goto(url + '?arg=--prefs');
    const key = /^[A-Za-z_][A-Za-z0-9_ .-]*=-?[0-9]+$/;
    await waitFor(() => log.slice(before).some((l) => key.test(l)), 60000);
    await new Promise((r) => setTimeout(r, 500));
    for (const l of log.slice(before)) if (key.test(l)) lines.push(l);
    return lines.sort().join('\n');
  };
  const first = await prefs();
  const again = await prefs();
  console.log('stored after the drive: ' + first.split('\n').join(' '));
  check(first.length > 0 && first === again, 'a reload keeps the coins and every stored key');
  await page.goto(url);
  check(await inScene(page, 'Menu_scene'), 'the menu is reached after a reload');

  // A native recording (a golden run) in the page's replays folder: REPLAYS, then WATCH
  // checks it through before it plays, and must find it plays the same in the wasm.
  await new Promise((r) => setTimeout(r, 2000));
  const native = fs.readFileSync(path.join(__dirname, '..', 'golden', 'mission-complete.dmr'));
  await page.evaluate((bytes) => {
    const dir = '/home/web_user/.local/share/drift-missions/replays';
    Module.FS.mkdirTree(dir);
    for (const n of Module.FS.readdir(dir)) if (n.endsWith('.dmr')) Module.FS.unlink(dir + '/' + n);
    Module.FS.writeFile(dir + '/run-native.dmr', new Uint8Array(bytes));
  }, Array.from(native));
  const watchFrom = log.length;
  await click(page, 1140, 720 - 250);
  await new Promise((r) => setTimeout(r, 1500));
  await click(page, 1000, 200);
  const told = () => log.slice(watchFrom).find((l) => /(Replay|Cannot replay) run-native\.dmr/.test(l));
  await waitFor(async () => told() !== undefined, 90000);
  check(/plays the same here$/.test(told() || ''), 'a native recording verifies in the page: ' + (told() || 'no word'));
  await page.keyboard.press('Escape');
  await new Promise((r) => setTimeout(r, 1500));
  await click(page, 910, 720 - 122);
  await new Promise((r) => setTimeout(r, 1000));

  const second = await context.newPage();
  await second.goto(url);
  check(await waitFor(() => second.evaluate(() =>
    document.getElementById('refused').classList.contains('shown')), 10000), 'a second tab is refused');

  // QUIT ends the run: the page shows its start card, not a black canvas.
  await new Promise((r) => setTimeout(r, 2000));
  await click(page, 1210, 650);
  check(await waitFor(() => page.evaluate(() =>
    document.getElementById('start').classList.contains('shown')), 10000), 'QUIT shows the start card');

  // A touch screen (a context of its own, so the first page's lock is not in the way):
  // taps alone take the player from the menu to a drive.
  {
    const touch = await browser.newContext({ viewport: { width: 1280, height: 720 }, hasTouch: true });
    const tp = await touch.newPage();
    watchLog(tp, []);
    await tp.goto(url);
    check(await inScene(tp, 'Menu_scene'), 'a touch screen reaches the menu');
    await new Promise((r) => setTimeout(r, 3000));
    const tap = async (x, y) => {
      const b = await tp.locator('#canvas').boundingBox();
      await tp.touchscreen.tap(b.x + (x * b.width) / 1280, b.y + (y * b.height) / 720);
    };
    await tap(640, 720 - 100);
    await new Promise((r) => setTimeout(r, 3000));
    await tap(640, 720 - 70);
    check(await inScene(tp, 'Gameplay'), 'taps on PLAY then SELECT start gameplay');
    await touch.close();
  }

  await browser.close();
  server.close();
  console.log(failures ? failures + ' check(s) failed' : 'all checks passed');
  process.exit(failures ? 1 : 0);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
