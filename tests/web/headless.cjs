// Runs the browser build's program under node with the given command line, the host folder
// DIR mounted at the same path (so --data-dir, --record and --replay name host files):
//   node tests/web/headless.cjs SITE_DIR DIR -- ARGS...
// Exits with the program's status.
'use strict';
const path = require('path');

const [site, dir, sep, ...args] = process.argv.slice(2);
if (!site || !dir || sep !== '--') {
  console.error('usage: headless.cjs SITE_DIR DIR -- ARGS...');
  process.exit(2);
}
const host = path.resolve(dir);

globalThis.Module = {
  arguments: args,
  noInitialRun: true,
  print: (t) => process.stdout.write(t + '\n'),
  printErr: (t) => process.stderr.write(t + '\n'),
  preRun: [
    () => {
      Module.FS.mkdirTree(host);
      Module.FS.mount(Module.FS.filesystems.NODEFS, { root: host }, host);
      // The route tables the game reads for its reachability, as the native build reads them
      // (copied: the kernel's files say they are empty to a plain stat).
      Module.FS.mkdirTree('/proc/net');
      for (const t of ['route', 'ipv6_route']) {
        try {
          Module.FS.writeFile('/proc/net/' + t, require('fs').readFileSync('/proc/net/' + t));
        } catch (e) {
          // No such table on this host: the game reads none either.
        }
      }
    },
  ],
  onRuntimeInitialized: () => {
    let status = 0;
    try {
      status = Module.callMain(args);
    } catch (e) {
      if (e && e.name === 'ExitStatus') status = e.status;
      else throw e;
    }
    process.exit(status || 0);
  },
  onExit: (status) => process.exit(status),
};
// The script runs as the page runs it, at the top level, so it finds the Module above.
const siteDir = path.resolve(site);
const script = path.join(siteDir, 'drift-missions.js');
process.chdir(siteDir);
globalThis.require = require;
globalThis.__filename = script;
globalThis.__dirname = siteDir;
require('vm').runInThisContext(require('fs').readFileSync(script, 'utf8'), { filename: script });
