// Origins of the outside services the page reaches: the maker's web site, the hosted
// backend, the TMDB API and its images. The build fixes them. The test build's host may
// move them at start-up (the stories run the stand-in world on whatever port is free) and
// hands the new ones over in `globalThis.__lumoOrigenes` before this bundle runs; the
// release bundle never looks there (the test is folded away at build time). Imported by
// its own path, not through plataforma/index.ts: the stand-in world runs page modules that
// import that index under plain Node, where `import.meta.env` does not exist.

export interface OrigenesServicios {
  web: string;
  backend: string;
  tmdbApi: string;
  tmdbImagenes: string;
}

type Dados = Partial<Record<keyof OrigenesServicios, unknown>>;

/** Read at call time, so unit tests can change the build settings they stub. */
export function origenesServicios(): OrigenesServicios {
  const compilados: OrigenesServicios = {
    web: import.meta.env.VITE_LUMO_WEB_ORIGEN ?? "",
    backend: import.meta.env.VITE_LUMO_BACKEND_ORIGEN ?? "",
    tmdbApi: import.meta.env.VITE_LUMO_TMDB_API_ORIGEN ?? "",
    tmdbImagenes: import.meta.env.VITE_LUMO_TMDB_IMAGENES_ORIGEN ?? "",
  };
  if (import.meta.env.VITE_LUMO_PRUEBA !== "1") return compilados;
  const dados = (globalThis as { __lumoOrigenes?: unknown }).__lumoOrigenes;
  if (typeof dados !== "object" || dados === null) return compilados;
  const d = dados as Dados;
  const o = { ...compilados };
  for (const k of Object.keys(o) as (keyof OrigenesServicios)[]) {
    const v = d[k];
    if (typeof v === "string") o[k] = v;
  }
  return o;
}
