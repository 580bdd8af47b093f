// The linter's rules for the page's scripts and its tests. Run from the
// top of the source tree, as .ci/run does:
//   tests/browser/node_modules/.bin/eslint -c tests/browser/eslint.config.mjs web tests/browser tests/web
import js from '@eslint/js';
import globals from 'globals';

const strict = {
  eqeqeq: 'error',
  'no-var': 'error',
  'prefer-const': 'error',
  'no-shadow': 'error',
  'no-implicit-globals': 'error',
};

export default [
  { ignores: ['tests/browser/node_modules/'] },
  js.configs.recommended,
  // The page's scripts: ES modules, each importing what it takes from the
  // others, bundled into the page's one script by esbuild.
  {
    files: ['web/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
    rules: strict,
  },
  {
    files: ['tests/**/*.mjs'],
    ignores: ['tests/browser/in-page.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node } },
    rules: strict,
  },
  // What the browser cases run in the page: the page's globals, not
  // Node.js's.
  {
    files: ['tests/browser/in-page.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser } },
    rules: strict,
  },
];
