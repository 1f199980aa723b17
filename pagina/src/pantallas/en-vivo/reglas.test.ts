import type { CanalVisible, GrupoCanales, Programa } from "../../datos/tipos";
import {
  anadirDigito,
  canalDeNumero,
  canalVecino,
  categoriaDeCanal,
  avanzarMinusculas,
  filtrarCanales,
  horaCorta,
  minusculas,
  minusculasPara,
  programasEnVivo,
} from "./reglas";

function canal(id: string, nombre = `Canal ${id}`, grupo = "G"): CanalVisible {
  return {
    id,
    nombre,
    logo: null,
    grupo,
    url: `http://x/${id}.ts`,
    grupoClave: grupo,
    grupoMostrado: grupo,
    nombreMostrado: nombre,
    favorito: false,
    oculto: false,
  };
}

describe("anadirDigito", () => {
  it.each([
    ["", "2", "2"],
    ["2", "0", "20"],
    ["123", "4", "1234"],
    ["1234", "5", "2345"],
    ["0012", "3", "0123"],
  ])("%s + %s → %s", (antes, d, despues) => expect(anadirDigito(antes, d)).toBe(despues));
});

describe("canalDeNumero", () => {
  const vista = ["a", "b", "c"];
  it.each([
    ["1", "a"],
    ["3", "c"],
    ["0003", "c"],
    ["0", null],
    ["4", null],
    ["", null],
    ["9999", null],
  ])("%s → %s", (tecleado, esperado) => expect(canalDeNumero(vista, tecleado)).toBe(esperado));
});

describe("categoriaDeCanal", () => {
  const grupos: GrupoCanales[] = [
    { clave: "__recientes__", nombreMostrado: "🕒", canales: [canal("b")] },
    { clave: "Noticias", nombreMostrado: "Noticias", canales: [canal("a"), canal("b")] },
  ];
  it.each([
    ["un canal de los recientes elige la pseudocategoría, que va primero", "b", "__recientes__"],
    ["un canal solo en su grupo elige el grupo", "a", "Noticias"],
    ["un canal de una categoría oculta no elige ninguna", "z", null],
  ])("%s", (_c, id, clave) => expect(categoriaDeCanal(grupos, id)).toBe(clave));
});

describe("canalVecino", () => {
  const cat = [canal("a"), canal("b"), canal("c")];
  it.each([
    ["abajo desde el primero", "a", 1, "b"],
    ["abajo desde el último vuelve al primero", "c", 1, "a"],
    ["arriba desde el primero va al último", "a", -1, "c"],
    ["arriba desde el del medio", "b", -1, "a"],
    ["el canal que suena no está en la categoría", "z", 1, null],
  ] as const)("%s", (_c, actual, paso, esperado) =>
    expect(canalVecino(cat, actual, paso)?.id ?? null).toBe(esperado),
  );

  it("con un solo canal no hay vecino", () => {
    expect(canalVecino([canal("a")], "a", 1)).toBeNull();
  });
});

describe("filtrarCanales", () => {
  const cat = [
    canal("1", "La 1 HD"),
    canal("2", "Teledeporte"),
    canal("3", "ÉXITOS TV"),
    canal("4", "Canal 24h"),
  ];
  it.each([
    ["vacío deja la categoría tal cual", "", ["1", "2", "3", "4"]],
    ["solo espacios es vacío", "   ", ["1", "2", "3", "4"]],
    ["sin distinguir mayúsculas, recortado", "  TELE ", ["2"]],
    ["mayúsculas acentuadas", "éxitos", ["3"]],
    ["cifras", "24", ["4"]],
    ["cifras en varios", "1", ["1"]],
    ["nada coincide", "zzz", []],
  ])("%s", (_c, texto, ids) => expect(filtrarCanales(cat, texto).map((c) => c.id)).toEqual(ids));

  it("vacío devuelve la misma lista, sin copiarla", () => {
    expect(filtrarCanales(cat, " ")).toBe(cat);
  });

  // Each keystroke reuses what the previous text kept; a fresh copy of the category (its
  // own cache) gives the result from scratch.
  const nombres = [
    "Canal 1",
    "Canal 12",
    "CANAL 21",
    "Deportes 1",
    "La 1 HD",
    "Éxitos 12",
    "Canal 2",
  ];
  const desde0 = (texto: string) => {
    const copia = nombres.map((n, i) => canal(String(i), n));
    return filtrarCanales(copia, texto).map((c) => c.id);
  };
  it.each([
    ["letra a letra", ["c", "ca", "can", "canal", "canal 1", "canal 12"]],
    ["borrando hacia atrás", ["canal 12", "canal 1", "canal", "c"]],
    ["un texto que no contiene al anterior", ["canal 1", "éxitos", "1", "21", "2"]],
    ["quitar espacios no cambia nada", ["canal", "canal ", " canal  ", "canal 2"]],
    ["de nada a algo y vuelta", ["zz", "zzz", "z", "", "1"]],
    ["mayúsculas del usuario", ["É", "ÉX", "éxitos 1"]],
  ])("%s da lo mismo que filtrar desde cero", (_c, textos) => {
    const cat2 = nombres.map((n, i) => canal(String(i), n));
    for (const t of textos) expect(filtrarCanales(cat2, t).map((c) => c.id)).toEqual(desde0(t));
  });

  it("un resultado que no cambia es la misma lista, y si todos pasan es la categoría", () => {
    const todos = [canal("1", "Canal 1"), canal("2", "Canal 2")];
    expect(filtrarCanales(todos, "canal")).toBe(todos);
    const cat2 = nombres.map((n, i) => canal(String(i), n));
    const uno = filtrarCanales(cat2, "1");
    expect(filtrarCanales(cat2, "1 ")).toBe(uno);
    expect(uno).not.toBe(cat2);
    const doce = filtrarCanales(cat2, "12");
    expect(filtrarCanales(cat2, "l 12")).not.toBe(doce);
    expect(filtrarCanales(cat2, "al 12")).toEqual(filtrarCanales(cat2, "l 12"));
  });
});

