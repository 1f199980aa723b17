import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// The host serves the built files from its private origin; every asset link must be
// absolute ("/assets/…"), and the bundle stays one script, one style sheet and the logo.
export default defineConfig({
  base: "/",
  plugins: [react()],
  build: {
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: false,
    cssCodeSplit: false,
    rollupOptions: {
      output: {
        entryFileNames: "assets/index-[hash].js",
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
