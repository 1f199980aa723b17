// What this web view does with several audio tracks, text tracks, playback speed and
// object-fit, with nothing of the app around it. Each experiment writes one JSON line to
// /informe; "frecuencia" is the loudest frequency of what the element plays, read through a
// Web Audio analyser (the world's Spanish tracks are a 600 Hz tone, the English 1000 Hz).
"use strict";
const marco = document.getElementById("marco");
const estado = document.getElementById("estado");
const espera = (ms) => new Promise((r) => setTimeout(r, ms));

function informar(datos) {
  estado.textContent = datos.paso || datos.experimento || "";
  return fetch("/informe", { method: "POST", body: JSON.stringify(datos) }).catch(() => {});
}

let contexto = null;
function nuevoVideo() {
  marco.textContent = "";
  const v = document.createElement("video");
  v.muted = false;
  v.autoplay = true;
  marco.appendChild(v);
  return v;
}

/** Hooks an analyser to the element; returns a function that reads the loudest frequency. */
function oido(video) {
  try {
    contexto = contexto || new AudioContext();
    const fuente = contexto.createMediaElementSource(video);
    const analizador = contexto.createAnalyser();
    analizador.fftSize = 8192;
    fuente.connect(analizador);
    analizador.connect(contexto.destination);
    const datos = new Float32Array(analizador.frequencyBinCount);
    return async () => {
      if (contexto.state !== "running") await contexto.resume().catch(() => {});
      // several reads half a second apart: the peak that wins most often
      const votos = {};
      for (let i = 0; i < 6; i++) {
        await espera(400);
        analizador.getFloatFrequencyData(datos);
        let mejor = 0;
        for (let k = 1; k < datos.length; k++) if (datos[k] > datos[mejor]) mejor = k;
        const hz = datos[mejor] === -Infinity || datos[mejor] < -100 ? 0 : Math.round((mejor * contexto.sampleRate) / analizador.fftSize);
        votos[hz] = (votos[hz] || 0) + 1;
      }
      return Object.entries(votos).sort((a, b) => b[1] - a[1])[0][0] * 1;
    };
  } catch (e) {
    return async () => `sin analizador: ${e}`;
  }
}

function pistasDe(lista) {
  if (!lista) return "no existe";
  return Array.from(lista, (t) => ({ id: t.id, kind: t.kind, label: t.label, language: t.language, enabled: t.enabled, selected: t.selected }));
}

function textos(video) {
  return Array.from(video.textTracks, (t) => ({
    kind: t.kind, label: t.label, language: t.language, mode: t.mode,
    cues: t.cues ? t.cues.length : null,
    activas: t.activeCues ? Array.from(t.activeCues, (c) => c.text) : null,
    // where the cues sit on the element's clock, to compare with currentTime
    extremos: t.cues && t.cues.length ? [0, t.cues.length - 1].map((i) => [t.cues[i].startTime, t.cues[i].endTime, t.cues[i].text]) : null,
  }));
}

async function esperarReproduccion(video, ms = 15000) {
  const fin = Date.now() + ms;
  while (Date.now() < fin && !(video.currentTime > 0.5 && video.readyState >= 3)) await espera(200);
  return { tiempo: video.currentTime, readyState: video.readyState, error: video.error && video.error.code };
}

async function archivo(nombre, url) {
  const video = nuevoVideo();
  const escuchar = oido(video);
  video.src = url;
  video.play().catch(() => {});
  const arranque = await esperarReproduccion(video);
  await espera(1500);
  const antes = { audio: pistasDe(video.audioTracks), videoTracks: pistasDe(video.videoTracks), texto: textos(video), frecuencia: await escuchar() };
  await informar({ experimento: nombre, paso: "inicio", arranque, ...antes });
  // switch to the second sound track the way the standard says: enable it, disable the first
  if (video.audioTracks && video.audioTracks.length > 1) {
    video.audioTracks[1].enabled = true;
    video.audioTracks[0].enabled = false;
    await espera(2500);
    await informar({ experimento: nombre, paso: "pista 2 activada", audio: pistasDe(video.audioTracks), tiempo: video.currentTime, frecuencia: await escuchar() });
  }
  if (video.textTracks.length) {
    video.textTracks[0].mode = "showing";
    await espera(2500);
    await informar({ experimento: nombre, paso: "subtítulos showing", texto: textos(video), tiempo: video.currentTime });
    // the cue on screen against the clock, twice a second
    const muestras = [];
    for (let i = 0; i < 8; i++) {
      const t = video.textTracks[0];
      muestras.push([Number(video.currentTime.toFixed(2)), t.cues.length, Array.from(t.activeCues || [], (c) => c.text).join("|")]);
      await espera(500);
    }
    await informar({ experimento: nombre, paso: "cues activas", muestras });
    // back over seconds whose cues already arrived: they are kept in the track
    video.currentTime = 3.5;
    await espera(1500);
    const t = video.textTracks[0];
    await informar({ experimento: nombre, paso: "vuelta a 3,5 s", tiempo: video.currentTime, cues: t.cues.length, activas: Array.from(t.activeCues || [], (c) => c.text) });
    await informar({ captura: `${nombre}-subtitulos-vuelta` });
    await informar({ captura: `${nombre}-subtitulos` });
    await espera(1500);
  }
  return video;
}

