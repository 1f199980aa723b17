import { describe, expect, it } from "vitest";
import {
  decidir,
  rescatarFoco,
  type Contenedor,
  type Decision,
  type Direccion,
  type Escena,
  type Nodo,
} from "./geometria";

/** A node at x, y of size w × h; names make the tables readable. */
type Plano = Record<string, Nodo>;
function n(x: number, y: number, w: number, h: number, extra: Partial<Nodo> = {}): Nodo {
  return {
    caja: { izquierda: x, arriba: y, derecha: x + w, abajo: y + h },
    campoTexto: false,
    columna: null,
    contenedores: [],
    fijo: false,
    ...extra,
  };
}

function escena(plano: Plano, contenedores: Contenedor[] = [], hayColumnaCanales = false) {
  const nombres = Object.keys(plano);
  const e: Escena = { nodos: nombres.map((k) => plano[k]), contenedores, hayColumnaCanales };
  const nombre = (d: Decision) =>
    d.tipo === "mover"
      ? nombres[d.destino]
      : d.tipo === "desplazar"
        ? `desplazar ${d.hasta}`
        : d.tipo;
  return (desde: string | null, dir: Direccion, esEntrada = false, cursorAlFinal = false) =>
    nombre(
      decidir(
        e,
        { indice: desde === null ? null : nombres.indexOf(desde), esEntrada, cursorAlFinal },
        dir,
      ),
    );
}

// Home: two rows of three tiles, 200 × 120 with 20-pixel gaps.
const inicio = escena({
  envivo: n(0, 0, 200, 120),
  peliculas: n(220, 0, 200, 120),
  series: n(440, 0, 200, 120),
  cambiar: n(0, 140, 200, 120),
  ajustes: n(220, 140, 200, 120),
  cuenta: n(440, 140, 200, 120),
});

describe("rejilla sencilla", () => {
  it.each<[string | null, Direccion, string]>([
    ["envivo", "derecha", "peliculas"],
    ["envivo", "abajo", "cambiar"],
    ["ajustes", "arriba", "peliculas"],
    ["ajustes", "izquierda", "cambiar"],
    ["series", "derecha", "quieto"],
    ["envivo", "arriba", "quieto"],
    // With nothing focused: the top-left element for down and right, the bottom-right for up and left.
    [null, "abajo", "envivo"],
    [null, "derecha", "envivo"],
    [null, "arriba", "cuenta"],
    [null, "izquierda", "cuenta"],
  ])("desde %s hacia %s → %s", (desde, dir, esperado) => {
    expect(inicio(desde, dir)).toBe(esperado);
  });
});

describe("campos de texto", () => {
  // A form: a name field, a row with a text field beside a button, a submit button below.
  const formulario = escena({
    nombre: n(0, 0, 400, 40, { campoTexto: true }),
    url: n(0, 60, 300, 40, { campoTexto: true }),
    pegar: n(320, 60, 80, 40),
    enviar: n(0, 120, 200, 40),
  });
  it.each<[string, Direccion, boolean, string]>([
    ["enviar", "arriba", false, "url"],
    ["url", "arriba", false, "nombre"],
    ["nombre", "abajo", false, "url"],
    // The field beside it is skipped: the button below-left is the one to the left.
    ["pegar", "izquierda", false, "enviar"],
    ["enviar", "derecha", false, "pegar"],
    // Inside a field, left and right move the caret.
    ["url", "derecha", true, "ignorar"],
    ["url", "izquierda", true, "ignorar"],
    ["url", "abajo", true, "enviar"],
  ])("desde %s hacia %s (entrada: %s) → %s", (desde, dir, entrada, esperado) => {
    expect(formulario(desde, dir, entrada)).toBe(esperado);
  });

  it("izquierda y derecha sin nada enfocado no caen en un campo", () => {
    const solo = escena({
      campo: n(0, 0, 100, 40, { campoTexto: true }),
      boton: n(0, 60, 100, 40),
    });
    expect(solo(null, "derecha")).toBe("boton");
    const nadaMas = escena({ campo: n(0, 0, 100, 40, { campoTexto: true }) });
    expect(nadaMas(null, "izquierda")).toBe("quieto");
    expect(nadaMas(null, "abajo")).toBe("campo");
  });
});

