// Bundles src/host.jsx with its packages into the drawing editor page: host.html (small; it
// names the script and the stylesheet), host.js, host.css, the script's parts under chunks/ and
// the editor's fonts under fonts/, all beside host.html. The program serves each as its own file
// from its page scheme, so the web view parses the script as a script; what the editor loads
// on demand (other languages, diagram import, a font a drawing uses) is fetched only when asked.
// Nothing is fetched from anywhere else.
//   node build.mjs <output host.html>
import * as esbuild from "esbuild";
import { copyFileSync, readFileSync, mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const output = process.argv[2];
if (!output) {
  console.error("usage: node build.mjs <output host.html>");
  process.exit(2);
}

const FONT_REFERENCE = /(["'])\.\/fonts\/([A-Za-z0-9_-]+)\/([A-Za-z0-9_.-]+\.woff2)\1/g;
// The page's own origin: the program's page scheme and host.
const PAGE_ORIGIN = "orvik-canvas://canvas-host";
const outputDir = path.dirname(output);
const fontsOut = path.join(outputDir, "fonts");
const chunksOut = path.join(outputDir, "chunks");
const bundleRoot = path.join(here, "out");

// The editor package names its fonts as "./fonts/<family>/<file>.woff2" and, when it cannot
// load them from beside the page, asks a public CDN. An absolute address on the page's own
// origin is the only one it then tries; each named font is copied beside the page.
const fonts = new Map();
const localFonts = {
  name: "local-editor-fonts",
  setup(build) {
    build.onLoad({ filter: /[\\/]@excalidraw[\\/]excalidraw[\\/]dist[\\/]prod[\\/].*\.js$/ }, (args) => {
      const source = readFileSync(args.path, "utf8");
      const fontsDir = path.join(path.dirname(args.path), "fonts");
      const contents = source.replace(FONT_REFERENCE, (_, quote, family, file) => {
        fonts.set(`${family}/${file}`, path.join(fontsDir, family, file));
        return `${quote}${PAGE_ORIGIN}/fonts/${family}/${file}${quote}`;
      });
      return { contents, loader: "js" };
    });
  },
};

const result = await esbuild.build({
  entryPoints: [path.join(here, "src", "host.jsx")],
  bundle: true,
  // Modules split at the editor's own dynamic imports, so only what the page starts with is
  // parsed at start.
  format: "esm",
  minify: true,
  splitting: true,
  write: false,
  outdir: bundleRoot,
  entryNames: "[name]",
  chunkNames: "chunks/[name]-[hash]",
  assetNames: "fonts/ui/[name]-[hash]",
  conditions: ["production"],
  platform: "browser",
  target: ["chrome108"],
  jsx: "automatic",
  // No module address: the editor keeps its work on the page's own thread, as it did in one
  // classic script.
  define: { "process.env.NODE_ENV": '"production"', "import.meta.env": "{}", "import.meta.url": "undefined" },
  // The stylesheet's interface fonts are files of their own, fetched when text uses them.
  loader: { ".woff2": "file", ".png": "dataurl", ".svg": "dataurl" },
  plugins: [localFonts],
  metafile: true,
  logLevel: "error",
  legalComments: "none",
});

// host.js and host.css, and the other files by their paths below the page.
let script = "";
let style = "";
const parts = [];
for (const file of result.outputFiles) {
  const name = path.relative(bundleRoot, file.path).split(path.sep).join("/");
  if (name === "host.js") {
    script = file.text;
  } else if (name === "host.css") {
    style = file.text;
  } else if (name.startsWith("chunks/") || name.startsWith("fonts/ui/")) {
    parts.push([name, file]);
  } else {
    throw new Error(`the bundle produced an unexpected file: ${name}`);
  }
}
if (!script) {
  throw new Error("the bundle produced no script");
}
const partName = (output) => path.relative(bundleRoot, path.resolve(process.cwd(), output)).split(path.sep).join("/");
// The parts host.js imports at start, fetched beside it rather than after it is read; and the
// page's language, which the editor imports before it draws anything but its loading text.
const startParts = result.metafile.outputs[path.relative(process.cwd(), path.join(bundleRoot, "host.js"))].imports
  .filter((entry) => entry.kind === "import-statement")
  .map((entry) => partName(entry.path));
const languagePart = Object.entries(result.metafile.outputs).find(([, output]) =>
  Object.keys(output.inputs).some((input) => /[\\/]locales[\\/]zh-CN-[A-Za-z0-9]+\.js$/.test(input)),
);
if (!languagePart) {
  throw new Error("the bundle has no part for the page's language (zh-CN)");
}
startParts.push(partName(languagePart[0]));
// host.js itself too: as an async script in the body it is fetched at low priority, only once
// the head's files have arrived.
const preloads = ["host.js", ...startParts].map((name) => `<link rel="modulepreload" href="${name}">`).join("\n");
const scripts = [script, ...parts.filter(([name]) => name.endsWith(".js")).map(([, file]) => file.text)];
if (scripts.some((text) => text.includes("./fonts/"))) {
  throw new Error("a font is still referenced by a relative path");
}

// The web view's fetch() takes no address of the page's own scheme, which the editor uses to
// read a font it embeds in a copied drawing; such a read goes through XMLHttpRequest instead.
const fetchShim = `(function () {
  var own = "${PAGE_ORIGIN}/";
  var nativeFetch = window.fetch.bind(window);
  window.fetch = function (input, init) {
    var url = typeof input === "string" ? input : input instanceof URL ? input.href : (input && input.url) || "";
    try { url = new URL(url, location.href).href; } catch (e) { return nativeFetch(input, init); }
    if (url.indexOf(own) !== 0) { return nativeFetch(input, init); }
    return new Promise(function (resolve, reject) {
      var request = new XMLHttpRequest();
      request.open("GET", url);
      request.responseType = "arraybuffer";
      request.onload = function () {
        var status = request.status >= 200 && request.status <= 599 ? request.status : 200;
        resolve(new Response(request.response, { status: status,
          headers: { "Content-Type": request.getResponseHeader("Content-Type") || "" } }));
      };
      request.onerror = function () { reject(new TypeError("Failed to fetch")); };
      request.send();
    });
  };
})();`;

// The initial scene is the one value the program fills in per page: a marker in the last inline
// script, read by host.js. The script is loaded async, so the editor starts while a large scene
// still arrives.
const page = `<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src data: blob:; connect-src 'self' data: blob:; worker-src blob: data:">
<title>Canvas</title>
<style>html,body,#root{margin:0;padding:0;width:100%;height:100%;overflow:hidden}</style>
<link rel="stylesheet" href="host.css">
${preloads}
<script>${fetchShim}</script>
</head>
<body>
<div id="root"></div>
<script type="module" async src="host.js"></script>
<script>window.OrvikInitialSceneBase64 = "__ORVIK_INITIAL_SCENE_BASE64_VALUE__";</script>
</body>
</html>
`;

mkdirSync(outputDir, { recursive: true });
rmSync(fontsOut, { recursive: true, force: true });
rmSync(chunksOut, { recursive: true, force: true });
for (const [name, source] of fonts) {
  mkdirSync(path.dirname(path.join(fontsOut, name)), { recursive: true });
  copyFileSync(source, path.join(fontsOut, name));
}
writeFileSync(path.join(outputDir, "host.js"), script);
writeFileSync(path.join(outputDir, "host.css"), style);
for (const [name, file] of parts) {
  mkdirSync(path.dirname(path.join(outputDir, name)), { recursive: true });
  writeFileSync(path.join(outputDir, name), file.contents);
}
// Last: the page is what the build checks for.
writeFileSync(output, page);
console.log(
  `canvas host page: ${output} (script ${(script.length / 1048576).toFixed(1)} MB, ${parts.length} parts, ${fonts.size} fonts)`,
);
