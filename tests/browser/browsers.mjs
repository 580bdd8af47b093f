// Starts one headless browser and drives a page in it, the same few ways in
// each: Chromium and Firefox through puppeteer-core (Firefox over WebDriver
// BiDi), WebKit through its WebDriver and selenium-webdriver. No browser is
// downloaded: each is the system's own.
//
// A start can stop without an answer, never failing, when tests run side
// by side on a busy machine (WebKit's, for one, see webkitBrowser): each
// stage of a start has a time limit, and a start that fails or takes too
// long is killed, with every process it started, and made afresh a few
// times. Each step taken with a browser is noted (steps.mjs), to tell where
// a case stopped.

import { spawn } from 'node:child_process';
import {
  cpSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  readlinkSync,
  realpathSync,
  renameSync,
  rmSync,
  statSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import os from 'node:os';
import { basename, dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { Builder, Capabilities, Key } from 'selenium-webdriver';
import { sleep } from './in-page.mjs';
import { forTheLoad, step, within } from './steps.mjs';

const CHROMIUM = '/usr/bin/chromium';
const FIREFOX = '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A stage of a browser's start: noted, failed after `ms` (for the load), and
// named in what it throws.
async function stage(ms, what, run) {
  try {
    return await step(what, () => within(forTheLoad(ms), what, run()));
  } catch (error) {
    throw error.message.startsWith(what) ? error : new Error(`${what}: ${error.message}`);
  }
}

// The time limits of a start's stages, each many times what it takes on a
// machine busy with other builds (a second or two), and longer still under
// a greater load (forTheLoad); a case's own limit (run.mjs) leaves room for
// a start tried again.
const LAUNCH_MS = 30000;
const DRIVER_MS = 15000;
const SESSION_MS = 30000;
const SETUP_MS = 15000;
const FIRST_LOAD_MS = 20000;
const CLOSE_MS = 15000;
// How long WebKit's driver may find an element not yet interactable.
const INTERACTABLE_MS = 3000;
const START_TRIES = 3;

// What kills what the browsers have started and not yet closed: for a case
// that must end now.
const unclosed = new Set();

/// Kills every browser, with its driver, that is started and not closed.
export function killBrowsers() {
  for (const kill of unclosed) kill();
  unclosed.clear();
}

// Kills a process started detached and every process in its group (the
// browser's own helpers, a driver's browser) at once.
function killGroup(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  try {
    process.kill(-child.pid, 'SIGKILL');
  } catch {
    child.kill('SIGKILL');
  }
}

// A browser of `kind` started by `startOnce(kills)`, which adds to `kills`
// what kills what it has started so far; a start that fails is killed and
// made afresh, up to START_TRIES in all.
async function startAfresh(kind, startOnce) {
  for (let attempt = 1; ; attempt++) {
    const kills = new Set();
    const killAll = () => {
      for (const kill of kills) kill();
    };
    unclosed.add(killAll);
    try {
      const browser = await startOnce(kills);
      const close = browser.close.bind(browser);
      browser.close = async () => {
        try {
          await step(`${kind}: close`, () => within(forTheLoad(CLOSE_MS), `${kind}: close`, close()));
        } finally {
          killAll();
          unclosed.delete(killAll);
        }
      };
      return browser;
    } catch (error) {
      killAll();
      unclosed.delete(killAll);
      if (attempt === START_TRIES) {
        throw new Error(`${kind} did not start in ${START_TRIES} tries; the last: ${error.message}`);
      }
      console.log(`    ${kind} did not start (${error.message}); starting it afresh`);
    }
  }
}

// `source` is a function's text; it runs in the page with `args` and its
// result (a promise's too) comes back.
function callText(source, args) {
  return `(${source}).apply(null, ${JSON.stringify(args)})`;
}

// Notes in the page what it throws or logs as an error, and what its
// Content-Security-Policy refuses, the same way in every browser.
const COLLECT_ERRORS = `(() => {
  if (window.pageErrors) return;
  window.pageErrors = [];
  const note = (text) => window.pageErrors.push(text);
  window.addEventListener('error', (event) => note('error: ' + (event.error ? event.error.stack || event.error : event.message)));
  window.addEventListener('unhandledrejection', (event) => note('unhandled rejection: ' + (event.reason && event.reason.stack || event.reason)));
  document.addEventListener('securitypolicyviolation', (event) =>
    note('refused by the page\\'s policy: ' + event.violatedDirective + ' ' + event.blockedURI));
  const logError = console.error;
  console.error = (...args) => {
    note('logged: ' + args.join(' '));
    logError.apply(console, args);
  };
})()`;

/// A page's HTML with the notes of COLLECT_ERRORS made first, before any
/// script of its own and before its policy, which applies only to what
/// follows it: for WebKit, whose driver runs nothing before a page's
/// scripts (run.mjs's server serves it so to WebKit).
export function withErrorNotes(html) {
  const notes = `<script>${COLLECT_ERRORS}</script>`;
  const charset = html.match(/<meta charset=[^>]*>/i);
  return charset ? html.replace(charset[0], charset[0] + notes) : html.replace(/<head>/i, '<head>' + notes);
}

// A page of file:// as WebKit loads it: a copy made by withErrorNotes in a
// folder of its own, beside links to the other files of its folder, in
// `folders` to be removed when the browser closes.
function withNotesOnDisk(url, folders) {
  if (!url.startsWith('file:') || !url.endsWith('.html')) return url;
  const page = fileURLToPath(url);
  const folder = mkdtempSync(join(os.tmpdir(), 'map-data-tool-webkit-page-'));
  folders.push(folder);
  for (const name of readdirSync(dirname(page))) {
    if (name !== basename(page)) symlinkSync(join(dirname(page), name), join(folder, name));
  }
  writeFileSync(join(folder, basename(page)), withErrorNotes(readFileSync(page, 'utf8')));
  return pathToFileURL(join(folder, basename(page))).href;
}

const TAKE_ERRORS = `(() => {
  const taken = window.pageErrors || [];
  window.pageErrors = [];
  return taken;
})()`;

// Gathers the page's errors across its loads: `take` reads them from the
// page that is open.
function errorLog(take) {
  const kept = [];
  return {
    harvest: async () => {
      try {
        kept.push(...(await take()));
      } catch {
        // no page open yet
      }
    },
    // All errors since the last call, the page's own included.
    all: async function () {
      await this.harvest();
      return kept.splice(0);
    },
  };
}

// The window every case starts in: an ordinary laptop's.
const WINDOW = { width: 1280, height: 720 };

// What a start loads, to know the browser loads pages before a case does.
const FIRST_PAGE = 'about:blank';

// Firefox's first start in a profile sets the profile up: some 3 s of the
// 5 s of processor time a start takes. Where a folder is named for it, each
// start takes a copy of a profile that this Firefox has started in once,
// made there by the first start that needs it; each still has its own.
let firefoxProfiles = null;

/// Firefox starts from now on in a copy of a profile kept in `folder`.
export function keepFirefoxProfileIn(folder) {
  firefoxProfiles = folder;
}

// A copy of the kept profile, made first if it is not there yet (at once
// by several starts, the first to finish keeping its own), in a folder of
// its own that `kills` removes; null where no folder is named.
async function firefoxProfileCopy(launch, kills) {
  if (firefoxProfiles === null) return null;
  const kept = join(firefoxProfiles, `firefox-profile-${statSync(realpathSync(FIREFOX)).mtimeMs}`);
  if (!existsSync(kept)) {
    const making = mkdtempSync(`${kept}-`);
    kills.add(() => rmSync(making, { recursive: true, force: true }));
    await (await launch(making)).close();
    try {
      renameSync(making, kept);
    } catch {
      // another start kept one first
    }
  }
  const copy = mkdtempSync(join(os.tmpdir(), 'map-data-tool-firefox-'));
  kills.add(() => rmSync(copy, { recursive: true, force: true }));
  cpSync(kept, copy, { recursive: true });
  return copy;
}

// Chromium or Firefox started, in the dark theme if `dark` (Firefox's is
// the whole browser's), saving downloads in `downloads` if given (Firefox's
// setting is the whole browser's too).
async function launchPuppeteer(kind, dark, downloads, kills) {
  // The sandbox needs user namespaces, which root in a container lacks.
  const asRoot = process.getuid && process.getuid() === 0;
  // Ends a launch still under way: puppeteer kills what it started.
  const launching = new AbortController();
  kills.add(() => launching.abort());
  const shared = { headless: true, defaultViewport: WINDOW, timeout: forTheLoad(LAUNCH_MS), signal: launching.signal };
  const firefox = (prefs, userDataDir) =>
    puppeteer.launch({
      ...shared,
      browser: 'firefox',
      executablePath: FIREFOX,
      extraPrefsFirefox: prefs,
      userDataDir,
    });
  const browser = await stage(LAUNCH_MS + 5000, `${kind}: the browser's start`, async () =>
    kind === 'firefox'
      ? firefox(
          {
            // 0 is the dark theme.
            ...(dark ? { 'layout.css.prefers-color-scheme.content-override': 0 } : {}),
            // 2: into the folder given, without asking.
            ...(downloads ? { 'browser.download.dir': downloads, 'browser.download.folderList': 2 } : {}),
          },
          await firefoxProfileCopy((folder) => firefox({}, folder), kills),
        )
      : puppeteer.launch({ ...shared, executablePath: CHROMIUM, args: asRoot ? ['--no-sandbox'] : [] }),
  );
  kills.add(() => killGroup(browser.process()));
  return browser;
}

// A tab of `browser` opened in `context` (the browser's own, or a new
// context of it), driven the few ways every engine is: Chromium's in the
// dark theme if `dark`, saving downloads in `downloads` if given.
async function puppeteerTab(kind, browser, context, dark, downloads) {
  const page = await stage(SETUP_MS, `${kind}: a tab`, () => context.newPage());
  await stage(SETUP_MS, `${kind}: the tab's settings`, async () => {
    if (downloads && kind === 'chromium') {
      await (
        await browser.target().createCDPSession()
      ).send('Browser.setDownloadBehavior', {
        behavior: 'allow',
        downloadPath: downloads,
        ...(context !== browser ? { browserContextId: context.id } : {}),
      });
    }
    if (dark && kind === 'chromium') {
      await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    }
  });
  await stage(FIRST_LOAD_MS, `${kind}: the first page load`, () => page.goto(FIRST_PAGE));
  // Each dialog the page opens is noted by its kind and answered No.
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.type());
    dialog.dismiss().catch(() => {});
  });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  // The notes start before the page's own scripts run.
  await stage(SETUP_MS, `${kind}: the tab's notes of errors`, () => page.evaluateOnNewDocument(COLLECT_ERRORS));
  const log = errorLog(() => page.evaluate(TAKE_ERRORS));
  // What the driver sees besides: Chromium gives a page of file:// no
  // unhandledrejection event, but its driver reports the rejection.
  const driverSaw = [];
  page.on('pageerror', (error) => driverSaw.push(`thrown: ${error.stack || error}`));
  return {
    requests,
    dialogs,
    errors: async () => [...(await log.all()), ...driverSaw.splice(0)],
    goto: async (url) => {
      await log.harvest();
      return page.goto(url);
    },
    // A reload the page may hold up by asking first; a held-up reload never
    // ends, so it is given up after a while.
    reload: async () =>
      Promise.race([
        log
          .harvest()
          .then(() => page.reload())
          .catch(() => {}),
        sleep(3000),
      ]),
    run: (source, ...args) => page.evaluate(callText(source, args)),
    type: (text) => page.keyboard.type(text),
    enter: () => page.keyboard.press('Enter'),
    press: (key) => page.keyboard.press(key === 'Space' ? ' ' : key), // Tab, Space, Enter, Home or End
    click: (selector) => page.click(selector),
    doubleClick: (selector) => page.click(selector, { count: 2 }),
    resize: (width, height) => page.setViewport({ width, height }),
    pickFiles: async (button, paths) => {
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click(button)]);
      await chooser.accept(paths);
    },
    // The whole page, or with `windowOnly` what the window shows.
    screenshot: (path, windowOnly = false) => page.screenshot({ path, fullPage: !windowOnly }),
    close: () => (context === browser ? browser.close() : context.close()),
  };
}

