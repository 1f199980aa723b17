// How the picture fits its frame: five modes cycled by a button and a key, remembered per
// channel. The frame is measured by the screen; the rule says the box the <video> takes in
// it and the object-fit that fills the box. No DOM, no React.

export type ModoAjuste = "ajustar" | "rellenar" | "estirar" | "16:9" | "4:3";

/** Cycle order. */
export const MODOS_AJUSTE: readonly ModoAjuste[] = [
  "ajustar",
  "rellenar",
  "estirar",
  "16:9",
  "4:3",
];

const NOMBRES: Record<ModoAjuste, string> = {
  ajustar: "Ajustar",
  rellenar: "Rellenar",
  estirar: "Estirar",
  "16:9": "16:9",
  "4:3": "4:3",
};

export function nombreAjuste(m: ModoAjuste): string {
  return NOMBRES[m];
}

export function siguienteAjuste(m: ModoAjuste): ModoAjuste {
  const i = MODOS_AJUSTE.indexOf(m);
  return MODOS_AJUSTE[(i + 1) % MODOS_AJUSTE.length]!;
}

/** A stored mode, or «Ajustar» for anything else (an older or damaged value). */
export function leerAjuste(v: unknown): ModoAjuste {
  return typeof v === "string" && (MODOS_AJUSTE as readonly string[]).includes(v)
    ? (v as ModoAjuste)
    : "ajustar";
}

export interface CajaAjuste {
  /** Size and offset of the <video> inside the frame, in CSS pixels. */
  ancho: number;
  alto: number;
  izquierda: number;
  arriba: number;
  objectFit: "contain" | "cover" | "fill";
}

/**
 * The box of the <video> in a frame of `ancho` × `alto`: the whole frame for «Ajustar»
 * (letterboxed, `contain`), «Rellenar» (cropped, `cover`) and «Estirar» (`fill`); for a
 * forced shape, the largest box of that shape centred in the frame, the picture stretched
 * into it (`fill`: the shape is the point). Checked in this web view: `object-fit` is honoured
 * without compositing.
 */
export function cajaAjuste(m: ModoAjuste, ancho: number, alto: number): CajaAjuste {
  const w = Number.isFinite(ancho) && ancho > 0 ? ancho : 0;
  const h = Number.isFinite(alto) && alto > 0 ? alto : 0;
  if (m === "ajustar" || m === "rellenar" || m === "estirar") {
    const objectFit = m === "ajustar" ? "contain" : m === "rellenar" ? "cover" : "fill";
    return { ancho: w, alto: h, izquierda: 0, arriba: 0, objectFit };
  }
  const proporcion = m === "16:9" ? 16 / 9 : 4 / 3;
  const cabeAncho = h * proporcion <= w;
  const bw = cabeAncho ? Math.round(h * proporcion) : w;
  const bh = cabeAncho ? h : Math.round(w / proporcion);
  return {
    ancho: bw,
    alto: bh,
    izquierda: Math.floor((w - bw) / 2),
    arriba: Math.floor((h - bh) / 2),
    objectFit: "fill",
  };
}
