// The page's storage under Node: the store probe (store_probe.cpp, built by scripts/web) with
// the page's storage script over an IndexedDB held in memory (the fake-indexeddb package).
// Two runs of the probe in one process are two visits of the page: what the first flushes is
// what the second reads. A third visit without IndexedDB plays on with a warning.
//
//   node web/test/store_test.mjs build-web
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

const root = resolve(process.argv[2] ?? 'build-web');
const require = createRequire(join(root, 'node', 'package.json'));
let failures = 0, checks = 0;
const check = (ok, what) => {
  checks++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures++;
};

require('fake-indexeddb/auto');
const createProbe = require(join(root, 'store_probe.js'));
// Handed over: this Emscripten would fetch() a path, which Node's fetch does not take.
const wasmBinary = readFileSync(join(root, 'store_probe.wasm'));

// One visit: runs the probe with `args` and waits until the storage is idle again.
async function visit(args) {
  const out = [], warnings = [];
  const module = await createProbe({
    arguments: args, noExitRuntime: true, wasmBinary,
    print: (t) => out.push(t), printErr: (t) => out.push(t),
    cellbreakNotice: (t) => warnings.push(t),
  });
  const s = module.cellbreakStorage;
  for (let i = 0; i < 200 && s.ok && (s.busy || s.written || !s.loaded); ++i)
    await new Promise((r) => setTimeout(r, 10));
  return { out, warnings, storage: s };
}

const first = await visit(['write', 'TotalCash', '1250']);
check(first.storage.ok && first.storage.syncs >= 1, 'the first visit wrote the store back to IndexedDB');
const second = await visit(['read', 'TotalCash']);
check(second.out.includes('TotalCash=1250'), `the next visit reads what the first flushed (${second.out.join(' | ')})`);
const third = await visit(['write', 'TotalCash', '99']);
const fourth = await visit(['read', 'TotalCash']);
check(fourth.out.includes('TotalCash=99'), 'a later write replaces it');

// Storage the browser refuses: no IndexedDB at all, or one that will not open (private modes,
// a blocked origin). Either way a warning, and the store plays on in memory.
const refusals = [
  ['no IndexedDB', undefined],
  ['an IndexedDB that refuses to open', { open() { throw new Error('denied by the browser'); } }],
];
const saved = globalThis.indexedDB;
for (const [name, idb] of refusals) {
  globalThis.indexedDB = idb;
  const refused = await visit(['write', 'TotalCash', '5']);
  globalThis.indexedDB = saved;
  check(!refused.storage.ok && refused.warnings.some((w) => /refused its storage/.test(w)),
        `${name}: a warning on the page`);
  check(!refused.out.includes('flush failed') && !refused.out.some((t) => /Aborted/.test(t)),
        `${name}: the game plays on, the store in memory`);
}
void third;
console.log(`${checks - failures} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
