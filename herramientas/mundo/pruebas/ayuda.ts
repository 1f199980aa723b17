import { after, before } from "node:test";
import { iniciarMundo, type Mundo } from "../src/mundo.ts";

/** A world on free ports for the tests of one file, closed when the file ends. */
export function mundoDePrueba(): () => Mundo {
  let mundo: Mundo | undefined;
  before(async () => {
    mundo = await iniciarMundo({ puerto: 0, tamano: { canales: 12, peliculas: 8, series: 8 }, avisar: () => {} });
  });
  after(async () => {
    await mundo?.cerrar();
  });
  return () => mundo!;
}

export async function traerJson(url: string, init?: RequestInit): Promise<{ estado: number; cuerpo: any }> {
  const r = await fetch(url, init);
  const t = await r.text();
  return { estado: r.status, cuerpo: t ? JSON.parse(t) : null };
}