// The port on 127.0.0.1 that the process `pid` listens on, or null while
// it listens on none: its sockets' inodes found among the listening ones
// (state 0A) of /proc/net/tcp.
function listeningPort(pid) {
  const sockets = new Set();
  for (const fd of readdirSync(`/proc/${pid}/fd`)) {
    try {
      const socket = readlinkSync(`/proc/${pid}/fd/${fd}`).match(/^socket:\[(\d+)\]$/);
      if (socket) sockets.add(socket[1]);
    } catch {
      // closed since the listing
    }
  }
  for (const line of readFileSync('/proc/net/tcp', 'utf8').split('\n').slice(1)) {
    const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
    if (state === '0A' && sockets.has(inode)) return parseInt(local.split(':')[1], 16);
  }
  return null;
}

// The port `child` listens on once it does; fails if it ends first.
async function portOf(child) {
  for (;;) {
    if (child.exitCode !== null || child.signalCode !== null) {
      throw new Error(`it ended (${child.exitCode ?? child.signalCode}) before it listened`);
    }
    const port = listeningPort(child.pid);
    if (port !== null) return port;
    await sleep(100);
  }
}

// Each command the driver sends, noted as a step, with what tells it from
// its neighbours: the address it loads, the keys it sends.
function noteCommands(driver) {
  const executor = driver.getExecutor();
  const execute = executor.execute.bind(executor);
  executor.execute = (command) => {
    const { url, text } = command.getParameters();
    const detail = url || text ? ` ${JSON.stringify(url || text).slice(0, 60)}` : '';
    return step(`WebDriver ${command.getName()}${detail}`, () => execute(command));
  };
}

