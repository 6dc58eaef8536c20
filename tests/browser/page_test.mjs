// The html page as a browser shows it: pages the real binary makes from
// hand-made logs, opened as files under the strictest policy the page
// promises to work with, one browser for every case.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { HtmlValidate } from 'html-validate';
import { findChromium, launchChromium } from './chromium.mjs';

const binary = process.env.TALLYBOARD_BINARY;
const source = process.env.TALLYBOARD_SOURCE_DIR;
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const policy = "default-src 'none'; style-src 'unsafe-inline'";

// The kinds as the program's table has them, in its order.
const kinds = [...readFileSync(join(source, 'tally/event_kinds.h'), 'utf8')
  .matchAll(/\{&UsageTallies::\w+, "([^"]+)", "([^"]+)"\}/g)].map(([, label, key]) => ({ label, key }));
// A marker that feeds each kind with nothing to shut it out.
const markers = {};
for (const [, text, unless, key] of readFileSync(join(source, 'logscan/marker_table.h'), 'utf8')
  .matchAll(/\{"([^"]*)", "([^"]*)", "(\w+)"\}/g)) {
  if (unless === '' && !(key in markers)) markers[key] = text;
}

function logOf(counts) {
  const lines = [];
  for (const { key } of kinds) {
    for (let i = 0; i < (counts[key] ?? 0); ++i) lines.push(`${markers[key]} event ${i}`);
  }
  // The board writes CR LF line ends.
  return lines.join('\r\n') + '\r\n';
}

// A day's counts that differ from kind to kind and from day to day.
function countsFor(seed) {
  return Object.fromEntries(kinds.map(({ key }, i) => [key, (seed * 7 + i * 13) % 41]));
}

const hostileTitle = `Dark <script>alert(1)</script> &amp; "Realm" 'BBS'`;
let scratch;
let browser;
const pages = {};

function writeLogs(directory, days) {
  mkdirSync(directory, { recursive: true });
  for (const [name, counts] of Object.entries(days)) writeFileSync(join(directory, name), logOf(counts));
}

function run(args) {
  return execFileSync(binary, args, { encoding: 'utf8', env: { ...process.env, TZ: 'UTC' } });
}

// The page as made, and a copy that carries the policy itself, as a
// server would send it, to be opened as a file.
function makePage(name, directory, args, { withJson = true, title = null } = {}) {
  const html = run(['--format=html', `--logs=${directory}`, ...args, ...(title ? [`--title=${title}`] : [])]);
  const json = withJson ? JSON.parse(run(['--format=json', `--logs=${directory}`, ...args])) : null;
  const file = join(scratch, `${name}.html`);
  writeFileSync(file, html.replace('<head>',
    `<head><meta http-equiv="Content-Security-Policy" content="${policy}">`));
  pages[name] = { name, html, json, url: pathToFileURL(file).href, table: args.some((a) => /^--(days|weeks|months)/.test(a)) };
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'tallyboard-page-'));
  writeLogs(join(scratch, 'day'), { '122226.LOG': countsFor(3) });
  makePage('day', join(scratch, 'day'), ['--date=2026-12-22'], { title: hostileTitle });
  // The week of 12-14 has no log; the last week goes on after the day.
  writeLogs(join(scratch, 'weeks'), {
    '120726.LOG': countsFor(1), '120926.LOG': countsFor(2), '122126.LOG': countsFor(4),
    '122326.log': countsFor(5),
  });
  makePage('weeks', join(scratch, 'weeks'), ['--date=2026-12-23', '--weeks=3']);
  writeLogs(join(scratch, 'days'), {
    '121826.LOG': countsFor(6), '122026.LOG': countsFor(7), '122126.LOG': countsFor(8),
    '122226.LOG': { callers: 1000 },
  });
  makePage('days', join(scratch, 'days'), ['--date=2026-12-22', '--days=5']);
  // December holds a log that cannot be read: its row counts the log read
  // and is marked.
  writeLogs(join(scratch, 'months'), { '111526.LOG': countsFor(9), '120126.LOG': countsFor(10) });
  mkdirSync(join(scratch, 'months', '121026.LOG'));
  makePage('months', join(scratch, 'months'), ['--date=2026-12-22', '--months=2']);
  // The busiest days of the months, the last of them not over; its rows are
  // compared with the JSON's in the binary's own tests, so here it is looked
  // at only as a page.
  makePage('busiest', join(scratch, 'months'), ['--date=2026-12-22', '--months=2', '--top=3'],
    { withJson: false });
  browser = await launchChromium(findChromium());
  console.log(`# ${browser.version}`);
});

