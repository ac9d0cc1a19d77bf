// Minifies the page for the site: its inline scripts by terser (local names
// and code; the names the scripts share stay), its styles without comments
// and spaces, its comments dropped; the markup itself is left as it is. The
// page may set on Module only the properties the script reads from it
// (MODULE_API, comma-separated): another one would be ignored without a word,
// so it stops the build.
//   node minify_page.js IN OUT MODULE_API
'use strict';
const fs = require('fs');
const acorn = require('acorn');
const {minify} = require('terser');

const [source, target, moduleApi] = process.argv.slice(2);
const SCRIPT_OPTIONS = {compress: {passes: 3, unsafe_methods: true}, mangle: true, ecma: 2017};

// The properties a script sets on Module: in `var Module = {...}` and as
// `Module.name = ...`.
function moduleProperties(script) {
  const found = [];
  const visit = (node) => {
    if (!node || typeof node.type !== 'string') return;
    if (node.type === 'VariableDeclarator' && node.id.name === 'Module' && node.init &&
        node.init.type === 'ObjectExpression') {
      for (const property of node.init.properties) found.push(property.key.name || property.key.value);
    }
    if (node.type === 'AssignmentExpression' && node.left.type === 'MemberExpression' &&
        node.left.object.name === 'Module') {
      found.push(node.left.computed ? node.left.property.value : node.left.property.name);
    }
    for (const value of Object.values(node)) {
      if (Array.isArray(value)) value.forEach(visit);
      else if (value && typeof value === 'object') visit(value);
    }
  };
  visit(acorn.parse(script, {ecmaVersion: 2020}));
  return found;
}

// Spaces go where CSS needs none; the one before a ':' stays, since it
// makes a descendant of a pseudo-class (`#kobi-replays :focus-visible`).
function minifyStyle(style) {
  return style.replace(/\/\*[\s\S]*?\*\//g, '').replace(/\s+/g, ' ').replace(/\s*([{};,>])\s*/g, '$1')
    .replace(/:\s+/g, ':').replace(/;}/g, '}').trim();
}

async function main() {
  const allowed = new Set((moduleApi || '').split(',').filter(Boolean));
  const parts = fs.readFileSync(source, 'utf8').split(/(<script>[\s\S]*?<\/script>|<style>[\s\S]*?<\/style>)/);
  for (let i = 0; i < parts.length; i++) {
    const script = parts[i].match(/^<script>([\s\S]*)<\/script>$/);
    const style = parts[i].match(/^<style>([\s\S]*)<\/style>$/);
    if (script) {
      const unread = moduleProperties(script[1]).filter((name) => !allowed.has(name));
      if (unread.length) {
        throw new Error('the page sets Module.' + unread.join(', Module.') +
                        ', which the script does not read (add it to KOBI_MODULE_API in web/web.cmake)');
      }
      parts[i] = '<script>' + (await minify(script[1], SCRIPT_OPTIONS)).code + '</script>';
    } else if (style) {
      parts[i] = '<style>' + minifyStyle(style[1]) + '</style>';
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
