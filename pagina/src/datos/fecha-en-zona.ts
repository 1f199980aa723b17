// The wall-clock parts of an instant, in UTC or in a time zone, as catch-up addresses write
// them. No imports: the M3U reader's worker uses it too.

const dos = (n: number) => String(n).padStart(2, "0");

/** Year (four digits), month, day, hours, minutes and seconds, each zero-padded. */
export interface Partes {
  Y: string;
  m: string;
  d: string;
  H: string;
  M: string;
  S: string;
}

export function partesUtc(ms: number): Partes {
  const f = new Date(ms);
  return {
    Y: String(f.getUTCFullYear()).padStart(4, "0"),
    m: dos(f.getUTCMonth() + 1),
    d: dos(f.getUTCDate()),
    H: dos(f.getUTCHours()),
    M: dos(f.getUTCMinutes()),
    S: dos(f.getUTCSeconds()),
  };
}

/** Wall-clock parts of an instant in `zona`, or on the device's clock without one. */
export function partesEnZona(ms: number, zona: string | null): Partes {
  if (zona) {
    try {
      const p = new Intl.DateTimeFormat("en-US", {
        timeZone: zona,
        year: "numeric",
        month: "2-digit",
        day: "2-digit",
        hour: "2-digit",
        minute: "2-digit",
        second: "2-digit",
        hourCycle: "h23",
      }).formatToParts(new Date(ms));
      const v = (t: string) => p.find((x) => x.type === t)?.value ?? "00";
      return {
        Y: v("year").padStart(4, "0"),
        m: v("month"),
        d: v("day"),
        H: v("hour"),
        M: v("minute"),
        S: v("second"),
      };
    } catch {
      // A zone this platform does not know: the device's own clock, as without one.
    }
  }
  const f = new Date(ms);
  return {
    Y: String(f.getFullYear()).padStart(4, "0"),
    m: dos(f.getMonth() + 1),
    d: dos(f.getDate()),
    H: dos(f.getHours()),
    M: dos(f.getMinutes()),
    S: dos(f.getSeconds()),
  };
}