async function webkitBrowser(dark, downloads, kills) {
  // WebKitGTK takes the dark theme from GTK's; MiniBrowser saves downloads
  // in its home.
  const env = {
    ...process.env,
    ...(dark ? { GTK_THEME: 'Adwaita:dark' } : {}),
    ...(downloads ? { HOME: downloads } : {}),
  };
  // The driver picks its port itself, as it binds it: a port found free and
  // handed on can be taken in between by a test beside this one, whose
  // driver then waits for ever for a session from what it reached there.
  // It runs in a process group of its own, with the MiniBrowser it starts
  // and that one's helpers: a failed start is killed whole.
  const driverProcess = spawn(WEBKIT_DRIVER, ['--port=0'], { stdio: 'ignore', env, detached: true });
  kills.add(() => killGroup(driverProcess));
  driverProcess.on('error', () => {}); // portOf() tells it
  const port = await stage(DRIVER_MS, "webkit: WebKitWebDriver's start", () => portOf(driverProcess));
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'MiniBrowser');
  capabilities.set('webkitgtk:browserOptions', { binary: MINIBROWSER, args: ['--automation'] });
  // The driver hands its MiniBrowser a port for their talk that it found
  // free in the same way, which a test beside this one can take in between:
  // then the session never comes, and only a fresh start helps.
  const driver = await stage(SESSION_MS, "webkit: the session (MiniBrowser's start)", () =>
    new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build(),
  );
  noteCommands(driver);
  await stage(SETUP_MS, "webkit: the window's size", () => driver.manage().window().setRect(WINDOW));
  await stage(FIRST_LOAD_MS, 'webkit: the first page load', async () => {
    await driver.get(FIRST_PAGE);
    await driver.executeScript('return document.readyState');
  });
  const focused = () => driver.switchTo().activeElement();
  const log = errorLog(() => driver.executeScript(`return ${TAKE_ERRORS}`));
  const copies = [];
  kills.add(() => {
    for (const folder of copies.splice(0)) rmSync(folder, { recursive: true, force: true });
  });
  return {
    requests: null, // WebKit's driver reports none; the server's log does
    dialogs: null, // nor the dialogs
    reload: null,
    errors: () => log.all(),
    // Its driver runs nothing before the page's scripts: the notes come
    // with the page itself (withErrorNotes), from its start.
    goto: async (url) => {
      await log.harvest();
      await driver.get(withNotesOnDisk(url, copies));
      await driver.executeScript(COLLECT_ERRORS);
    },
    run: (source, ...args) => driver.executeScript(`return ${callText(source, args)}`),
    type: async (text) => {
      for (const key of text) {
        await (await focused()).sendKeys(key);
      }
    },
    enter: async () => (await focused()).sendKeys(Key.ENTER),
    // To the page, not to an element: keys sent to a file picker name a file.
    press: (key) =>
      driver
        .actions()
        .sendKeys({ Tab: Key.TAB, Space: Key.SPACE, Enter: Key.ENTER, Home: Key.HOME, End: Key.END }[key])
        .perform(),
    // For a moment after a Save starts a download, and longer under a fresh
    // profile, WebKit's driver finds the page's elements not interactable,
    // though they are in view and enabled; a person's click comes later.
    click: async (selector) => {
      const deadline = Date.now() + forTheLoad(INTERACTABLE_MS);
      for (;;) {
        try {
          return await (await driver.findElement({ css: selector })).click();
        } catch (error) {
          if (error.name !== 'ElementNotInteractableError' || Date.now() > deadline) {
            throw error;
          }
          await new Promise((resolve) => setTimeout(resolve, 50));
        }
      }
    },
    doubleClick: async (selector) =>
      driver
        .actions()
        .doubleClick(await driver.findElement({ css: selector }))
        .perform(),
    resize: (width, height) => driver.manage().window().setRect({ width, height }),
    pickFiles: null, // WebKit's driver cannot answer a file chooser
    screenshot: async (path) => {
      // what the window shows
      const { writeFile } = await import('node:fs/promises');
      await writeFile(path, Buffer.from(await driver.takeScreenshot(), 'base64'));
    },
    // startAfresh() kills the driver after.
    close: () => driver.quit(),
  };
}