async function velocidad(url) {
  for (const [preserva, ritmo] of [[true, 1.5], [false, 1.5], [true, 0.5], [false, 0.5], [true, 2]]) {
    const video = nuevoVideo();
    const escuchar = oido(video);
    video.src = url;
    video.play().catch(() => {});
    await esperarReproduccion(video);
    video.preservesPitch = preserva;
    video.playbackRate = ritmo;
    await espera(1500);
    const t0 = video.currentTime;
    const f = await escuchar();
    const t1 = video.currentTime;
    await informar({ experimento: "velocidad", paso: `preservesPitch ${preserva}, ${ritmo}×`, existe: "preservesPitch" in video, playbackRate: video.playbackRate, frecuencia: f, avance: Number((t1 - t0).toFixed(2)) });
  }
}

async function conHls(url) {
  const video = nuevoVideo();
  const escuchar = oido(video);
  const hls = new Hls({ debug: false });
  const eventos = [];
  for (const ev of [Hls.Events.AUDIO_TRACKS_UPDATED, Hls.Events.AUDIO_TRACK_SWITCHED, Hls.Events.SUBTITLE_TRACKS_UPDATED, Hls.Events.SUBTITLE_TRACK_SWITCH, Hls.Events.ERROR])
    hls.on(ev, (e, d) => eventos.push(e + (d && d.details ? ":" + d.details : "")));
  hls.loadSource(url);
  hls.attachMedia(video);
  video.play().catch(() => {});
  const arranque = await esperarReproduccion(video, 25000);
  await espera(2000);
  const pistasHls = () => ({
    audioTracks: hls.audioTracks.map((t) => ({ id: t.id, name: t.name, lang: t.lang, default: t.default, channels: t.channels })),
    audioTrack: hls.audioTrack,
    subtitleTracks: hls.subtitleTracks.map((t) => ({ id: t.id, name: t.name, lang: t.lang })),
    subtitleTrack: hls.subtitleTrack,
  });
  await informar({ experimento: "hls", paso: "inicio", arranque, ...pistasHls(), elemento: pistasDe(video.audioTracks), texto: textos(video), frecuencia: await escuchar() });
  hls.audioTrack = 1;
  await espera(6000);
  await informar({ experimento: "hls", paso: "audioTrack = 1", ...pistasHls(), tiempo: video.currentTime, frecuencia: await escuchar() });
  hls.subtitleTrack = 0;
  hls.subtitleDisplay = true;
  await espera(6000);
  await informar({ experimento: "hls", paso: "subtitleTrack = 0", ...pistasHls(), texto: textos(video), tiempo: video.currentTime });
  await informar({ captura: "hls-subtitulos" });
  await espera(1500);
  hls.subtitleTrack = -1;
  await espera(1500);
  await informar({ experimento: "hls", paso: "subtitleTrack = -1", texto: textos(video), eventos });
  hls.destroy();
}

async function conMpegts(url) {
  const video = nuevoVideo();
  const escuchar = oido(video);
  const p = mpegts.createPlayer({ type: "mpegts", isLive: true, url }, { enableWorker: false, lazyLoad: false });
  const eventos = [];
  let info = null;
  p.on(mpegts.Events.MEDIA_INFO, (i) => (info = i));
  p.on(mpegts.Events.ERROR, (t, d, x) => eventos.push(`${t}:${d}:${x && x.msg}`));
  p.attachMediaElement(video);
  p.load();
  video.play().catch(() => {});
  const arranque = await esperarReproduccion(video, 20000);
  await espera(1500);
  const api = Object.getOwnPropertyNames(Object.getPrototypeOf(p)).filter((n) => /audio|track|program/i.test(n));
  await informar({
    experimento: "mpegts", paso: "inicio", arranque,
    mediaInfo: info && { audioCodec: info.audioCodec, audioChannelCount: info.audioChannelCount, mimeType: info.mimeType, hasAudio: info.hasAudio },
    metodosDePistas: api, elemento: pistasDe(video.audioTracks), frecuencia: await escuchar(), eventos,
  });
  p.destroy();
}

async function ajustes(url) {
  const video = nuevoVideo();
  video.src = url;
  video.muted = true;
  video.play().catch(() => {});
  await esperarReproduccion(video);
  const modos = [
    ["contain", {}], ["cover", {}], ["fill", {}],
    // forcing an aspect: the box is shaped and the picture stretched into it
    ["16-9", { aspectRatio: "16 / 9", height: "auto", objectFit: "fill" }],
    ["4-3", { aspectRatio: "4 / 3", height: "auto", objectFit: "fill" }],
  ];
  for (const [nombre, estilo] of modos) {
    video.removeAttribute("style");
    video.style.objectFit = estilo.objectFit || nombre;
    Object.assign(video.style, estilo);
    video.pause();
    await espera(800);
    await informar({ experimento: "object-fit", paso: nombre, calculado: getComputedStyle(video).objectFit, caja: [video.clientWidth, video.clientHeight] });
    await informar({ captura: `ajuste-${nombre}` });
    await espera(1500);
  }
}

(async () => {
  const q = new URLSearchParams(location.search);
  const solo = q.get("solo");
  const pasos = {
    mkv: () => archivo("mkv", "/movie/demo/demo/1007.mkv"),
    mp4: () => archivo("mp4", "/movie/demo/demo/1007.mp4"),
    hls: () => conHls("/live/demo/demo/11.m3u8"),
    mpegts: () => conMpegts("/live/demo/demo/10.ts"),
    velocidad: () => velocidad("/movie/demo/demo/1007.mp4"),
    ajustes: () => ajustes("/movie/demo/demo/1001.mp4"),
  };
  for (const [nombre, f] of Object.entries(pasos)) {
    if (solo && !solo.split(",").includes(nombre)) continue;
    try {
      await f();
    } catch (e) {
      await informar({ experimento: nombre, error: String(e && e.stack || e) });
    }
  }
  await informar({ fin: true });
})();
