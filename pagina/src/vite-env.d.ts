/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_LUMO_BACKEND_ORIGEN: string;
  readonly VITE_LUMO_BACKEND_CLAVE: string;
  readonly VITE_LUMO_WEB_ORIGEN: string;
  readonly VITE_LUMO_TMDB_API_ORIGEN: string;
  readonly VITE_LUMO_TMDB_IMAGENES_ORIGEN: string;
  readonly VITE_LUMO_TMDB_CLAVE: string;
  /** "1" only in the test build. */
  readonly VITE_LUMO_PRUEBA?: string;
}

interface ImportMeta {
  readonly env: ImportMetaEnv;
}