/// A started browser of `kind`: chromium, firefox or webkit, in a window of
/// 1280 by 720, in the dark theme if `dark`, saving its downloads in the
/// folder `downloads` if given.
export function openBrowser(kind, dark = false, downloads = null) {
  if (kind === 'webkit') {
    return startAfresh(kind, (kills) => webkitBrowser(dark, downloads, kills));
  }
  if (kind === 'chromium' || kind === 'firefox') {
    return startAfresh(kind, async (kills) => {
      const browser = await launchPuppeteer(kind, dark, downloads, kills);
      return puppeteerTab(kind, browser, browser, dark, downloads);
    });
  }
  throw new Error(`no browser called ${kind}`);
}

/// One browser of `kind` that cases take turns in, in the light theme,
/// started by the first `openCase()`. Each `openCase()` gives what
/// openBrowser() does, in a browser context of its own, which is as a fresh
/// profile (no cache, storage or settings shared); closing that closes only
/// the context. `close()` ends the browser. WebKit's driver has no such
/// contexts: each case there has a browser of its own.
export function sharedBrowser(kind) {
  if (kind === 'webkit') {
    return { openCase: () => openBrowser(kind), close: async () => {} };
  }
  if (kind !== 'chromium' && kind !== 'firefox') {
    throw new Error(`no browser called ${kind}`);
  }
  let started = null;
  return {
    openCase: async () => {
      started = started || startAfresh(kind, (kills) => launchPuppeteer(kind, false, null, kills));
      const browser = await started.catch((error) => {
        started = null;
        throw error;
      });
      const context = await stage(SETUP_MS, `${kind}: a browser context`, () => browser.createBrowserContext());
      try {
        return await puppeteerTab(kind, browser, context, false, null);
      } catch (error) {
        await context.close().catch(() => {});
        throw error;
      }
    },
    close: async () => {
      if (started === null) return;
      const browser = await started.catch(() => null);
      started = null;
      if (browser) await browser.close();
    },
  };
}