after(async () => {
  await browser?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// The page opened afresh, with what it asked of the network and said on
// the console while it loaded.
async function open(page, { width = 1280, colorScheme = 'light', media = 'screen' } = {}) {
  const tab = await browser.context.newPage();
  const heard = { requests: [], messages: [], violations: [] };
  tab.on('request', (request) => { if (request.url() !== page.url) heard.requests.push(request.url()); });
  tab.on('console', (message) => heard.messages.push(`${message.type()}: ${message.text()}`));
  tab.on('pageerror', (error) => heard.messages.push(`error: ${error.message}`));
  await tab.setViewportSize({ width, height: 800 });
  await tab.emulateMedia({ colorScheme, media });
  await tab.goto(page.url, { waitUntil: 'load' });
  heard.violations = await tab.evaluate(() => new Promise((resolve) => {
    const seen = [];
    document.addEventListener('securitypolicyviolation', (event) => seen.push(event.violatedDirective));
    // Violations of what loaded are reported on a task after the load.
    setTimeout(() => resolve(seen), 50);
  }));
  return { tab, heard };
}

async function withPage(page, options, check) {
  const { tab, heard } = await open(page, options);
  try {
    await check(tab, heard);
  } finally {
    await tab.close();
  }
}

const everyPage = () => Object.values(pages);

describe('the html page in a browser', () => {
  test('loads nothing and says nothing on the console, in either colour scheme', async () => {
    for (const page of everyPage()) {
      for (const colorScheme of ['light', 'dark']) {
        await withPage(page, { colorScheme }, async (tab, heard) => {
          assert.deepEqual(heard.requests, [], `${page.name}: requests`);
          assert.deepEqual(heard.messages, [], `${page.name}: console`);
          assert.deepEqual(heard.violations, [], `${page.name}: policy`);
          const fetching = await tab.$$eval(
            'script, link, img, iframe, object, embed, audio, video, source, base, form, [src], [href], [srcset]',
            (found) => found.map((element) => element.outerHTML));
          assert.deepEqual(fetching, [], `${page.name}: elements that fetch`);
        });
      }
    }
  });

  test('shows every count of the JSON of the same run in its row and column', async () => {
    for (const page of everyPage().filter((p) => p.json)) {
      await withPage(page, {}, async (tab) => {
        const table = await tab.$eval('main table', (element) => ({
          headings: [...element.tHead.rows[0].cells].map((c) => c.innerText.trim()),
          body: [...element.tBodies[0].rows].map((row) => ({
            first: row.cells[0].querySelector('time')?.getAttribute('datetime') ?? null,
            cells: [...row.cells].map((c) => c.innerText.trim()),
          })),
          foot: element.tFoot ? [...element.tFoot.rows].map((row) => [...row.cells].map((c) => c.innerText.trim())) : [],
        }));
        const shown = (counts, key) => (counts === null ? '-' : String(counts[key]));
        if (!page.table) {
          const { counts } = page.json.entries[0];
          assert.deepEqual(table.body.map((row) => row.cells),
            kinds.map(({ label, key }) => [label, shown(counts, key)]), page.name);
          return;
        }
        const column = (heading) => {
          const index = table.headings.indexOf(heading);
          assert.ok(index > 0, `${page.name}: no column ${heading} in ${table.headings}`);
          return index;
        };
        assert.equal(table.body.length, page.json.entries.length, page.name);
        page.json.entries.forEach((entry, i) => {
          const row = table.body[i];
          assert.equal(row.first, entry.first, `${page.name}: row ${i}`);
          for (const { label, key } of kinds)
            assert.equal(row.cells[column(label)], shown(entry.counts, key), `${page.name} ${entry.first} ${label}`);
          if (page.json.period !== 'day')
            assert.equal(row.cells[column('Logs')], entry.counts === null ? '-' : String(entry.logs.length));
          const marks = row.cells[0].split(' ').slice(-2);
          assert.equal(marks.includes('*'), !entry.complete, `${page.name} ${entry.first}: so far mark`);
          assert.equal(marks.includes('?'), 'unreadable' in entry, `${page.name} ${entry.first}: unreadable mark`);
        });
        const total = table.foot.find((cells) => cells[0].split(' ')[0] === 'Total');
        assert.ok(total, `${page.name}: no Total row`);
        for (const { label, key } of kinds)
          assert.equal(total[column(label)], String(page.json.total.counts[key]), `${page.name} Total ${label}`);
        if (page.json.period !== 'day')
          assert.equal(total[column('Logs')], String(page.json.total.days_with_log));
      });
    }
  });

  test('the marks and notes of a table: no log, a log that cannot be read, so far', async () => {
    const expected = {
      weeks: ['- no log', '* so far: to 12-23-2026'],
      days: ['- no log'],
      months: ['? a log that could not be read: the row leaves it out'],
    };
    for (const [name, notes] of Object.entries(expected)) {
      await withPage(pages[name], {}, async (tab) => {
        const text = await tab.$eval('main', (main) => main.innerText);
        for (const note of notes) assert.ok(text.includes(note), `${name}: ${note} in\n${text}`);
      });
    }
  });

  test('each bar is as long as its count makes it, the largest across the chart', async () => {
    for (const page of everyPage().filter((p) => p.json)) {
      const counts = page.table
        ? page.json.entries.map((entry) => (entry.counts === null ? 0 : entry.counts[kinds[0].key]))
        : kinds.map(({ key }) => page.json.entries[0].counts[key]);
      for (const width of [320, 1280]) {
        await withPage(page, { width }, async (tab) => {
          const chart = await tab.$eval('svg.chart', (svg) => ({
            width: svg.getBoundingClientRect().width,
            bars: [...svg.querySelectorAll('rect.bar')].map((bar) => bar.getBoundingClientRect().width),
            labels: [...svg.querySelectorAll('text')].map((text) => text.textContent),
            // Each label and its bar, from the top down, none over another.
            overlaps: [...svg.querySelectorAll('text, rect')].map((e) => e.getBoundingClientRect())
              .filter((box, i, boxes) => i > 0 && box.top < boxes[i - 1].bottom - 0.5).length,
          }));
          assert.equal(chart.overlaps, 0, `${page.name} at ${width}`);
          assert.equal(chart.bars.length, counts.length, page.name);
          const largest = Math.max(...counts);
          const longest = Math.max(...chart.bars);
          assert.ok(Math.abs(longest - chart.width) <= 1, `${page.name} at ${width}: longest ${longest} of ${chart.width}`);
          counts.forEach((count, i) => {
            const expectedWidth = (count / largest) * chart.width;
            assert.ok(Math.abs(chart.bars[i] - expectedWidth) <= 1,
              `${page.name} at ${width}: bar ${i} of ${count} is ${chart.bars[i]}, not ${expectedWidth}`);
            if (count === largest) assert.equal(chart.bars[i], longest);
          });
          if (!page.table)
            assert.deepEqual(chart.labels, kinds.map(({ label }, i) => `${label} ${counts[i]}`));
        });
      }
    }
  });

  test('nothing scrolls sideways at 320, 840 and 1280 pixels, nor on paper', async () => {
    const cases = [{ width: 320 }, { width: 840 }, { width: 1280 }, { width: 700, media: 'print' }];
    for (const page of everyPage()) {
      for (const options of cases) {
        await withPage(page, options, async (tab) => {
          const overflow = await tab.evaluate(() => {
            const width = document.documentElement.clientWidth;
            const found = [];
            if (document.documentElement.scrollWidth > width) found.push(`page ${document.documentElement.scrollWidth} > ${width}`);
            for (const element of document.querySelectorAll('body *')) {
              const box = element.getBoundingClientRect();
              if (box.width > 0 && (box.right > width + 0.5 || box.left < -0.5))
                found.push(`${element.tagName} ${box.left}..${box.right}`);
              // A box of a pixel is a heading kept for screen readers alone.
              const shown = box.width > 1 || box.height > 1;
              if (shown && element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX !== 'visible')
                found.push(`${element.tagName} scrolls`);
            }
            return found;
          });
          assert.deepEqual(overflow, [], `${page.name} ${JSON.stringify(options)}`);
        });
      }
    }
  });

  test('every text stands out from its background by 4.5:1, light, dark and printed', async () => {
    const cases = [{ colorScheme: 'light' }, { colorScheme: 'dark' }, { colorScheme: 'dark', media: 'print' },
      { colorScheme: 'dark', width: 320 }];
    for (const page of everyPage()) {
      for (const options of cases) {
        await withPage(page, options, async (tab) => {
          const low = await tab.evaluate(() => {
            const rgb = (text) => {
              const parts = text.match(/[\d.]+/g).map(Number);
              return { r: parts[0], g: parts[1], b: parts[2], a: parts.length > 3 ? parts[3] : 1 };
            };
            const luminance = ({ r, g, b }) => {
              const linear = (v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4);
              return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
            };
            const background = (element) => {
              for (let e = element; e; e = e.parentElement) {
                const colour = rgb(getComputedStyle(e).backgroundColor);
                if (colour.a > 0) return colour;
              }
              return null;
            };
            const found = [];
            const texts = document.querySelectorAll('body, body *');
            for (const element of texts) {
              const ownText = [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
              if (!ownText || element.getClientRects().length === 0) continue;
              const style = getComputedStyle(element);
              const colour = rgb(element instanceof SVGElement ? style.fill : style.color);
              const behind = background(element);
              if (!behind) { found.push(`${element.tagName}: no background`); continue; }
              const [light, dark] = [luminance(colour), luminance(behind)].sort((x, y) => y - x);
              const ratio = (light + 0.05) / (dark + 0.05);
              if (ratio < 4.5 || colour.a < 1) found.push(`${element.tagName} "${element.textContent.trim().slice(0, 30)}": ${ratio.toFixed(2)}`);
            }
            return found;
          });
          assert.deepEqual(low, [], `${page.name} ${JSON.stringify(options)}`);
        });
      }
    }
  });

  test('axe finds no violation, light and dark, wide and narrow', async () => {
    for (const page of everyPage()) {
      for (const options of [{ colorScheme: 'light' }, { colorScheme: 'dark', width: 320 }]) {
        await withPage(page, options, async (tab) => {
          await tab.evaluate(axeSource);
          const violations = await tab.evaluate(async () => (await globalThis.axe.run(document))
            .violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
          assert.deepEqual(violations, [], `${page.name} ${JSON.stringify(options)}`);
        });
      }
    }
  });

  test('a title holding markup shows as typed and adds no element', async () => {
    await withPage(pages.day, {}, async (tab) => {
      const shown = await tab.evaluate(() => ({
        title: document.title,
        heading: document.querySelector('h1').textContent,
        headingElements: document.querySelector('h1').childElementCount,
        scripts: document.scripts.length,
        headElements: [...document.head.children].map((e) => e.tagName),
      }));
      assert.equal(shown.title, `${hostileTitle} Usage Statistics for 12-22-2026`);
      assert.equal(shown.heading, shown.title);
      assert.equal(shown.headingElements, 0);
      assert.equal(shown.scripts, 0);
      assert.deepEqual(shown.headElements, ['META', 'META', 'META', 'META', 'META', 'TITLE', 'STYLE']);
    });
  });

  test('names the board, the period, its maker and when it was made', async () => {
    const version = run(['--version']).trim();
    const expectedTitles = {
      weeks: 'BBS Usage Statistics by Week, 12-07-2026 to 12-23-2026',
      days: 'BBS Usage Statistics for 12-18-2026 to 12-22-2026',
      months: 'BBS Usage Statistics by Month, 11-01-2026 to 12-22-2026',
    };
    for (const page of everyPage()) {
      await withPage(page, {}, async (tab) => {
        const head = await tab.evaluate(() => ({
          lang: document.documentElement.lang,
          charset: document.characterSet,
          viewport: document.querySelector('meta[name=viewport]')?.content,
          generator: document.querySelector('meta[name=generator]')?.content,
          footer: document.querySelector('footer')?.innerText,
          made: document.querySelector('footer time')?.getAttribute('datetime'),
          title: document.title,
          heading: document.querySelector('h1')?.textContent,
          captions: [...document.querySelectorAll('table')].map((table) => table.caption?.textContent.trim()),
          headersWithoutScope: [...document.querySelectorAll('th:not([scope=col]):not([scope=row])')].length,
          chartTitles: [...document.querySelectorAll('svg')].map((svg) => [svg.getAttribute('role'), svg.firstElementChild?.tagName, svg.firstElementChild?.textContent]),
        }));
        assert.equal(head.lang, 'en');
        assert.equal(head.charset, 'UTF-8');
        assert.match(head.viewport, /width=device-width/);
        assert.equal(head.generator, version);
        assert.ok(head.footer.includes(version), head.footer);
        const made = Date.parse(head.made);
        assert.ok(Math.abs(made - Date.now()) < 3600 * 1000, `made ${head.made}`);
        if (page.name in expectedTitles) assert.equal(head.title, expectedTitles[page.name]);
        assert.equal(head.heading, head.title);
        assert.equal(head.captions.length, 1);
        assert.ok(head.captions[0].length > 10, head.captions[0]);
        assert.equal(head.headersWithoutScope, 0);
        assert.equal(head.chartTitles.length, 1);
        for (const [role, first, text] of head.chartTitles) {
          assert.equal(role, 'img');
          assert.equal(first, 'title');
          assert.ok(text.length > 10, text);
        }
      });
    }
  });

  test('html-validate finds no error', async () => {
    // How long a title may be is the sysop's choice of the board's name.
    const validator = new HtmlValidate({ extends: ['html-validate:recommended'], rules: { 'long-title': 'off' } });
    for (const page of everyPage()) {
      const report = await validator.validateString(page.html, `${page.name}.html`);
      const messages = report.results.flatMap((r) => r.messages.map((m) => `${m.line}:${m.column} ${m.ruleId} ${m.message}`));
      assert.deepEqual(messages, [], page.name);
    }
  });
});
