// What the controls change on the element, and the volume kept in web storage between
// runs (applied to every new element).
import { CLAVE_SILENCIADO, CLAVE_VOLUMEN, leerSilenciado, leerVolumen } from "./reglas";

function leer(clave: string): string | null {
  try {
    return localStorage.getItem(clave);
  } catch {
    return null;
  }
}

export function restaurarVolumen(video: HTMLVideoElement): void {
  video.volume = leerVolumen(leer(CLAVE_VOLUMEN));
  video.muted = leerSilenciado(leer(CLAVE_SILENCIADO));
}

export function guardarVolumen(video: HTMLVideoElement): void {
  try {
    // The element keeps a single-precision value (0.35 reads back as 0.3499999940395355);
    // the slider moves in steps of 0.05, so two decimals keep the user's choice.
    localStorage.setItem(CLAVE_VOLUMEN, String(Math.round(video.volume * 100) / 100));
    localStorage.setItem(CLAVE_SILENCIADO, video.muted ? "1" : "0");
  } catch {
    // A full or refused storage only loses the setting.
  }
}

/** The mute button: unmutes (from volume 0 to 0.5) or mutes, then stores both values. */
export function alternarSilencio(video: HTMLVideoElement): void {
  if (video.muted || video.volume === 0) {
    video.muted = false;
    if (video.volume === 0) video.volume = 0.5;
  } else video.muted = true;
  guardarVolumen(video);
}

/** The slider: sets the volume (above 0 also unmutes), then stores both values. */
export function fijarVolumen(video: HTMLVideoElement, v: number): void {
  video.volume = v;
  if (v > 0) video.muted = false;
  guardarVolumen(video);
}

export function irA(video: HTMLVideoElement, segundos: number): void {
  video.currentTime = segundos;
}

export function alternarReproduccion(video: HTMLVideoElement): void {
  if (video.paused) video.play().catch(() => {});
  else video.pause();
}
