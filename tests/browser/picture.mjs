// Takes the picture of a page as a browser shows it: node picture.mjs PAGE PNG
import { pathToFileURL } from 'node:url';
import { resolve } from 'node:path';
import { findChromium, launchChromium } from './chromium.mjs';

const [page, picture] = process.argv.slice(2);
const browser = await launchChromium(findChromium());
try {
  const tab = await browser.context.newPage();
  await tab.setViewportSize({ width: 1000, height: 600 });
  await tab.emulateMedia({ colorScheme: 'light' });
  await tab.goto(pathToFileURL(resolve(page)).href);
  await tab.screenshot({ path: picture, fullPage: true });
} finally {
  await browser.close();
}
