// Debian's chromium, found on PATH (or named by TALLYBOARD_CHROMIUM) and
// driven by playwright-core, which never downloads a browser of its own.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

export function findChromium() {
  if (process.env.TALLYBOARD_CHROMIUM) return process.env.TALLYBOARD_CHROMIUM;
  for (const name of ['chromium', 'chromium-headless-shell']) {
    for (const dir of (process.env.PATH || '').split(delimiter)) {
      const candidate = join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this directory
      }
    }
  }
  return null;
}

// One browser for a whole run, with a profile of its own that is thrown
// away after, and nothing started that would reach the network by itself.
export async function launchChromium(executablePath) {
  const profile = mkdtempSync(join(tmpdir(), 'tallyboard-chromium-'));
  const isRoot = typeof process.getuid === 'function' && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    // The sandbox cannot start as root; as anyone else it stays on.
    chromiumSandbox: !isRoot,
    args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
    timeout: 120000,
  });
  return {
    context,
    version: context.browser()?.version() ?? '',
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
