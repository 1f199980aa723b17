import { parseArgs } from "node:util";
import { VARIANTES, type Variante } from "./actualizaciones/sitio.ts";
import { iniciarMundo, PUERTO_POR_DEFECTO } from "./mundo.ts";

const AYUDA = `Uso: npm start -- [opciones]

  --puerto N              puerto principal (por defecto ${PUERTO_POR_DEFECTO}; 0 = uno libre)
  --puerto-secundario N   segundo puerto, destino de las redirecciones (por defecto el principal + 1)
  --canales N             canales en directo del panel (por defecto 40)
  --peliculas N           películas (por defecto 24)
  --series N              series (por defecto 8)
  --manifiesto VARIANTE   manifiesto inicial: ${VARIANTES.join(", ")}
  --cache CARPETA         dónde guardar los medios generados

Escribe «mundo listo en http://127.0.0.1:PUERTO» cuando ya responde.`;

function entero(nombre: string, v: string | undefined): number | undefined {
  if (v === undefined) return undefined;
  const n = Number(v);
  if (!Number.isInteger(n) || n < 0) {
    console.error(`--${nombre} necesita un entero no negativo`);
    process.exit(2);
  }
  return n;
}

const { values } = parseArgs({
  options: {
    puerto: { type: "string" },
    "puerto-secundario": { type: "string" },
    canales: { type: "string" },
    peliculas: { type: "string" },
    series: { type: "string" },
    manifiesto: { type: "string" },
    cache: { type: "string" },
    ayuda: { type: "boolean", short: "h" },
  },
});
if (values.ayuda) {
  console.log(AYUDA);
  process.exit(0);
}
if (values.manifiesto !== undefined && !(VARIANTES as readonly string[]).includes(values.manifiesto)) {
  console.error(`--manifiesto: variante desconocida; hay: ${VARIANTES.join(", ")}`);
  process.exit(2);
}

const tamano = {
  ...(values.canales !== undefined && { canales: entero("canales", values.canales) }),
  ...(values.peliculas !== undefined && { peliculas: entero("peliculas", values.peliculas) }),
  ...(values.series !== undefined && { series: entero("series", values.series) }),
};

try {
  const mundo = await iniciarMundo({
    puerto: entero("puerto", values.puerto),
    puertoSecundario: entero("puerto-secundario", values["puerto-secundario"]),
    cache: values.cache,
    tamano,
    variante: values.manifiesto as Variante | undefined,
  });
  const salir = () => {
    mundo.cerrar().finally(() => process.exit(0));
  };
  process.once("SIGINT", salir);
  process.once("SIGTERM", salir);
  console.log(`mundo listo en ${mundo.origen}`);
  console.log(`(segundo puerto: ${mundo.origenSecundario}; rutas y mandos: herramientas/mundo/README.md)`);
} catch (e) {
  console.error(`mundo: no se ha podido arrancar: ${(e as Error).message}`);
  process.exit(1);
}
