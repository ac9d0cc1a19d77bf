// Minifies the page's script with terser (Debian's node-terser): its names
// shortened, the top level's too, and its code compressed; unused top-level
// functions and values are dropped.
//   node minify_script.js IN OUT
'use strict';
const fs = require('fs');
const {minify} = require('terser');

// The script's top-level names that the page and its tests read as globals
// (every other name the page shares is a property, which keeps its name).
const SHARED_GLOBALS = ['Module'];

// The unsafe options taken assume what holds for this script: no function
// written as a property (`{open: function () {...}}`) or without a name is
// called with `new`. terser's `unsafe` does not hold: it spoils the names the
// storage sets aside that are not whole UTF-16 (the odd-names scenario).
const OPTIONS = {
  ecma: 2017,
  toplevel: true,
  compress: {passes: 3, unsafe_methods: true, unsafe_arrows: true, hoist_funs: true},
  mangle: {toplevel: true, reserved: SHARED_GLOBALS},
  format: {wrap_func_args: false},
};

const [source, target] = process.argv.slice(2);
minify(fs.readFileSync(source, 'utf8'), OPTIONS)
  .then((result) => fs.writeFileSync(target, result.code))
  .catch((error) => {
    console.error('minify_script: ' + source + ': ' + error.message);
    process.exitCode = 1;
  });
