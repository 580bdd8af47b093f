// Starts one headless browser and drives a page in it, the same few ways in
// each: Chromium and Firefox through puppeteer-core (Firefox over WebDriver
// BiDi), WebKit through its WebDriver and selenium-webdriver. No browser is
// downloaded: each is the system's own.

import { spawn } from 'node:child_process';
import net from 'node:net';
import puppeteer from 'puppeteer-core';
import { Builder, Capabilities, Key } from 'selenium-webdriver';
import { sleep } from './in-page.mjs';

const CHROMIUM = '/usr/bin/chromium';
const FIREFOX = '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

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

async function puppeteerBrowser(kind, dark, downloads) {
  // The sandbox needs user namespaces, which root in a container lacks.
  const asRoot = process.getuid && process.getuid() === 0;
  const browser = await puppeteer.launch(
    kind === 'firefox'
      ? {
          browser: 'firefox',
          executablePath: FIREFOX,
          headless: true,
          defaultViewport: WINDOW,
          // 0 is the dark theme.
          extraPrefsFirefox: {
            ...(dark ? { 'layout.css.prefers-color-scheme.content-override': 0 } : {}),
            // 2: into the folder given, without asking.
            ...(downloads ? { 'browser.download.dir': downloads, 'browser.download.folderList': 2 } : {}),
          },
        }
      : { executablePath: CHROMIUM, headless: true, defaultViewport: WINDOW, args: asRoot ? ['--no-sandbox'] : [] },
  );
  const page = await browser.newPage();
  if (downloads && kind === 'chromium') {
    await (
      await browser.target().createCDPSession()
    ).send('Browser.setDownloadBehavior', {
      behavior: 'allow',
      downloadPath: downloads,
    });
  }
  if (dark && kind === 'chromium') {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
  }
  // Each dialog the page opens is noted by its kind and answered No.
  const dialogs = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.type());
    dialog.dismiss().catch(() => {});
  });
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  // The notes start before the page's own scripts run.
  await page.evaluateOnNewDocument(COLLECT_ERRORS);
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
    close: () => browser.close(),
  };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
    server.on('error', reject);
  });
}

async function webkitBrowser(dark, downloads) {
  const port = await freePort();
  // WebKitGTK takes the dark theme from GTK's; MiniBrowser saves downloads
  // in its home.
  const env = {
    ...process.env,
    ...(dark ? { GTK_THEME: 'Adwaita:dark' } : {}),
    ...(downloads ? { HOME: downloads } : {}),
  };
  const driverProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`], { stdio: 'ignore', env });
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'MiniBrowser');
  capabilities.set('webkitgtk:browserOptions', { binary: MINIBROWSER, args: ['--automation'] });
  let driver = null;
  for (let attempt = 0; driver === null; attempt++) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(capabilities).build();
    } catch (error) {
      if (attempt === 50) {
        driverProcess.kill();
        throw error;
      }
      await sleep(200);
    }
  }
  await driver.manage().window().setRect(WINDOW);
  const focused = () => driver.switchTo().activeElement();
  const log = errorLog(() => driver.executeScript(`return ${TAKE_ERRORS}`));
  return {
    requests: null, // WebKit's driver reports none; the server's log does
    dialogs: null, // nor the dialogs
    reload: null,
    errors: () => log.all(),
    // Its driver runs nothing before the page's scripts: the notes start
    // once the page has loaded.
    goto: async (url) => {
      await log.harvest();
      await driver.get(url);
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
    click: async (selector) => (await driver.findElement({ css: selector })).click(),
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
    close: async () => {
      try {
        await driver.quit();
      } finally {
        driverProcess.kill();
      }
    },
  };
}

/// A started browser of `kind`: chromium, firefox or webkit, in a window of
/// 1280 by 720, in the dark theme if `dark`, saving its downloads in the
/// folder `downloads` if given.
export function openBrowser(kind, dark = false, downloads = null) {
  if (kind === 'webkit') {
    return webkitBrowser(dark, downloads);
  }
  if (kind === 'chromium' || kind === 'firefox') {
    return puppeteerBrowser(kind, dark, downloads);
  }
  throw new Error(`no browser called ${kind}`);
}
