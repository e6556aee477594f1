// The page in a real browser: Debian's Chromium, headless, on the page served from 127.0.0.1,
// as a phone in landscape with a touch screen. It checks that the page loads and draws its
// first frame (a screenshot that is not blank), that touches pass the consent screen and that
// a touch on Play, through the chapter and prisoner choice, reaches the cell; that dragging the
// stick walks; that the remote configuration comes through the page's fetch; and that after a
// reload the store still holds what the first visit wrote; then, held upright at a phone's
// density, that the canvas follows and the options open by touch. Prints the figures: the page's
// files (compressed), the time from navigation to the first frame and the cell's frame time.
//
//   node web/test/browser_test.mjs build-web [--shots DIR]
// Exit status 0 when every check holds, 1 when one fails (each check a line: ok or FAILED).
import { readFileSync, readdirSync, writeFileSync, mkdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join, resolve } from 'node:path';
import { launchChromium } from './cdp.mjs';
import { serve } from './serve.mjs';

const args = process.argv.slice(2);
const root = resolve(args[0] ?? 'build-web');
const shotsAt = args.indexOf('--shots');
const shots = shotsAt >= 0 ? resolve(args[shotsAt + 1]) : null;
if (shots) mkdirSync(shots, { recursive: true });
const viewport = { width: 844, height: 390 };  // a phone held sideways, in CSS pixels

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures++;
  return ok;
}

// The page's files, each as the server would send it compressed (gzip -9).
const files = readdirSync(root).filter((f) => /^cellbreak\.(html|js|wasm|data)$/.test(f));
let raw = 0, packed = 0;
for (const f of files) {
  const body = readFileSync(join(root, f));
  raw += body.length;
  packed += gzipSync(body, { level: 9 }).length;
}
if (!check(files.includes('cellbreak.html') && files.includes('cellbreak.wasm'),
           `the page's files are in ${root}`)) process.exit(1);

