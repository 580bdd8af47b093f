// How the page looks and reads: what is in view at each window size, the
// contrast in both themes, narrow windows, the names its controls give.

import path from 'node:path';
import {
  DATA,
  GAME,
  atPrompt,
  check,
  checkText,
  dropFiles,
  fillSlots,
  openPage,
  options,
  savedFile,
  sleep,
  soon,
  typeAnswers,
  waitFor,
  slotShows,
} from '../harness.mjs';
import { DROP, IN_VIEW, LICENSE_LINK, LOOKS, PAGE_BACKGROUND, PAGE_STATE, PICKERS } from '../in-page.mjs';

export const cases = [
  {
    name: 'PromptInViewAtWindowSizes',
    title: 'in windows of 1280x720, 1440x900 and 390x844: each prompt, the answer field and Save in view',
    run: async (browser, urls) => {
      for (const [width, height] of [
        [1280, 720],
        [1440, 900],
        [390, 844],
      ]) {
        await browser.resize(width, height);
        await openPage(browser, urls.file);
        await dropFiles(browser, [GAME, DATA]);
        const answers = ['1', 'game.exe', 'data.bin', '2'];
        for (const [i, answer] of answers.entries()) {
          const state = await browser.run(PAGE_STATE);
          await browser.type(answer);
          await browser.enter();
          if (i + 1 < answers.length) {
            await waitFor(browser, atPrompt(state.output.length), `the prompt after "${answer}"`);
          } else {
            await waitFor(browser, (s) => s.offered.length > 0, 'a file offered for saving');
          }
          await sleep(100);
          const view = await soon(
            () => browser.run(IN_VIEW),
            (seen) => seen.prompt && seen.answer && (i + 1 < answers.length || seen.save === true),
          );
          check(
            view.prompt && view.answer,
            `${width}x${height}: the prompt and the answer field in view after "${answer}"`,
            JSON.stringify(view),
          );
          if (i + 1 === answers.length) {
            check(
              view.save === true,
              `${width}x${height}: the Save button in view after the copy`,
              JSON.stringify(view),
            );
          }
        }
        await browser.screenshot(path.join(options.out, `${options.browser}-${width}x${height}-after-copy.png`), true);
        // Saved, so that the page lets itself be left.
        await savedFile(browser, 'data.bin');
      }
    },
  },
  {
    name: 'ContrastAndNarrowWindow',
    title: 'text contrast, and a narrow window (as at 400% zoom) without sideways scrolling',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await dropFiles(browser, [GAME, DATA]);
      await typeAnswers(browser, ['1 a-name-of-thirty-characters.exe']);
      await waitFor(browser, atPrompt(0), 'the Mac prompt');
      let looks = await browser.run(LOOKS);
      console.log(
        '    contrast: ' +
          Object.entries(looks.contrast)
            .map(([what, ratio]) => `${what} ${ratio.toFixed(1)}:1`)
            .join(', '),
      );
      for (const [what, ratio] of Object.entries(looks.contrast)) {
        check(ratio >= 4.5, `the ${what} has a contrast of at least 4.5:1`, ratio.toFixed(2));
      }
      check(!looks.sideways, 'the page does not scroll sideways');
      await browser.resize(320, 640);
      await sleep(200);
      looks = await soon(
        () => browser.run(LOOKS),
        (seen) => !seen.sideways && seen.broken.length === 0,
      );
      check(!looks.sideways, 'the page does not scroll sideways 320 pixels wide');
      check(looks.broken.length === 0, 'no number breaks across lines 320 pixels wide', looks.broken.join(', '));
      await browser.screenshot(path.join(options.out, `${options.browser}-narrow.png`));
    },
  },
  {
    name: 'DarkTheme',
    title: 'the dark theme: every kind of text in contrast, no number broken at 320 pixels',
    dark: true,
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      await dropFiles(browser, [GAME, DATA]);
      await browser.run(DROP, [GAME], '#pc-slot');
      await waitFor(browser, (s) => slotShows(s.slots[0], 'game.exe'), 'the PC slot filled');
      await typeAnswers(browser, ['1']);
      await waitFor(browser, atPrompt(0), 'the PC prompt');
      const looks = await browser.run(LOOKS);
      console.log(
        '    dark contrast: ' +
          Object.entries(looks.contrast)
            .map(([what, ratio]) => `${what} ${ratio.toFixed(1)}:1`)
            .join(', '),
      );
      const page = await browser.run(PAGE_BACKGROUND);
      check(/^rgb\((\d{1,2}), (\d{1,2}), (\d{1,2})\)$/.test(page), 'the page is dark', page);
      for (const [what, ratio] of Object.entries(looks.contrast)) {
        check(ratio >= 4.5, `the ${what} has a contrast of at least 4.5:1`, ratio.toFixed(2));
      }
      await browser.screenshot(path.join(options.out, `${options.browser}-dark.png`));
      await browser.resize(320, 640);
      await sleep(200);
      const narrow = await soon(
        () => browser.run(LOOKS),
        (seen) => !seen.sideways && seen.broken.length === 0,
      );
      check(!narrow.sideways, 'the page does not scroll sideways 320 pixels wide');
      check(narrow.broken.length === 0, 'no number breaks across lines', narrow.broken.join(', '));
      await browser.screenshot(path.join(options.out, `${options.browser}-dark-320.png`));
    },
  },
  {
    name: 'LicenseAndPickerNames',
    title: 'the license opens in a tab of its own; each file picker says what it is for and what it holds',
    run: async (browser, urls) => {
      await openPage(browser, urls.file);
      const link = await browser.run(LICENSE_LINK);
      checkText(JSON.stringify(link), '["_blank","noopener"]', 'the license link opens a tab of its own');
      await fillSlots(browser, GAME, DATA);
      const pickers = await browser.run(PICKERS);
      checkText(
        JSON.stringify(pickers),
        JSON.stringify([
          ['PC file Choose…', 'game.exe, 700,000 bytes'],
          ['Mac file Choose…', 'data.bin, 1,400,000 bytes'],
        ]),
        "each picker's name and description",
      );
    },
  },
];