describe("banda de alineación y zona muerta", () => {
  it.each<[number, string]>([
    // The aligned one is 20 px farther than the nearest: within the band, it wins.
    [30, "alineado"],
    [34, "alineado"],
    // 25 px farther: outside the band, the nearest wins.
    [35, "cercano"],
  ])("alineado a %i px frente a uno cruzado a 10 px → %s", (y, esperado) => {
    const ir = escena({
      c: n(100, 0, 100, 40),
      cercano: n(260, 50, 100, 40),
      alineado: n(120, 40 + y, 100, 40),
    });
    expect(ir("c", "abajo")).toBe(esperado);
  });

  it.each<[number, string]>([
    [1, "quieto"],
    [2, "b"],
  ])("un centro %i px más abajo", (dy, esperado) => {
    const ir = escena({ a: n(0, 0, 100, 40), b: n(200, dy, 100, 40) });
    expect(ir("a", "abajo")).toBe(esperado);
  });

  it("con distancias iguales decide el orden del documento", () => {
    const ir = escena({ c: n(100, 0, 100, 40), izq: n(0, 100, 50, 40), der: n(250, 100, 50, 40) });
    expect(ir("c", "abajo")).toBe("izq");
  });
});

describe("columnas del directo", () => {
  // Category column (scroll container 0) with the list switcher on top; channel column with
  // its filter field above its list (scroll container 1); the player to the right.
  const cont: Contenedor[] = [
    { desplazamiento: 0, total: 600, visible: 600 },
    { desplazamiento: 0, total: 3000, visible: 500 },
  ];
  const cat = (y: number) => n(0, y, 250, 40, { columna: "categorias", contenedores: [0] });
  const can = (y: number) => n(260, y, 280, 50, { columna: "canales", contenedores: [1] });
  const plano: Plano = {
    selector: n(0, 0, 250, 40, { columna: "categorias" }),
    cat1: cat(60),
    cat2: cat(100),
    cat9: cat(500),
    filtro: n(260, 0, 280, 40, { columna: "canales", campoTexto: true }),
    can1: can(50),
    can2: can(100),
    can3: can(150),
    reproductor: n(560, 0, 600, 340),
  };
  const ir = escena(plano, cont, true);

  it.each<[string, Direccion, string]>([
    // Right from anywhere in the category column: the first channel row, whatever its place.
    ["cat9", "derecha", "can1"],
    ["selector", "derecha", "can1"],
    ["cat1", "derecha", "can1"],
    // The filter field is reached from the first row upwards.
    ["can1", "arriba", "filtro"],
    ["filtro", "abajo", "can1"],
    ["can2", "izquierda", "cat2"],
    ["can1", "derecha", "reproductor"],
    // Down from the last drawn row wraps to the first row (never the filter field).
    ["can3", "abajo", "can1"],
    ["cat1", "arriba", "selector"],
  ])("desde %s hacia %s → %s", (desde, dir, esperado) => {
    expect(ir(desde, dir)).toBe(esperado);
  });

  describe("del filtro a la columna del reproductor", () => {
    const conReproductor = escena(
      {
        ...plano,
        reproductor: n(560, 0, 600, 40, { columna: "reproductor" }),
        volumen: n(560, 300, 100, 20, { columna: "reproductor", campoTexto: false }),
        franja1: n(560, 360, 600, 40, { columna: "reproductor" }),
      },
      cont,
      true,
    );
    it.each<[string, string, Direccion, boolean, string]>([
      ["cursor al final", "filtro", "derecha", true, "reproductor"],
      ["cursor en medio", "filtro", "derecha", false, "ignorar"],
      ["izquierda con el cursor al final", "filtro", "izquierda", true, "ignorar"],
      ["abajo con el cursor al final", "filtro", "abajo", true, "can1"],
    ])("%s: desde %s hacia %s → %s", (_, desde, dir, alFinal, esperado) => {
      expect(conReproductor(desde, dir, true, alFinal)).toBe(esperado);
    });
    it.each<[string, Direccion, string]>([
      // The channel rows beside are nearer, but up and down stay in the column.
      ["reproductor", "abajo", "volumen"],
      ["volumen", "abajo", "franja1"],
      ["franja1", "arriba", "volumen"],
      ["volumen", "izquierda", "can3"],
    ])("dentro de la columna del reproductor, desde %s hacia %s → %s", (desde, dir, esperado) => {
      expect(conReproductor(desde, dir)).toBe(esperado);
    });
    it("sin columna del reproductor, el campo se queda con la tecla", () => {
      expect(ir("filtro", "derecha", true, true)).toBe("ignorar");
    });
  });

  it("sin columna de canales, derecha desde las categorías busca por geometría", () => {
    const sinCanales = escena(plano, cont, false);
    expect(sinCanales("cat9", "derecha")).toBe("quieto");
  });

  it("con una sola fila dibujada, envolver no tiene destino", () => {
    const corta = escena({ filtro: plano.filtro, can1: plano.can1 }, cont, true);
    expect(corta("can1", "abajo")).toBe("quieto");
  });
});

