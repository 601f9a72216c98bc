// Reads a JCAMP-DX file with jcampconverter and prints what it found, for a test to compare:
//   spectra N
// then for each spectrum, in the reader's order,
//   title TITLE
//   x X1 X2 ...
//   y Y1 Y2 ...
// numbers as JavaScript prints them, the shortest text that reads back as the same double.
//
// Usage: node read-jcamp.mjs FOLDER FILE, FOLDER holding the node_modules npm ci installed from
// this folder's package-lock.json.

import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [folder, file] = process.argv.slice(2);
if (!folder || !file) {
  console.error('usage: node read-jcamp.mjs FOLDER FILE');
  process.exit(2);
}
const { convert } = createRequire(resolve(folder, 'package.json'))('jcampconverter');

const result = convert(readFileSync(file, 'latin1'));
const spectra = result.flatten.flatMap((entry) =>
  entry.spectra.map((spectrum) => ({ title: entry.title, data: spectrum.data })),
);
const lines = [`spectra ${spectra.length}`];
for (const { title, data } of spectra) {
  lines.push(`title ${title}`, `x ${(data.x ?? []).join(' ')}`, `y ${(data.y ?? []).join(' ')}`);
}
process.stdout.write(lines.join('\n') + '\n');
