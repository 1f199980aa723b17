import js from "@eslint/js";
import globals from "globals";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const sinReact = {
  group: ["react", "react-dom", "react/*", "react-dom/*"],
  message: "datos/ y nube/ no usan React.",
};
const sinNube = {
  group: ["**/nube", "**/nube/**"],
  message: "datos/ no importa nube/: nube/ se apoya en datos/, nunca al revés.",
};

export default tseslint.config(
  { ignores: ["dist"] },
  {
    extends: [js.configs.recommended, ...tseslint.configs.recommended],
    files: ["**/*.{ts,tsx}"],
    languageOptions: { ecmaVersion: 2022, globals: globals.browser },
    plugins: { "react-hooks": reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      // Effects that drop late answers list their dependencies too.
      "react-hooks/exhaustive-deps": ["warn", { additionalHooks: "useEffectVigente" }],
    },
  },
  {
    // The data layers are pure TypeScript: no React, no DOM.
    files: ["src/datos/**/*.ts", "src/nube/**/*.ts"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [sinReact] }],
      "no-restricted-globals": ["error", "window", "document"],
    },
  },
  {
    // datos/ is the bottom floor: nube/ builds on it, never the reverse (the page injects
    // the panel's services into the list manager).
    files: ["src/datos/**/*.ts"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [sinReact, sinNube] }],
    },
  },
);
