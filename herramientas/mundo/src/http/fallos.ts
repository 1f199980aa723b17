/**
 * Fault knobs. A request carries them in a path prefix "/__fallo/<spec>/..." or in the query
 * parameter "__fallo=<spec>"; a rule registered through the control routes attaches them to
 * every request of a route (optionally only N times). <spec> is a comma list of items:
 *
 *   redirigir:N           N chained 302 redirections (absolute Location) before the answer
 *   redirigir-relativo:N  the same with a path-only Location
 *   otro-puerto           one 302 to the same address on the world's second port
 *   sin-location          a 302 without Location
 *   estado:CODE           answer CODE with a short body instead of the route's answer
 *   html                  answer 200 with an HTML page instead of the route's answer
 *   retraso:MS            wait MS before sending the head
 *   estancar:MS[@BYTES]   after BYTES of body (default 1024) stop sending for MS
 *   cortar:BYTES          reset the connection after BYTES of body (0: before the head)
 *   lento:BPS             send the body at about BPS bytes per second
 *   bucle                 a 302 to the very same address, for ever (a redirect loop)
 *   sin-fin               the route's body over and over without end (no Content-Length)
 *   cabecera-larga:BYTES  one extra header line "X-Relleno" with a value of BYTES bytes
 */
export interface Fallos {
  redirigir?: number;
  redirigirRelativo?: number;
  otroPuerto?: boolean;
  sinLocation?: boolean;
  estado?: number;
  html?: boolean;
  retrasoMs?: number;
  estancar?: { ms: number; bytes: number };
  cortarBytes?: number;
  lentoBps?: number;
  bucle?: boolean;
  sinFin?: boolean;
  cabeceraLarga?: number;
}

export class ErrorDeFallo extends Error {}

function entero(nombre: string, valor: string | undefined, min = 0): number {
  const n = Number(valor);
  if (valor === undefined || valor === "" || !Number.isInteger(n) || n < min) {
    throw new ErrorDeFallo(`Valor no válido para «${nombre}»: ${valor ?? "(falta)"}`);
  }
  return n;
}

export function parsearFallos(spec: string): Fallos {
  const f: Fallos = {};
  for (const item of spec.split(",").map((s) => s.trim()).filter(Boolean)) {
    const [nombre, valor] = item.split(":", 2) as [string, string | undefined];
    switch (nombre) {
      case "redirigir":
        f.redirigir = entero(nombre, valor);
        break;
      case "redirigir-relativo":
        f.redirigirRelativo = entero(nombre, valor);
        break;
      case "otro-puerto":
        f.otroPuerto = true;
        break;
      case "sin-location":
        f.sinLocation = true;
        break;
      case "estado":
        f.estado = entero(nombre, valor, 100);
        break;
      case "html":
        f.html = true;
        break;
      case "retraso":
        f.retrasoMs = entero(nombre, valor);
        break;
      case "estancar": {
        const [ms, bytes] = (valor ?? "").split("@");
        f.estancar = { ms: entero(nombre, ms), bytes: bytes === undefined ? 1024 : entero(nombre, bytes) };
        break;
      }
      case "cortar":
        f.cortarBytes = entero(nombre, valor);
        break;
      case "lento":
        f.lentoBps = entero(nombre, valor, 1);
        break;
      case "bucle":
        f.bucle = true;
        break;
      case "sin-fin":
        f.sinFin = true;
        break;
      case "cabecera-larga":
        f.cabeceraLarga = entero(nombre, valor, 1);
        break;
      default:
        throw new ErrorDeFallo(`Mando de fallo desconocido: ${nombre}`);
    }
  }
  return f;
}

export function escribirFallos(f: Fallos): string {
  const partes: string[] = [];
  if (f.redirigir) partes.push(`redirigir:${f.redirigir}`);
  if (f.redirigirRelativo) partes.push(`redirigir-relativo:${f.redirigirRelativo}`);
  if (f.otroPuerto) partes.push("otro-puerto");
  if (f.sinLocation) partes.push("sin-location");
  if (f.estado !== undefined) partes.push(`estado:${f.estado}`);
  if (f.html) partes.push("html");
  if (f.retrasoMs !== undefined) partes.push(`retraso:${f.retrasoMs}`);
  if (f.estancar) partes.push(`estancar:${f.estancar.ms}@${f.estancar.bytes}`);
  if (f.cortarBytes !== undefined) partes.push(`cortar:${f.cortarBytes}`);
  if (f.lentoBps !== undefined) partes.push(`lento:${f.lentoBps}`);
  if (f.bucle) partes.push("bucle");
  if (f.sinFin) partes.push("sin-fin");
  if (f.cabeceraLarga !== undefined) partes.push(`cabecera-larga:${f.cabeceraLarga}`);
  return partes.join(",");
}

/** A rule of the control routes: knobs for every request that matches, `veces` times. */
export interface ReglaFallo {
  id: number;
  metodo?: string;
  /** Path prefix. */
  ruta?: string;
  /** Regular expression over the path, instead of or besides the prefix. */
  patron?: string;
  /** Query members that must be present with these values. */
  consulta?: Record<string, string>;
  fallo: string;
  veces?: number;
}

export class ReglasDeFallo {
  private reglas: (ReglaFallo & { fallos: Fallos; regex?: RegExp })[] = [];
  private siguienteId = 1;

  agregar(regla: Omit<ReglaFallo, "id">): ReglaFallo {
    const fallos = parsearFallos(regla.fallo);
    if (!regla.ruta && !regla.patron) throw new ErrorDeFallo("Falta «ruta» o «patron».");
    const patron = regla.patron ? new RegExp(regla.patron) : undefined;
    const completa = { ...regla, id: this.siguienteId++, fallos, regex: patron };
    this.reglas.push(completa);
    return this.describir(completa);
  }

  quitarTodas(): void {
    this.reglas = [];
  }

  listar(): ReglaFallo[] {
    return this.reglas.map((r) => this.describir(r));
  }

  /** Knobs of the first matching rule, counting one use of it. */
  tomar(metodo: string, url: URL): Fallos | undefined {
    const i = this.reglas.findIndex((r) => coincide(r, metodo, url));
    if (i < 0) return undefined;
    const regla = this.reglas[i]!;
    if (regla.veces !== undefined) {
      regla.veces -= 1;
      if (regla.veces <= 0) this.reglas.splice(i, 1);
    }
    return regla.fallos;
  }

  private describir(r: ReglaFallo & { fallos: Fallos; regex?: RegExp }): ReglaFallo {
    const { fallos: _f, regex: _r, ...resto } = r;
    return resto;
  }
}

function coincide(r: ReglaFallo & { regex?: RegExp }, metodo: string, url: URL): boolean {
  if (r.metodo && r.metodo.toUpperCase() !== metodo) return false;
  if (r.ruta && !url.pathname.startsWith(r.ruta)) return false;
  if (r.regex && !r.regex.test(url.pathname)) return false;
  for (const [k, v] of Object.entries(r.consulta ?? {})) {
    if (url.searchParams.get(k) !== v) return false;
  }
  return true;
}
