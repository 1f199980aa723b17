import { textoIncidencia, textoListasIlegibles } from "./avisos";

const aparte = "lumo-player-canales.json.danado-20261216-031500";

describe("avisos de archivos apartados", () => {
  it.each([
    [{ motivo: "danado", bytes: 12 }, "Un archivo de datos estaba dañado: se ha apartado como"],
    [{}, "Un archivo de datos estaba dañado: se ha apartado como"],
    [
      { motivo: "grande", bytes: 209_715_200 },
      "Un archivo de datos era demasiado grande (210 MB): se ha",
    ],
    [{ motivo: "grande" }, "Un archivo de datos estaba dañado: se ha apartado como"],
  ])("%j", (extra, inicio) => {
    const texto = textoIncidencia({
      archivo: "lumo-player-canales.json",
      apartadoComo: aparte,
      ...extra,
    });
    expect(texto.startsWith(inicio)).toBe(true);
    expect(texto).toContain(`«${aparte}» y se ha empezado de nuevo.`);
  });

  it.each([
    [0, null],
    [-1, null],
    [1, "Una lista guardada no se ha podido leer: se conserva en el archivo, pero no se muestra."],
    [
      3,
      "3 listas guardadas no se han podido leer: se conservan en el archivo, pero no se muestran.",
    ],
  ])("%i listas ilegibles", (n, texto) => {
    expect(textoListasIlegibles(n)).toBe(texto);
  });
});
