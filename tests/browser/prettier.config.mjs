// The formatter's settings for the page's scripts and style sheet and for
// its tests; .ci/run checks them. The tests keep single quotes.
export default {
  printWidth: 100,
  overrides: [{ files: '*.mjs', options: { singleQuote: true, printWidth: 120 } }],
};
