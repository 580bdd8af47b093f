// Starts one headless browser and drives a page in it, the same few ways in
// each: Chromium and Firefox through puppeteer-core (Firefox over WebDriver
// BiDi), WebKit through its WebDriver and selenium-webdriver. No browser is
// downloaded: each is the system's own.

import { spawn } from 'node:child_process';
import net from 'node:net';
import puppeteer from 'puppeteer-core';
import { Builder, Capabilities, Key } from 'selenium-webdriver';

const CHROMIUM = '/usr/bin/chromium';
const FIREFOX = '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// `source` is a function's text; it runs in the page with `args` and its
// result (a promise's too) comes back.
function callText(source, args) {
  return `(${source}).apply(null, ${JSON.stringify(args)})`;
}

// The window every case starts in: an ordinary laptop's.
const WINDOW = { width: 1280, height: 720 };

async function puppeteerBrowser(kind, dark) {
  // The sandbox needs user namespaces, which root in a container lacks.
  const asRoot = process.getuid && process.getuid() === 0;
  const browser = await puppeteer.launch(kind === 'firefox'
    ? {
      browser: 'firefox', executablePath: FIREFOX, headless: true, defaultViewport: WINDOW,
      // 0 is the dark theme.
      extraPrefsFirefox: dark ? { 'layout.css.prefers-color-scheme.content-override': 0 } : {},
    }
    : { executablePath: CHROMIUM, headless: true, defaultViewport: WINDOW, args: asRoot ? ['--no-sandbox'] : [] });
  const page = await browser.newPage();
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
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // A refusal by the page's Content-Security-Policy shows as an error here.
  page.on('console', (message) => {
    if (message.type() === 'error') {
      errors.push(message.text());
    }
  });
  return {
    requests, errors, dialogs,
    goto: (url) => page.goto(url),
    // A reload the page may hold up by asking first; a held-up reload never
    // ends, so it is given up after a while.
    reload: () => Promise.race([page.reload().catch(() => {}),
      new Promise((resolve) => setTimeout(resolve, 3000))]),
    run: (source, ...args) => page.evaluate(callText(source, args)),
    type: (text) => page.keyboard.type(text),
    enter: () => page.keyboard.press('Enter'),
    press: (key) => page.keyboard.press(key === 'Space' ? ' ' : key),  // Tab, Space or Enter
    click: (selector) => page.click(selector),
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

async function webkitBrowser(dark) {
  const port = await freePort();
  // WebKitGTK takes the dark theme from GTK's.
  const env = dark ? { ...process.env, GTK_THEME: 'Adwaita:dark' } : process.env;
  const driverProcess = spawn(WEBKIT_DRIVER, [`--port=${port}`], { stdio: 'ignore', env });
  const capabilities = new Capabilities();
  capabilities.set('browserName', 'MiniBrowser');
  capabilities.set('webkitgtk:browserOptions', { binary: MINIBROWSER, args: ['--automation'] });
  let driver = null;
  for (let attempt = 0; driver === null; attempt++) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities(capabilities).build();
    } catch (error) {
      if (attempt === 50) {
        driverProcess.kill();
        throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
  await driver.manage().window().setRect(WINDOW);
  const focused = () => driver.switchTo().activeElement();
  return {
    requests: null,  // WebKit's driver reports none; the server's log does
    errors: [],
    dialogs: null,   // nor the dialogs
    reload: null,
    goto: (url) => driver.get(url),
    run: (source, ...args) => driver.executeScript(`return ${callText(source, args)}`),
    type: async (text) => {
      for (const key of text) {
        await (await focused()).sendKeys(key);
      }
    },
    enter: async () => (await focused()).sendKeys(Key.ENTER),
    // To the page, not to an element: keys sent to a file picker name a file.
    press: (key) => driver.actions().sendKeys({ Tab: Key.TAB, Space: Key.SPACE, Enter: Key.ENTER }[key]).perform(),
    click: async (selector) => (await driver.findElement({ css: selector })).click(),
    resize: (width, height) => driver.manage().window().setRect({ width, height }),
    pickFiles: null,  // WebKit's driver cannot answer a file chooser
    screenshot: async (path) => {  // what the window shows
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
/// 1280 by 720, in the dark theme if `dark`.
export function openBrowser(kind, dark = false) {
  if (kind === 'webkit') {
    return webkitBrowser(dark);
  }
  if (kind === 'chromium' || kind === 'firefox') {
    return puppeteerBrowser(kind, dark);
  }
  throw new Error(`no browser called ${kind}`);
}
