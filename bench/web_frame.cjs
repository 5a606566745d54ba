// The page's frames in Chromium (headless) on a software renderer: frames a second and the
// frame's own CPU on the main thread (the game's frame callback), on the still menu and in
// free roam with the car parked, medians of RUNS page loads. The renderer: ANGLE on Mesa's
// llvmpipe (the one the native window draws with under Xvfb) or on SwiftShader.
//   node bench/web_frame.cjs SITE_DIR RUNS llvmpipe|swiftshader
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');

const [siteArg, runsArg, renderer] = process.argv.slice(2);
const site = path.resolve(siteArg);
const runs = Number(runsArg || 3);
const angle = renderer === 'swiftshader' ? ['--use-angle=swiftshader', '--enable-unsafe-swiftshader']
                                         : ['--use-gl=angle', '--use-angle=gl-egl'];
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (v) => { const s = v.slice().sort((a, b) => a - b); return s.length ? s[s.length >> 1] : NaN; };

(async () => {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(site, name === '/' ? 'index.html' : name);
    if (!file.startsWith(site + path.sep) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const url = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: angle.concat(['--ignore-gpu-blocklist', '--no-sandbox']) });
  const got = { menu: { fps: [], ms: [] }, parked: { fps: [], ms: [] } };
  let gpu = '';
  for (let run = 0; run < runs; ++run) {
    const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    await page.goto(url);
    gpu = await page.evaluate(() => {
      const g = document.createElement('canvas').getContext('webgl2');
      const e = g && g.getExtension('WEBGL_debug_renderer_info');
      return e ? g.getParameter(e.UNMASKED_RENDERER_WEBGL) : 'unknown';
    });
    const scene = () => page.evaluate(() => document.body.dataset.scene || '');
    const reach = async (name) => { for (let i = 0; i < 900 && (await scene()) !== name; ++i) await sleep(100); };
    const box = async () => page.locator('#canvas').boundingBox();
    const click = async (x, y) => {
      const b = await box();
      await page.mouse.move(b.x + (x * b.width) / 1280, b.y + (y * b.height) / 720);
      await page.mouse.down();
      await sleep(120);
      await page.mouse.up();
    };
    // Frames a second and the median frame CPU over 4 s of the steady part.
    const measure = async (kind) => {
      await page.evaluate(() => { Module.dmFrameMs = []; });
      const t0 = Date.now();
      await sleep(4000);
      const t = await page.evaluate(() => Module.dmFrameMs.slice());
      got[kind].fps.push((t.length * 1000) / (Date.now() - t0));
      got[kind].ms.push(median(t));
    };
    await reach('Menu_scene');
    await sleep(3000);
    await measure('menu');
    await click(640, 720 - 100);
    await sleep(2500);
    await click(640, 720 - 70);
    await reach('Gameplay');
    await sleep(5000);
    await measure('parked');
    await context.close();
  }
  await browser.close();
  server.close();
  console.log('page in Chromium on ' + gpu + ', ' + runs + ' runs (medians)');
  for (const kind of ['menu', 'parked'])
    console.log(kind.padEnd(7) + ' fps ' + median(got[kind].fps).toFixed(1) + '   main-thread ms per frame ' +
      median(got[kind].ms).toFixed(2));
})().catch((e) => { console.error(e); process.exit(1); });
