// Minifies the page for the site: its inline scripts by terser (local names
// and code; the names the scripts share stay), its styles and its comments
// dropped; the markup itself is left as it is.
//   node minify_page.js IN OUT
'use strict';
const fs = require('fs');
const {minify} = require('terser');

const [source, target] = process.argv.slice(2);

async function main() {
  const parts = fs.readFileSync(source, 'utf8').split(/(<script>[\s\S]*?<\/script>|<style>[\s\S]*?<\/style>)/);
  for (let i = 0; i < parts.length; i++) {
    const script = parts[i].match(/^<script>([\s\S]*)<\/script>$/);
    const style = parts[i].match(/^<style>([\s\S]*)<\/style>$/);
    if (script) {
      parts[i] = '<script>' + (await minify(script[1], {compress: {passes: 2}, mangle: true})).code + '</script>';
    } else if (style) {
      parts[i] = '<style>' + style[1].replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s*\n\s*/g, '\n').trim() + '</style>';
    } else {
      parts[i] = parts[i].replace(/<!--[\s\S]*?-->\n?/g, '');
    }
  }
  fs.writeFileSync(target, parts.join(''));
}

main().catch((error) => {
  console.error('minify_page: ' + source + ': ' + error.message);
  process.exitCode = 1;
});
