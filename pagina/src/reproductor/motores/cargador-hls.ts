// hls.js loader that reads every playlist, key and segment through the streaming proxy.
// It returns the final address after redirects ("X-Url-Final"), so hls.js resolves a
// playlist's relative addresses against the server that really answered. No time-out and
// no retry of its own: the proxy ends stalls, hls.js does the retrying.
import type {
  Loader,
  LoaderCallbacks,
  LoaderConfiguration,
  LoaderContext,
  LoaderStats,
} from "hls.js/dist/hls.js";
import { urlPorProxy, urlPorProxyYa } from "../proxy";

function estadisticasNuevas(): LoaderStats {
  return {
    aborted: false,
    loaded: 0,
    retry: 0,
    total: 0,
    chunkCount: 0,
    bwEstimate: 0,
    loading: { start: 0, first: 0, end: 0 },
    parsing: { start: 0, end: 0 },
    buffering: { start: 0, first: 0, end: 0 },
  };
}

export class CargadorProxy implements Loader<LoaderContext> {
  context: LoaderContext | null = null;
  stats: LoaderStats = estadisticasNuevas();
  private control: AbortController | null = null;

  load(
    context: LoaderContext,
    _config: LoaderConfiguration,
    callbacks: LoaderCallbacks<LoaderContext>,
  ): void {
    this.context = context;
    const control = new AbortController();
    this.control = control;
    const stats = this.stats;
    stats.loading.start = performance.now();
    void (async () => {
      try {
        // Sent in this same turn when the proxy's address is known (see urlPorProxyYa).
        const url = urlPorProxyYa(context.url) ?? (await urlPorProxy(context.url));
        const r = await fetch(url, { signal: control.signal });
        stats.loading.first = performance.now();
        if (r.status < 200 || r.status > 299) throw new Error(`HTTP ${r.status}`);
        const data =
          context.responseType === "arraybuffer" ? await r.arrayBuffer() : await r.text();
        stats.loading.end = performance.now();
        stats.loaded = stats.total = typeof data === "string" ? data.length : data.byteLength;
        if (control.signal.aborted) return;
        if (typeof data !== "string") this.mirar?.(data);
        callbacks.onSuccess(
          { url: r.headers.get("X-Url-Final") ?? context.url, data, code: r.status },
          stats,
          context,
          null,
        );
      } catch (e) {
        if (control.signal.aborted) return;
        const texto = e instanceof Error && e.message ? e.message : "Error al descargar.";
        callbacks.onError({ code: 0, text: texto }, context, null, stats);
      }
    })();
  }

  /** Shown every binary body (a segment or a key) before hls.js takes it over (to its worker). */
  protected mirar: ((datos: ArrayBuffer) => void) | null = null;

  abort(): void {
    this.control?.abort();
    this.stats.aborted = true;
  }

  destroy(): void {
    this.abort();
    this.context = null;
  }
}

/** The proxy loader that also shows every binary body to `verBytes` first. */
export function cargadorQueMira(verBytes: (datos: ArrayBuffer) => void): typeof CargadorProxy {
  return class extends CargadorProxy {
    protected override mirar = verBytes;
  };
}
