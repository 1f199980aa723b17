import type { Contexto } from "./contexto.ts";
import type { Enrutador } from "./http/servidor.ts";
import { noEncontrado, type Respuesta } from "./http/tipos.ts";

/** Plain playlist servers for "m3u_url" lists; the streams are the panel's own (account demo). */

function respuestaM3u(cuerpo: string | Buffer, charset = "utf-8"): Respuesta {
  return { estado: 200, cabeceras: { "Content-Type": `audio/x-mpegurl; charset=${charset}` }, cuerpo };
}

function basica(o: string): string {
  const v = `${o}/live/demo/demo`;
  return [
    // Its full guide: the same programmes as the panel's short guide, gzipped.
    `#EXTM3U x-tvg-url="${o}/guias/mundo.xml.gz"`,
    `#EXTINF:-1 tvg-id="mundo1.es" tvg-name="Mundo Noticias HD" tvg-logo="${o}/imagenes/logo/1.png" group-title="Noticias",Mundo Noticias HD`,
    `${v}/1.m3u8`,
    `#EXTINF:-1 tvg-id="mundo2.es" tvg-logo="${o}/imagenes/logo/2.png" group-title="Deportes",Mundo Deportes`,
    `${v}/2.ts`,
    `#EXTINF:-1 group-title="Cine",Mundo Cine (redirigido)`,
    `${v}/3.m3u8`,
    `#EXTINF:-1 tvg-logo="${o}/imagenes/logo/4.png" group-title="Música",Mundo Música AC-3`,
    `${v}/4.ts`,
    `#EXTINF:-1 group-title="Documentales",Mundo Documentales HEVC`,
    `${v}/5.ts`,
    "",
  ].join("\n");
}

/** The quirks real playlists have, each with the outcome the page should reach noted beside it. */
function rara(o: string): string {
  const v = `${o}/live/demo/demo`;
  const lineas = [
    `#EXTM3U x-tvg-url="${o}/xmltv.php"`,
    // Quoted comma in the group, commas in the title: splits at the first comma after the quote.
    `#EXTINF:-1 tvg-id="a" tvg-name="Canal Coma" tvg-logo="" group-title="Noticias, Actualidad",Canal con coma, en el título`,
    `${v}/1.m3u8`,
    // Empty title: the name comes from tvg-name; empty group: "Sin categoría".
    `#EXTINF:-1 tvg-name="Solo tvg-name" group-title="",`,
    `${v}/2.ts`,
    // A lower-case header is a comment: the address after it has no header and is dropped.
    `#extinf:-1,Cabecera en minúsculas`,
    `${v}/6.ts`,
    // Films and episodes mixed in: dropped as not live.
    `#EXTINF:-1 group-title="Películas",Película mezclada`,
    `${o}/movie/demo/demo/1001.mp4`,
    `#EXTINF:-1 group-title="Series",Episodio mezclado`,
    `${o}/series/demo/demo/101051.mkv`,
    // Upper-case attribute names, and a player directive between header and address.
    `#EXTINF:-1 TVG-LOGO="${o}/imagenes/logo/4.png" Group-Title="Música",Atributos en mayúsculas`,
    `#EXTVLCOPT:http-user-agent=VLC/3.0.18`,
    `${v}/4.ts`,
    // Two headers in a row: only the second pairs with the address.
    `#EXTINF:-1 tvg-name="Primera",Primera cabecera`,
    `#EXTINF:-1 tvg-name="Segunda",Segunda cabecera`,
    `${v}/5.ts`,
    // An address without a header: dropped.
    `${v}/7.ts`,
    // An unbalanced quote before the comma: no title, so tvg-name gives the name.
    `#EXTINF:-1 tvg-name="Comilla sin cerrar" group-title="Sin cerrar,Título tras la comilla`,
    `${v}/8.m3u8`,
    // Neither title nor tvg-name: "Canal sin nombre"; ".mp4" only in the query stays live.
    `#EXTINF:-1,`,
    `${v}/9.m3u8?ficha=a.mp4`,
    "   ",
    "",
    // An upper-case film extension: dropped.
    `#EXTINF:-1 tvg-name="Vídeo MKV",Película en mayúsculas`,
    `${v}/10.MKV`,
  ];
  return "\uFEFF" + lineas.join("\r\n") + "\r\n";
}

