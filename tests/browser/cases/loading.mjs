// Loading and opening: from a server, only from the page's own folder and
// nothing after the load; index.html alone; the page without its scripts;
// where the page opens.

import { copyFileSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import {
  DATA,
  GAME,
  PAGE_PATH,
  check,
  checkSaved,
  checkText,
  dropFiles,
  linuxRun,
  openPage,
  options,
  savedFile,
  sleep,
  typeAnswers,
  waitFor,
} from '../harness.mjs';
import { ALONE, FOCUS_ON, OPENING, PAGE_STATE, SHOWN_TEXT } from '../in-page.mjs';

export const cases = [
  {
    name: 'ServedNoRequestAfterLoad',
    title: 'from 127.0.0.1: Mac to PC typed key by key, and no request after the page has loaded',
    run: async (browser, urls, server) => {
      const input = '2\ngame.exe\ndata.bin\n1\n3\n';
      const linux = linuxRun([GAME, DATA], [input]);
      const loadedState = await openPage(browser, urls.server);
      const served = server.log.length;
      const requested = browser.requests ? browser.requests.length : 0;
      check(
        server.log.length > 0 && server.log.every((entry) => entry.startsWith('GET ' + PAGE_PATH)),
        'the page loads only from its own folder',
        server.log.join(', '),
      );
      await dropFiles(browser, [GAME, DATA]);
      await typeAnswers(browser, ['2', 'game.exe', 'data.bin', '1', '3']);
      let state = await waitFor(browser, (s) => s.ended, 'the end of the session');
      checkText(state.output, linux.outputs[0], 'the tool prints what the Linux tool prints');
      check(JSON.stringify(state.offered) === '["game.exe"]', 'only the PC file is offered', state.offered);
      checkSaved(await savedFile(browser, 'game.exe'), 'game.exe', linux.after['game.exe']);
      state = await browser.run(PAGE_STATE);
      check(
        server.log.length === served,
        'the server sees no request after the load',
        server.log.slice(served).join(', '),
      );
      if (browser.requests) {
        // A data: URL carries its bytes in itself (Firefox loads a font of its
        // own so); anything else would reach out.
        const after = browser.requests.slice(requested).filter((url) => !url.startsWith('data:'));
        check(after.length === 0, 'the browser makes no request after the load', after.join(', '));
      }
      check(
        state.resources.length === loadedState.resources.length,
        'the page loads no resource after the load',
        state.resources.slice(loadedState.resources.length).join(', '),
      );
    },
  },
  {
    name: 'PageErrorsCaughtFromStart',
    title: 'an error the page throws at any moment fails the case, one thrown as its scripts start too',
    run: async (browser, urls) => {
      const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-throws-'));
      try {
        // The page with a script of its own first in its body, which throws.
        const page = readFileSync(path.join(options.page, 'index.html'), 'utf8')
          .replace(/script-src [^;]*/, "script-src 'unsafe-inline' 'wasm-unsafe-eval'")
          .replace('<body>', '<body><script>throw new Error("thrown as the page starts")</script>');
        writeFileSync(path.join(folder, 'index.html'), page);
        await browser.goto(pathToFileURL(path.join(folder, 'index.html')).href);
        await sleep(300);
        let errors = await browser.errors();
        // WebKit tells an error of a page from file:// as "Script error." only.
        check(
          errors.some((error) => /thrown as the page starts|Script error/.test(error)),
          'an error thrown as the page starts is caught',
          errors.join('\n'),
        );
        await openPage(browser, urls.file);
        await browser.run(() => setTimeout(() => FOCUS_ON('no-such-element'), 10));
        await sleep(300);
        errors = await browser.errors();
        check(
          errors.some((error) => /null|undefined|Script error/.test(error)),
          'an error thrown later by the page is caught',
          errors.join('\n'),
        );
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'OpenedAlone',
    title: 'index.html opened alone, without its folder, runs the tool',
    run: async (browser) => {
      const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-alone-'));
      try {
        copyFileSync(path.join(options.page, 'index.html'), path.join(folder, 'index.html'));
        await openPage(browser, pathToFileURL(path.join(folder, 'index.html')).href);
        const shown = await browser.run(ALONE);
        check(shown.tool && shown.button && shown.message === '', 'the tool and the guided copy are shown');
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
    },
  },
  {
    name: 'ScriptsNotStarted',
    title: 'the page whose scripts do not run says what to do',
    run: async (browser) => {
      // Its policy refusing its scripts, the page is what a preview shows,
      // which runs no script.
      const folder = mkdtempSync(path.join(os.tmpdir(), 'map-data-tool-no-scripts-'));
      try {
        const page = readFileSync(path.join(options.page, 'index.html'), 'utf8');
        const refused = page.replace(/script-src [^;]*/, "script-src 'none'");
        check(refused !== page, "the page's policy names its scripts");
        writeFileSync(path.join(folder, 'index.html'), refused);
        await browser.goto(pathToFileURL(path.join(folder, 'index.html')).href);
        await sleep(500);
        const shown = await browser.run(ALONE);
        check(shown.message.includes('Open index.html in a web browser'), 'the message is shown', shown.message);
        check(!shown.tool && !shown.button, 'no dead controls are shown');
        const text = await browser.run(SHOWN_TEXT);
        check(!text.includes('Drop the files'), 'no stray line of the drag sign', JSON.stringify(text));
      } finally {
        rmSync(folder, { recursive: true, force: true });
      }
      // The refused scripts are reported, as they are meant to be here: that
      // is no error of the page.
      await browser.errors();
    },
  },
  {
    name: 'OpeningAtTop',
    title: "opening in a phone's window, at 200% zoom and at 1280x720: the top in view, nothing scrolled",
    run: async (browser, urls) => {
      // 640x360 is what a window of 1280x720 shows at 200% zoom.
      for (const [width, height] of [
        [390, 844],
        [640, 360],
        [1280, 720],
      ]) {
        await browser.resize(width, height);
        await openPage(browser, urls.file);
        const opening = await browser.run(OPENING);
        check(
          opening.scrollY === 0 && opening.top,
          `${width}x${height}: the title, the guided copy and its first slot in view`,
          JSON.stringify(opening),
        );
        if (width === 390) {
          await browser.screenshot(path.join(options.out, `${options.browser}-390x844-opening.png`), true);
        }
        if (!opening.answerInWindow) {
          await browser.press('Tab');
          const state = await browser.run(PAGE_STATE);
          check(
            state.focused === 'pc-input',
            `${width}x${height}: the first Tab reaches the PC file's slot`,
            state.focused,
          );
        }
      }
    },
  },
];