const server = await serve(root, {
  '/remote-config.json': { status: 200, body: '{"policemin": 3, "ads_on": true}' },
  '/not-json.txt': { status: 200, type: 'text/plain', body: 'policemin=3' },
});
const browser = await launchChromium(viewport);
const problems = [];
let page;
try {
  page = await browser.page();
  page.on((method, params) => {
    if (method === 'Runtime.exceptionThrown')
      problems.push(params.exceptionDetails.exception?.description ?? params.exceptionDetails.text);
    if (method === 'Runtime.consoleAPICalled' && params.type === 'error') {
      const text = params.args.map((a) => a.value ?? a.description).join(' ');
      if (/warning:|stopped/.test(text)) problems.push(text);
    }
  });
  await page.send('Runtime.enable');
  await page.send('Page.enable');
  await page.send('Emulation.setDeviceMetricsOverride',
                  { ...viewport, deviceScaleFactor: 1, mobile: true });
  await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });

  const call = (fn, ...a) => page.evaluate(
      `Module.ccall(${JSON.stringify(fn)}, 'string', [${a.map(() => "'string'").join(',')}], ${JSON.stringify(a)})`);
  const scene = () => call('cellbreak_active_scene');
  const frames = () => page.evaluate('Module.cellbreakFrames || 0');
  const waitFrames = async (n) => {
    const until = (await frames()) + n;
    await page.waitFor(`(Module.cellbreakFrames || 0) >= ${until}`, 30000, `${n} frames`);
  };
  const waitScene = (name, ms = 30000) =>
    page.waitFor(`Module.calledRun && Module.ccall('cellbreak_active_scene','string',[],[]) === ${JSON.stringify(name)}`,
                 ms, `the scene ${name}`);
  const shot = async (name) => {
    const r = await page.send('Page.captureScreenshot', { format: 'png' });
    if (shots) writeFileSync(join(shots, `${name}.png`), Buffer.from(r.data, 'base64'));
    return r.data;
  };
  // Where a widget is drawn: its rectangle in CSS pixels, waiting until it is.
  // (A full-screen advert takes every touch while it is up; left alone it plays out, so the
  // wait is for the widget with no advert over it.)
  const rectOf = async (path) => {
    const text = await page.waitFor(
        `Module.calledRun && Module.ccall('cellbreak_advert_shown','string',[],[]) === '0' &&
         Module.ccall('cellbreak_widget_rect','string',['string'],[${JSON.stringify(path)}])`,
        45000, `the widget ${path} on screen`);
    const [x, y, w, h] = text.split(' ').map(Number);
    return { x, y, w, h, cx: x + w / 2, cy: y + h / 2 };
  };
  const touch = (type, points) => page.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: p.x, y: p.y, id: p.id ?? i, radiusX: 4, radiusY: 4, force: 1 })),
  });
  const tap = async (path) => {
    const r = await rectOf(path);
    await touch('touchStart', [{ x: r.cx, y: r.cy }]);
    await waitFrames(2);
    await touch('touchEnd', []);
    await waitFrames(3);
  };

  // --- the page loads and draws ---------------------------------------------------------
  const navigated = Date.now();
  await page.send('Page.navigate', { url: server.url + 'cellbreak.html' });
  await page.waitFor('(window.Module && Module.cellbreakFrames) > 0', 60000, 'the first frame');
  const firstFrameMs = await page.evaluate('Module.cellbreakFirstFrame');
  await waitFrames(10);
  const png = await shot('first-frame');
  const colours = await page.evaluate(`new Promise((done) => {
    const img = new Image();
    img.onload = () => {
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      const d = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < d.length; i += 4 * 97) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      done(seen.size);
    };
    img.src = 'data:image/png;base64,${png}';
  })`);
  check(colours > 20, `the first frame is drawn (${colours} colours in the screenshot)`);
  check(await scene() === 'Splash', 'a first visit starts on the splash');

  // --- touches: the consent, then Play into the cell ------------------------------------
  await tap('ConsentCanvas/ConsentUntick/TickBox');
  await tap('ConsentCanvas/ConsentTick/AgreeButton');
  await waitScene('MainMenu');
  check(true, 'touching the consent box and Agree leads to the main menu');
  await shot('main-menu');
  await tap('MenuCanvas/MainMenupanel/Playbtn');
  await tap('MenuCanvas/Modepanel/Mode2');
  await tap('MenuCanvas/CharacterSelectionPanel/Selectbtn');
  await tap('MenuCanvas/ItemSelection/Play');
  await waitScene('GamePlayPrionDig', 60000);
  check(true, 'a touch on Play (chapter, prisoner, play) reaches the cell');
  await waitFrames(30);
  await shot('cell');

  // --- the stick walks --------------------------------------------------------------------
  const pos = async () => (await call('cellbreak_player_position')).split(' ').map(Number);
  const stick = await rectOf('joystickwalk');
  const before = await pos();
  await touch('touchStart', [{ x: stick.cx, y: stick.cy }]);
  await waitFrames(2);
  for (let i = 1; i <= 5; ++i) {
    await touch('touchMove', [{ x: stick.cx, y: stick.cy - (stick.h * 0.4 * i) / 5 }]);
    await waitFrames(1);
  }
  // The cell's frame time while walking: frames over wall time in the page.
  const walk = await page.evaluate(`new Promise((done) => {
    const start = performance.now(), f0 = Module.cellbreakFrames;
    setTimeout(() => done({ ms: performance.now() - start, frames: Module.cellbreakFrames - f0 }), 2000);
  })`);
  await shot('walking');
  await touch('touchEnd', []);
  await waitFrames(2);
  const after = await pos();
  const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
  check(moved > 0.2, `dragging the stick walks (${moved.toFixed(2)} m)`);

  // --- the remote configuration through the page's fetch ------------------------------
  // (RemoteConfigFailure: 0 none, 2 unreachable, 5 an HTTP status, 6 not JSON; origin 2 is
  // the server's answer, 0 the bundled defaults.)
  const fetches = [
    ['the server\'s answer', server.url + 'remote-config.json', 'origin 2 failure 0 keys 2'],
    ['a missing file', server.url + 'missing.json', 'origin 0 failure 5 keys 0'],
    ['a body that is not JSON', server.url + 'not-json.txt', 'origin 0 failure 6 keys 0'],
    ['a port nobody listens on', 'http://127.0.0.1:9/config.json', 'origin 0 failure 2 keys 0'],
  ];
  for (const [name, url, want] of fetches) {
    await page.evaluate(`Module.ccall('cellbreak_fetch_probe', null, ['string'], [${JSON.stringify(url)}])`);
    const got = await page.waitFor("Module.ccall('cellbreak_fetch_outcome', 'string', [], [])", 10000,
                                   `the fetch of ${name}`);
    check(got === want, `remote configuration, ${name}: ${got}`);
  }

  // --- the store outlives a reload --------------------------------------------------------
  check(await call('cellbreak_pref', 'ConsentAd') === '1', 'the consent is in the store');
  await page.waitFor('Module.cellbreakStorage.syncs > 0 && !Module.cellbreakStorage.busy && !Module.cellbreakStorage.written',
                     15000, 'the storage written back');
  await page.evaluate('window.cellbreakBeforeReload = true');
  await page.send('Page.reload', { ignoreCache: true });
  await page.waitFor('!window.cellbreakBeforeReload && window.Module && Module.cellbreakFrames > 5',
                     60000, 'the first frames after the reload');
  check(await call('cellbreak_pref', 'ConsentAd') === '1', 'after a reload the store still holds the consent');
  check(await page.evaluate('Module.cellbreakStorage.ok'), 'the browser kept the storage');
  await shot('after-reload');

  // --- a phone held upright, at its own pixel density ------------------------------------
  // Turned without a reload, as a phone is: the canvas follows the page and draws at the
  // screen's density; the menu fits the narrow window; the options are a touch button there.
  const upright = { width: 390, height: 844 }, density = 3;
  await page.send('Emulation.setDeviceMetricsOverride', { ...upright, deviceScaleFactor: density, mobile: true });
  await waitScene('MainMenu', 60000);
  await waitFrames(10);
  const sized = await page.evaluate(`(() => {
    const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
    return [c.width, c.height, r.width, r.height].join(' ');
  })()`);
  const [pxW, pxH, cssW, cssH] = sized.split(' ').map(Number);
  check(cssW === upright.width && cssH === upright.height, `the canvas fills the upright page (${cssW} x ${cssH} CSS pixels)`);
  check(Math.abs(pxW - cssW * density) <= 1 && Math.abs(pxH - cssH * density) <= 1,
        `the canvas draws at the screen's density (${pxW} x ${pxH} pixels)`);
  await shot('upright-menu');
  const play = await rectOf('MenuCanvas/MainMenupanel/Playbtn');
  check(play.x >= 0 && play.y >= 0 && play.x + play.w <= upright.width && play.y + play.h <= upright.height,
        `Play lies inside the upright page (${play.x} ${play.y} ${play.w} x ${play.h})`);
  const launcher = (await page.waitFor(
      "Module.ccall('cellbreak_options','string',[],[]).split(' ').length === 7 && Module.ccall('cellbreak_options','string',[],[])",
      15000, 'the options launcher')).split(' ').slice(3).map(Number);
  check(launcher[3] >= 36, `the options launcher is a button for a finger (${launcher[2]} x ${launcher[3]})`);
  await touch('touchStart', [{ x: launcher[0] + launcher[2] / 2, y: launcher[1] + launcher[3] / 2 }]);
  await waitFrames(2);
  await touch('touchEnd', []);
  await waitFrames(5);
  check((await call('cellbreak_options')).startsWith('open 1'), 'a touch on Options opens the options');
  await shot('upright-options');

  check(problems.length === 0, `no warnings or errors in the page${problems.length ? ':\n  ' + problems.join('\n  ') : ''}`);
  const frameMs = walk.frames > 0 ? walk.ms / walk.frames : NaN;
  console.log(`figures: page files ${(raw / 1048576).toFixed(2)} MiB, ${(packed / 1048576).toFixed(2)} MiB gzipped; ` +
              `first frame ${firstFrameMs.toFixed(0)} ms after navigation; ` +
              `the cell while walking ${frameMs.toFixed(1)} ms a frame (${walk.frames} frames in ${(walk.ms / 1000).toFixed(1)} s)`);
  void navigated;
} catch (e) {
  check(false, e.message);
  if (page && shots) {
    const r = await page.send('Page.captureScreenshot', { format: 'png' }).catch(() => null);
    if (r) writeFileSync(join(shots, 'failure.png'), Buffer.from(r.data, 'base64'));
  }
  if (problems.length) console.error('the page said:\n  ' + problems.join('\n  '));
} finally {
  if (page) page.close();
  await browser.close();
  server.close();
}
console.log(`${failures === 0 ? 'web test: passed' : 'web test: failed'}`);
process.exit(failures === 0 ? 0 : 1);
