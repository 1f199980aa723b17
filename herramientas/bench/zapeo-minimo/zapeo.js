// Two MSE engines switched on one page in a loop, with nothing of the app around them.
// Query: ?modo=MODO&semilla=N&min=MS&max=MS&motores=ts|hls
//   modo=elemento  every zap tears down the engine and starts the next one on the same
//                  <video>, as the player does (hls.destroy(); mpegts destroy + worker end)
//   modo=nuevo     a fresh <video> per zap (the old one is emptied and removed)
//   modo=fijo      HLS: the element is put at the live start before the first append
//   modo=ambos     fijo, and the element is emptied before the engine's teardown, so that
//                  the libraries find their MediaSource closed and do not end its stream
// The page reports every second to /latido; the driver counts crashes and hangs from that.
"use strict";
const q = new URLSearchParams(location.search);
const MODO = q.get("modo") || "elemento";
// pauses between zaps, ms: log-uniform between these two
const PAUSA_MIN = Number(q.get("min") || 100);
const PAUSA_MAX = Number(q.get("max") || 3000);
let semilla = Number(q.get("semilla") || 1) >>> 0;
function azar() {
  // xorshift32: the same seed gives the same sequence of channels and pauses
  semilla ^= semilla << 13; semilla >>>= 0;
  semilla ^= semilla >>> 17;
  semilla ^= semilla << 5; semilla >>>= 0;
  return semilla / 4294967296;
}

const CANALES = [
  { motor: "hls", url: "/live/demo/demo/1.m3u8" },
  { motor: "ts", url: "/live/demo/demo/2.ts" },
  { motor: "hls", url: "/live/demo/demo/7.m3u8" },
  { motor: "ts", url: "/live/demo/demo/4.ts" }, // AC-3 sound: MSE refuses that track
  { motor: "ts", url: "/live/nadie/nadie/6.ts" }, // 401: a channel that fails
  { motor: "hls", url: "/formatos/mpeg2/index.m3u8" }, // a video the engines cannot play
];

// ?motores=ts keeps only the MPEG-TS channels (hls: only HLS)
if (q.get("motores")) CANALES.splice(0, CANALES.length, ...CANALES.filter((c) => c.motor === q.get("motores")));

let video = document.querySelector("video");
let detener = null;
let zaps = 0;
let arranques = 0;
let imagenes = 0;
let errores = 0;
let canalActual = null;
let ultimaImagen = 0;
// Seeks the libraries make, and those made before the element had a frame (readyState < 2):
// WebKit answers a seek by flushing its media source's streams from the page's thread.
let busquedas = 0;
let busquedasSinImagen = 0;
// …and of those, the ones made with media already appended: WebKit then flushes a pipeline
// that is still being built (before any sample entered it, its flush only clears a queue)
let busquedasTrasDatos = 0;
function contarBusquedas(v) {
  v.addEventListener("seeking", () => {
    busquedas++;
    if (v.readyState < 2) busquedasSinImagen++;
    if (v.readyState < 2 && v.buffered.length > 0) busquedasTrasDatos++;
  });
}
contarBusquedas(video);

function iniciarHls(url) {
  const h = new Hls({ enableWorker: true, backBufferLength: 60 });
  h.on(Hls.Events.ERROR, (_e, d) => {
    if (!d.fatal) return;
    errores++;
    if (d.type === Hls.ErrorTypes.NETWORK_ERROR) h.startLoad();
    else if (d.type === Hls.ErrorTypes.MEDIA_ERROR) h.recoverMediaError();
    else h.destroy();
  });
  if (MODO === "fijo" || MODO === "ambos") {
    // Go to the live start before the first append, so hls.js has no start seek to make
    // once media is in the pipeline (its media time is the playlist's time).
    h.once(Hls.Events.LEVEL_LOADED, (_e, d) => {
      const inicio = h.liveSyncPosition;
      if (d.details.live && inicio != null && video.buffered.length === 0) video.currentTime = inicio;
    });
  }
  h.loadSource(url);
  h.attachMedia(video);
  return () => h.destroy();
}

function iniciarTs(url) {
  const j = mpegts.createPlayer(
    { type: "mse", isLive: true, url: new URL(url, location.href).href },
    { enableWorker: true, lazyLoad: false, autoCleanupSourceBuffer: true },
  );
  j.on(mpegts.Events.ERROR, () => errores++);
  j.attachMediaElement(video);
  j.load();
  return () => {
    const w = j._player_engine && j._player_engine._transmuxer && j._player_engine._transmuxer._worker;
    try {
      j.destroy();
    } finally {
      if (w && typeof w.terminate === "function") {
        w.terminate();
        if (typeof w.objectURL === "string") URL.revokeObjectURL(w.objectURL);
      }
    }
  };
}

function nuevoVideo() {
  const viejo = video;
  video = document.createElement("video");
  video.playsInline = true;
  contarBusquedas(video);
  viejo.removeAttribute("src");
  viejo.load();
  viejo.replaceWith(video);
}

function zap() {
  if (detener) {
    if (MODO === "ambos") {
      video.removeAttribute("src");
      video.load();
    }
    try { detener(); } catch (e) { errores++; }
    detener = null;
  }
  if (MODO === "nuevo") nuevoVideo();
  // alternate engines most of the time, sometimes stay on the same one
  let c;
  do c = CANALES[Math.floor(azar() * CANALES.length)];
  while (!q.get("motores") && canalActual && c.motor === canalActual.motor && azar() < 0.7);
  canalActual = c;
  zaps++;
  arranques++;
  detener = c.motor === "hls" ? iniciarHls(c.url) : iniciarTs(c.url);
  video.play().catch(() => {});
  // 100 ms to 3 s, log-uniform: most zaps fast, some long enough to see a picture
  const pausa = Math.round(PAUSA_MIN * Math.pow(PAUSA_MAX / PAUSA_MIN, azar()));
  setTimeout(zap, pausa);
}

function contarImagenes() {
  if (video.readyState >= 2 && video.currentTime !== ultimaImagen) {
    ultimaImagen = video.currentTime;
    imagenes++;
  }
}

setInterval(() => {
  contarImagenes();
  const cuerpo = JSON.stringify({ modo: MODO, zaps, arranques, imagenes, errores, busquedas, busquedasSinImagen, busquedasTrasDatos, canal: canalActual && canalActual.url });
  document.getElementById("estado").textContent = cuerpo;
  fetch("/latido", { method: "POST", body: cuerpo }).catch(() => {});
}, 1000);

zap();
