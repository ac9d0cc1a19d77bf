// Minifies the page's script with terser (Debian's node-terser): its local
// names shortened and its code compressed; the names the page and the
// module share stay as they are.
//   node minify_script.js IN OUT
'use strict';
const fs = require('fs');
const {minify} = require('terser');

const [source, target] = process.argv.slice(2);
minify(fs.readFileSync(source, 'utf8'), {compress: {passes: 2}, mangle: true, ecma: 2017})
  .then((result) => fs.writeFileSync(target, result.code))
  .catch((error) => {
    console.error('minify_script: ' + source + ': ' + error.message);
    process.exitCode = 1;
  });