describe("columnas de películas y series", () => {
  // Category column (scroll container 0) with rows from the top; the filter field above the
  // poster grid (scroll container 1), whose first cards start below the first category rows.
  const cont: Contenedor[] = [
    { desplazamiento: 0, total: 2000, visible: 600 },
    { desplazamiento: 0, total: 3000, visible: 560 },
  ];
  const cat = (y: number) => n(0, y, 250, 40, { columna: "categorias", contenedores: [0] });
  const tarjeta = (x: number, y: number) =>
    n(x, y, 160, 260, { columna: "rejilla", contenedores: [1] });
  const plano: Plano = {
    cat1: cat(0),
    cat2: cat(44),
    cat3: cat(88),
    cat12: cat(484),
    filtro: n(260, 0, 500, 40, { campoTexto: true }),
    t1: tarjeta(260, 60),
    t2: tarjeta(440, 60),
    t4: tarjeta(260, 340),
  };
  const ir = escena(plano, cont, false);

  it.each<[string, Direccion, string]>([
    // Right from any category row, the first row above the grid included: the first card.
    ["cat1", "derecha", "t1"],
    ["cat2", "derecha", "t1"],
    ["cat12", "derecha", "t1"],
    ["t1", "izquierda", "cat2"],
    ["t1", "derecha", "t2"],
    ["t1", "arriba", "filtro"],
    ["filtro", "abajo", "t1"],
  ])("desde %s hacia %s → %s", (desde, dir, esperado) => {
    expect(ir(desde, dir)).toBe(esperado);
  });

  it("con columna de canales en la página, el salto va a los canales y no a la rejilla", () => {
    const con = escena(
      { ...plano, can1: n(800, 300, 200, 40, { columna: "canales" }) },
      cont,
      true,
    );
    expect(con("cat1", "derecha")).toBe("can1");
  });
});

