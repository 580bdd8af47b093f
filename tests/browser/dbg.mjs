import { openBrowser } from './browsers.mjs';
import { pathToFileURL } from 'node:url';
for (const kind of ['chromium','firefox','webkit']) {
const b = await openBrowser(kind, true);
await b.goto(pathToFileURL('/work/wt17/build-web/web/index.html').href);
await new Promise(r => setTimeout(r, 500));
console.log(kind, await b.run(`() => [matchMedia('(prefers-color-scheme: dark)').matches, innerWidth, innerHeight, getComputedStyle(document.body).backgroundColor]`));
await b.screenshot('/tmp/wt17-dbg/dark-'+kind+'.png');
await b.close();
}
