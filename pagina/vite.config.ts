import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";

// The early reading of the stored lists (src/temprano.ts) is an entry of its own, loaded by
// index.html before the app's bundle: a script of the HTML would be folded into the bundle
// and wait for it.
function scriptTemprano(): Plugin {
  return {
    name: "lumo-script-temprano",
    transformIndexHtml: {
      order: "post",
      handler(html, ctx) {
        const trozo = Object.values(ctx.bundle ?? {}).find(
          (c) => c.type === "chunk" && c.isEntry && c.name === "temprano",
        );
        if (!trozo) return html;
        // Scripts of type module run in document order: this one goes before the bundle.
        const etiqueta = `<script type="module" crossorigin src="/${trozo.fileName}"></script>`;
        return html.replace(/<script type="module"/, `${etiqueta}\n    <script type="module"`);
      },
    },
  };
}

// The host serves the built files from its private origin; every asset link must be
// absolute ("/assets/…"), and the bundle stays one script (with the early reading and the
// small module it shares with the bundle), one style sheet and the logo.
export default defineConfig({
  base: "/",
  plugins: [react(), scriptTemprano()],
  build: {
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: {
      input: { index: "index.html", temprano: "src/temprano.ts" },
      output: {
        entryFileNames: "assets/[name]-[hash].js",
        assetFileNames: "assets/[name]-[hash][extname]",
      },
    },
  },
  test: {
    globals: true,
    environment: "jsdom",
    setupFiles: ["./src/pruebas-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
  },
});