describe("listas desplazables", () => {
  // A list of rows in scroll container 0 (visible 400 px of 2000), with a button below it.
  const fila = (y: number) => n(0, y, 300, 40, { contenedores: [0] });
  const lista = (desplazamiento: number, filas: Plano) =>
    escena({ ...filas, fuera: n(0, 450, 300, 40) }, [
      { desplazamiento, total: 2000, visible: 400 },
    ]);

  it.each<[number, string]>([
    // Far from the bottom, leaving the list first shows its end…
    [1000, "desplazar 1600"],
    [1575, "desplazar 1600"],
    // …and within 24 pixels of it the press leaves the list.
    [1576, "fuera"],
    [1600, "fuera"],
  ])("abajo desde la última fila con el desplazamiento en %i → %s", (desp, esperado) => {
    expect(lista(desp, { a: fila(300), b: fila(350) })("b", "abajo")).toBe(esperado);
  });

  it("arriba fuera de una lista desplazada la lleva primero a su principio", () => {
    const ir = escena({ arribaDelTodo: n(0, 0, 300, 40), a: fila(60), b: fila(110) }, [
      { desplazamiento: 300, total: 2000, visible: 400 },
    ]);
    expect(ir("a", "arriba")).toBe("desplazar 0");
  });

  it.each<[number, string]>([
    // A far row inside the list is approached one page (70 % of 400) at a time.
    [500, "desplazar 380"],
    [399, "b"],
  ])("fila siguiente a %i px → %s", (y, esperado) => {
    const ir = escena({ a: fila(0), b: fila(40 + y) }, [
      { desplazamiento: 100, total: 2000, visible: 400 },
    ]);
    expect(ir("a", "abajo")).toBe(esperado);
  });

  it("el paso de página no pasa del final", () => {
    const ir = escena({ a: fila(0), b: fila(900) }, [
      { desplazamiento: 1500, total: 2000, visible: 400 },
    ]);
    expect(ir("a", "abajo")).toBe("desplazar 1600");
  });

  it("dentro de una lista se queda en ella aunque fuera haya algo más cerca", () => {
    // Grid in container 0; a button outside sits between two cells of the same row.
    const ir = escena(
      {
        celda1: n(0, 0, 100, 100, { contenedores: [0] }),
        boton: n(150, 0, 50, 100),
        celda2: n(300, 0, 100, 100, { contenedores: [0] }),
      },
      [{ desplazamiento: 0, total: 100, visible: 100 }],
    );
    expect(ir("celda1", "derecha")).toBe("celda2");
    expect(ir("celda2", "derecha")).toBe("quieto");
  });

  it("sin hermanos en esa dirección solo cuentan los que se solapan de lado", () => {
    const ir = escena(
      {
        celda: n(0, 0, 100, 100, { contenedores: [0] }),
        lejos: n(150, 200, 50, 40),
        alineado: n(0, 400, 100, 40),
      },
      [{ desplazamiento: 0, total: 100, visible: 100 }],
    );
    expect(ir("celda", "abajo")).toBe("alineado");
  });
});

describe("cabeceras fijas", () => {
  // A sticky header at the top of a scrolling list, above rows.
  const cont: Contenedor[] = [{ desplazamiento: 0, total: 400, visible: 400 }];
  const plano: Plano = {
    cabecera: n(0, 0, 300, 40, { contenedores: [0], fijo: true }),
    a: n(0, 50, 300, 40, { contenedores: [0] }),
    b: n(0, 100, 300, 40, { contenedores: [0] }),
    boton: n(400, 0, 100, 40),
  };
  const ir = escena(plano, cont);

  it.each<[string, Direccion, string]>([
    ["b", "arriba", "a"],
    ["a", "arriba", "cabecera"],
    ["cabecera", "abajo", "a"],
  ])("desde %s hacia %s → %s", (desde, dir, esperado) => {
    expect(ir(desde, dir)).toBe(esperado);
  });

  it("se descarta una fija si queda otra opción", () => {
    const ir2 = escena(
      {
        c: n(0, 200, 300, 40),
        fija: n(0, 150, 300, 40, { fijo: true }),
        normal: n(0, 100, 300, 40),
      },
      [],
    );
    expect(ir2("c", "arriba")).toBe("normal");
  });
});

describe("rescate del foco", () => {
  const nodos = [n(0, 0, 100, 40), n(200, 0, 100, 40), n(0, 100, 100, 40)];
  it.each<[{ x: number; y: number } | null, number]>([
    [{ x: 260, y: 30 }, 1],
    [{ x: 40, y: 130 }, 2],
    [null, 0],
  ])("junto a %j → %i", (punto, esperado) => {
    expect(rescatarFoco(nodos, punto)).toBe(esperado);
  });

  it("cuenta la distancia a la caja, no al centro: una fila ancha al lado gana a un botón debajo", () => {
    // The delete button at the right end of a removed row; the next row moved up into its place.
    const fila = n(0, 0, 500, 40);
    const anadir = n(200, 120, 200, 40);
    expect(rescatarFoco([fila, anadir], { x: 560, y: 20 })).toBe(0);
  });

  it("sin nada visible no hay dónde", () => {
    expect(rescatarFoco([], { x: 0, y: 0 })).toBeNull();
  });
});