function generada(o: string, n: number): string {
  const partes = ["#EXTM3U\n"];
  for (let i = 1; i <= n; i++) {
    partes.push(`#EXTINF:-1 tvg-id="gen${i}" tvg-logo="${o}/imagenes/logo/${i}.png" group-title="Grupo ${1 + (i % 50)}",Canal generado ${i}\n`);
    partes.push(`${o}/live/demo/demo/${1 + ((i - 1) % 5)}.ts?n=${i}\n`);
  }
  return partes.join("");
}

/**
 * About `mb` megabytes of playlist as large providers serve it: four entries in five are
 * films and episodes (dropped as not live), every entry with the long attributes real
 * playlists carry. Kept once made: making 100 MB takes about a second.
 */
const grandes = new Map<string, Buffer>();
function grande(o: string, mb: number): Buffer {
  const clave = `${o} ${mb}`;
  const hecha = grandes.get(clave);
  if (hecha) return hecha;
  const objetivo = mb * 1024 * 1024;
  const partes: Buffer[] = [Buffer.from("#EXTM3U\n")];
  let total = 0;
  for (let i = 1; total < objetivo; i++) {
    const tipo = i % 5;
    const grupo = tipo === 0 ? `Directo ${1 + ((i / 5) % 40)}` : tipo % 2 ? `Cine ${1 + (i % 120)}` : `Series ${1 + (i % 90)}`;
    const direccion =
      tipo === 0 ? `${o}/live/demo/demo/${1 + ((i / 5) % 5)}.ts?n=${i}` : tipo % 2 ? `${o}/movie/demo/demo/${100000 + i}.mkv` : `${o}/series/demo/demo/${200000 + i}.mp4`;
    const nombre = tipo === 0 ? `Canal grande ${i / 5}` : `Entrada generada número ${i}`;
    const linea = `#EXTINF:-1 tvg-id="g${i}.prov" tvg-name="${nombre}" tvg-logo="${o}/imagenes/poster/pelicula/${i}.png" group-title="${grupo}",${nombre}\n${direccion}\n`;
    const b = Buffer.from(linea);
    partes.push(b);
    total += b.length;
  }
  const cuerpo = Buffer.concat(partes);
  grandes.clear();
  grandes.set(clave, cuerpo);
  return cuerpo;
}

export function registrarM3u(e: Enrutador, ctx: Contexto): void {
  const o = () => ctx.origen();
  e.agregar("GET", "/listas/basica.m3u", () => respuestaM3u(basica(o())));
  e.agregar("GET", "/listas/rara.m3u", () => respuestaM3u(rara(o())));
  e.agregar("GET", "/listas/solo-peliculas.m3u", () =>
    respuestaM3u(`#EXTM3U\n#EXTINF:-1,Solo película\n${o()}/movie/demo/demo/1001.mp4\n#EXTINF:-1,Otra\n${o()}/movie/demo/demo/1002.mkv\n`),
  );
  e.agregar("GET", "/listas/vacia.m3u", () => respuestaM3u(""));
  e.agregar("GET", "/listas/no-es-lista.txt", () => ({
    estado: 200,
    cabeceras: { "Content-Type": "text/plain; charset=utf-8" },
    cuerpo: "Esto no es una lista de reproducción.\nSolo texto.\n",
  }));
  // Accented names in Latin-1 bytes: the program reads UTF-8 and shows replacement characters.
  e.agregar("GET", "/listas/latin1.m3u", () =>
    respuestaM3u(Buffer.from(`#EXTM3U\n#EXTINF:-1 group-title="Información",Televisión Española\n${o()}/live/demo/demo/1.m3u8\n`, "latin1"), "iso-8859-1"),
  );
  e.agregar("GET", "/listas/grande.m3u", (pet) => {
    const mb = Number(pet.url.searchParams.get("mb") ?? "100");
    if (!Number.isInteger(mb) || mb < 1 || mb > 400) return noEncontrado();
    return respuestaM3u(grande(o(), mb));
  });
  e.agregar("GET", "/listas/generada.m3u", (pet) => {
    const n = Number(pet.url.searchParams.get("canales") ?? "1000");
    if (!Number.isInteger(n) || n < 0 || n > 1_000_000) return noEncontrado();
    return respuestaM3u(generada(o(), n));
  });
}