describe("programasEnVivo", () => {
  const t = (min: number) => new Date(Date.UTC(2026, 0, 1, 20, min));
  const p = (a: number, b: number, titulo: string): Programa => ({
    inicio: t(a),
    fin: t(b),
    titulo,
    descripcion: "",
  });
  const guia = [p(0, 30, "A"), p(30, 60, "B"), p(60, 90, "C")];
  it.each([
    ["en mitad del primero", 10, "A", "B"],
    ["justo al empezar el segundo: ya no es el primero", 30, "B", "C"],
    ["en el último, sin siguiente", 75, "C", null],
    ["antes de todo: nada en emisión, el siguiente es el primero", -5, null, "A"],
    ["después de todo", 95, null, null],
  ])("%s", (_c, min, actual, siguiente) => {
    const r = programasEnVivo(guia, t(min).getTime());
    expect(r.actual?.titulo ?? null).toBe(actual);
    expect(r.siguiente?.titulo ?? null).toBe(siguiente);
  });

  it("un hueco en la guía deja el actual vacío y ofrece el siguiente", () => {
    const r = programasEnVivo([p(0, 20, "A"), p(40, 60, "B")], t(30).getTime());
    expect(r.actual).toBeNull();
    expect(r.siguiente?.titulo).toBe("B");
  });
});

describe("horaCorta", () => {
  it("dos cifras para horas y minutos", () => {
    expect(horaCorta(new Date(2026, 0, 1, 7, 5))).toBe("07:05");
  });
});

describe("minusculasPara", () => {
  const textos = [
    "İSTANBUL",
    "DIŞ Iı",
    "ΟΔΟΣ ΣΑΣ",
    "ÑANDÚ ÉXITO",
    "ǄUNGLA ẞ",
    "ÌÍĨ J\u0301 Į\u0301",
    "Canal 24h",
  ];
  it.each(["es-ES", "en-US", "de", "pt-BR", "lv", "trv", "tr-TR", "tr", "az-Latn-AZ", "lt-LT"])(
    "%s: lo mismo que toLocaleLowerCase",
    (idioma) => {
      const bajar = minusculasPara(idioma);
      for (const t of textos) expect(bajar(t)).toBe(t.toLocaleLowerCase(idioma));
    },
  );
});

describe("minusculas", () => {
  it("da un nombre por canal aunque un nombre traiga un salto de línea", () => {
    const raros = [canal("1", "ÁB\nC"), canal("2", "Dé")];
    expect(minusculas(raros)).toEqual(["áb\nc", "dé"]);
  });

  it.each([
    ["a trozos que no dividen la lista", 3],
    ["a trozos de uno", 1],
    ["de una vez", 100],
  ])("hechos %s dan los mismos nombres que de una vez", (_c, trozo) => {
    const muchos = Array.from({ length: 10 }, (_, i) => canal(String(i), `Canal ÑÚ ${i}`));
    let vueltas = 0;
    while (avanzarMinusculas(muchos, trozo)) vueltas++;
    expect(vueltas).toBe(Math.ceil(10 / trozo) - 1);
    expect(minusculas(muchos)).toEqual(muchos.map((c) => c.nombreMostrado.toLocaleLowerCase()));
  });

  it("un filtro a mitad de la preparación termina los nombres que faltan", () => {
    const muchos = Array.from({ length: 10 }, (_, i) => canal(String(i), `Canal ${i}`));
    avanzarMinusculas(muchos, 4);
    expect(filtrarCanales(muchos, "canal 9").map((c) => c.id)).toEqual(["9"]);
    expect(avanzarMinusculas(muchos, 4)).toBe(false);
  });
});
