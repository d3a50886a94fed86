// Bundles src/host.jsx with its packages into one self-contained page: the stylesheet in a
// <style>, the script in one <script>, every font as a data: URL. Nothing is split, and the
// page requests nothing.
//   node build.mjs <output host.html>
import * as esbuild from "esbuild";
import { readFileSync, mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
  console.error("usage: node build.mjs <output host.html>");
  process.exit(2);
}

const FONT_REFERENCE = /(["'])\.\/fonts\/([A-Za-z0-9_-]+)\/([A-Za-z0-9_.-]+\.woff2)\1/g;

// The editor package names its fonts as "./fonts/<family>/<file>.woff2" and, when it cannot
// load them from beside the page, asks a public CDN. Inlining them keeps every font local.
const inlineFonts = {
  name: "inline-editor-fonts",
  setup(build) {
    build.onLoad({ filter: /[\\/]@excalidraw[\\/]excalidraw[\\/]dist[\\/]prod[\\/].*\.js$/ }, (args) => {
      const source = readFileSync(args.path, "utf8");
      const fontsDir = path.join(path.dirname(args.path), "fonts");
      const contents = source.replace(FONT_REFERENCE, (_, quote, family, file) => {
        const bytes = readFileSync(path.join(fontsDir, family, file));
        return `${quote}data:font/woff2;base64,${bytes.toString("base64")}${quote}`;
      });
      return { contents, loader: "js" };
    });
  },
};

const result = await esbuild.build({
  entryPoints: [path.join(here, "src", "host.jsx")],
  bundle: true,
  format: "iife",
  minify: true,
  splitting: false,
  write: false,
  outdir: path.join(here, "out"),
  conditions: ["production"],
  platform: "browser",
  target: ["chrome108"],
  jsx: "automatic",
  define: { "process.env.NODE_ENV": '"production"', "import.meta.env": "{}" },
  loader: { ".woff2": "dataurl", ".png": "dataurl", ".svg": "dataurl" },
  plugins: [inlineFonts],
  logLevel: "error",
  legalComments: "none",
});

let script = "";
let style = "";
for (const file of result.outputFiles) {
  if (file.path.endsWith(".js")) {
    script += file.text;
  } else if (file.path.endsWith(".css")) {
    style += file.text;
  }
}
if (!script) {
  throw new Error("the bundle produced no script");
}
if (script.includes("./fonts/") || style.includes("./fonts/")) {
  throw new Error("a font is still referenced by a relative path");
}

// Inside an HTML <script>/<style> element only "</script"/"</style" end it early.
const scriptText = script.replace(/<\/script/gi, "<\\/script");
const styleText = style.replace(/<\/style/gi, "<\\/style");

const page = `<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; font-src data:; img-src data: blob:; connect-src data: blob:; worker-src blob: data:">
<title>Canvas</title>
<style>html,body,#root{margin:0;padding:0;width:100%;height:100%;overflow:hidden}</style>
<style>${styleText}</style>
</head>
<body>
<div id="root"></div>
<script>${scriptText}</script>
</body>
</html>
`;

mkdirSync(path.dirname(output), { recursive: true });
writeFileSync(output, page);
console.log(`canvas host page: ${output} (${(page.length / 1048576).toFixed(1)} MB)`);
