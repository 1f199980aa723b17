// Addresses of the maker's web site that the "Mi dispositivo" panel shows and opens.
import { origenesServicios } from "../plataforma/origenes";
import { svgQr } from "./qr";

function origenWeb(): string {
  return origenesServicios().web;
}

export function direccionPanelListas(): string {
  return `${origenWeb()}/gestionar-lista.html`;
}

export function direccionPrivacidad(): string {
  return `${origenWeb()}/privacidad.html`;
}

export function direccionAvisoLegal(): string {
  return `${origenWeb()}/aviso-legal.html`;
}

/** The panel page with this device's codes filled in, as the QR code opens it. */
export function direccionPanelConCodigos(deviceId: string, claveGestion: string): string {
  return `${direccionPanelListas()}#d=${deviceId}&c=${claveGestion}`;
}

/** What the QR code of the panel is for, as a screen reader says it. */
export const ETIQUETA_QR_PANEL =
  "Código QR que abre en el móvil el panel de listas de este aparato, con el código y la clave ya puestos";

/** The 128-pixel QR code of that address, or null when it cannot be drawn (too long). */
export function qrDelPanel(deviceId: string, claveGestion: string): string | null {
  try {
    return svgQr(direccionPanelConCodigos(deviceId, claveGestion), 128, ETIQUETA_QR_PANEL);
  } catch {
    return null;
  }
}
