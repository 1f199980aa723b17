// Wall-clock times of a panel in its own time zone (panels read timeshift starts that way).

function partes(instante: number, zona: string): Record<string, number> {
  const p = new Intl.DateTimeFormat("en-US", {
    timeZone: zona,
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    second: "2-digit",
    hourCycle: "h23",
  }).formatToParts(new Date(instante));
  return Object.fromEntries(p.filter((x) => x.type !== "literal").map((x) => [x.type, Number(x.value)]));
}

/** Milliseconds that `zona` is ahead of UTC at an instant. */
function desfase(instante: number, zona: string): number {
  const p = partes(instante, zona);
  return Date.UTC(p.year!, p.month! - 1, p.day!, p.hour!, p.minute!, p.second!) - Math.floor(instante / 1000) * 1000;
}

/**
 * The instant of a wall-clock time in `zona`: the earlier one when the clock goes back and
 * that time happens twice, the offset from before the change when it goes forward and skips it.
 */
export function instanteEnZona(anio: number, mes: number, dia: number, hora: number, minuto: number, zona: string): number {
  const comoUtc = Date.UTC(anio, mes - 1, dia, hora, minuto);
  // Offsets change at most once in a day: the ones half a day either side are the candidates.
  const candidatos = [-1, 1].map((s) => comoUtc - desfase(comoUtc + s * 43_200_000, zona));
  const validos = candidatos.filter((t) => t + desfase(t, zona) === comoUtc);
  return validos.length ? Math.min(...validos) : candidatos[0]!;
}

/** "YYYY-MM-DD HH:MM:SS" of an instant in `zona`, as panels write their clock. */
export function textoEnZona(instante: number, zona: string): string {
  const p = partes(instante, zona);
  const d = (n: number | undefined) => String(n).padStart(2, "0");
  return `${p.year}-${d(p.month)}-${d(p.day)} ${d(p.hour)}:${d(p.minute)}:${d(p.second)}`;
}
