import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach } from "vitest";
import { configPorDefecto, type ConfigLista } from "../../../datos/tipos";
import { atras, vaciarPilaAtras } from "../../../navegacion/atras";
import { CLAVE_GESTION, instalarBackendFalso } from "../../../nube/backend-falso";
import { cifrar } from "../../../nube/sobre";
import { sustituirPuente } from "../../../plataforma";
import { TarjetaCopia } from "./TarjetaCopia";

const GUARDADA_EN = new Date(2026, 11, 14, 11, 38).toISOString();
const ULTIMA = "Última copia: 14 de diciembre de 2026, 11:38";
const MUCHO = { timeout: 5000 };

afterEach(() => {
  sustituirPuente(null);
  vaciarPilaAtras();
});

/** The card over a backend that keeps one row, with the list configuration in a box. */
function montar(inicial: Partial<ConfigLista> = {}, fila: unknown = null) {
  let guardada = fila;
  const backend = instalarBackendFalso({
    guardar_copia_configuracion: (args) => {
      guardada = { datos: args.p_datos, guardada_en: GUARDADA_EN };
    },
    obtener_copia_configuracion: () => (guardada ? [guardada] : []),
  });
  const caja = { config: { ...configPorDefecto(), ...inicial }, cambios: 0 };
  const cambiarConfig = (f: (c: ConfigLista) => ConfigLista) => {
    caja.config = f(caja.config);
    caja.cambios++;
  };
  const vista = render(<TarjetaCopia config={caja.config} cambiarConfig={cambiarConfig} />);
  const redibujar = () =>
    vista.rerender(<TarjetaCopia config={caja.config} cambiarConfig={cambiarConfig} />);
  return { backend, caja, redibujar };
}

const boton = (nombre: string) => screen.getByRole("button", { name: nombre });

async function pulsar(nombre: string) {
  await act(async () => {
    fireEvent.click(boton(nombre));
  });
}

describe("Copia de seguridad", () => {
  it("sin copia: lo dice, y «Restaurar» no se puede pulsar", async () => {
    montar();
    expect(screen.getByText("Mirando si hay copia…")).toBeInTheDocument();
    expect(boton("Guardar copia ahora")).toBeDisabled();
    expect(
      await screen.findByText("Todavía no has guardado ninguna copia.", {}, MUCHO),
    ).toBeInTheDocument();
    expect(boton("Restaurar")).toBeDisabled();
    expect(boton("Guardar copia ahora")).toBeEnabled();
  });

  it("guarda, cambia un ajuste y restaura: el ajuste vuelve y los recientes de este aparato se quedan", async () => {
    const { caja, redibujar } = montar({ gruposOcultos: ["Adultos"], canalesRecientes: ["c1"] });
    await screen.findByText("Todavía no has guardado ninguna copia.", {}, MUCHO);
    await pulsar("Guardar copia ahora");
    expect(await screen.findByText("Copia guardada.", {}, MUCHO)).toHaveClass("panel-texto-bien");
    expect(screen.getByText(ULTIMA)).toBeInTheDocument();

    caja.config = { ...caja.config, gruposOcultos: [], canalesRecientes: ["c7", "c1"] };
    redibujar();
    await pulsar("Restaurar");
    expect(screen.queryByRole("button", { name: "Restaurar" })).toBeNull();
    expect(boton("Cancelar")).toHaveFocus();
    await pulsar("Sí, sustituir lo de este aparato");
    expect(await screen.findByText("Configuración restaurada.", {}, MUCHO)).toBeInTheDocument();
    expect(caja.config.gruposOcultos).toEqual(["Adultos"]);
    expect(caja.config.canalesRecientes).toEqual(["c7", "c1"]);
    expect(boton("Restaurar")).toBeEnabled();
  });

  it("la vuelta atrás o «Cancelar» quitan la confirmación sin tocar nada", async () => {
    const datos = await cifrar({ favoritos: ["x"] }, CLAVE_GESTION);
    const { caja } = montar({}, { datos, guardada_en: GUARDADA_EN });
    await screen.findByText(ULTIMA, {}, MUCHO);
    await pulsar("Restaurar");
    act(() => {
      atras();
    });
    expect(boton("Restaurar")).toHaveFocus();
    await pulsar("Restaurar");
    await pulsar("Cancelar");
    expect(boton("Restaurar")).toBeEnabled();
    expect(caja.cambios).toBe(0);
  });

  it.each<[string, () => Promise<unknown>, string]>([
    [
      "otra clave de gestión",
      async () => ({ datos: await cifrar({ favoritos: ["x"] }, "OTRA-CLAV"), guardada_en: "" }),
      "No se ha podido descifrar la lista: la clave del panel no coincide.",
    ],
    [
      "el cifrado dañado",
      async () => {
        const s = await cifrar({ favoritos: ["x"] }, CLAVE_GESTION);
        // One character of the ciphertext changed, whatever it was.
        const otra = s.ct[0] === "A" ? "B" : "A";
        return { datos: { ...s, ct: `${otra}${s.ct.slice(1)}` }, guardada_en: "" };
      },
      "No se ha podido descifrar la lista: la clave del panel no coincide.",
    ],
    [
      "una fila que no es un sobre",
      async () => ({ datos: { favoritos: ["x"] }, guardada_en: "" }),
      "La copia guardada no se entiende. Vuelve a guardarla desde el aparato que la tenga bien.",
    ],
  ])("restaurar con %s avisa y no cambia la configuración", async (_n, fila, mensaje) => {
    const buena = {
      datos: await cifrar({ favoritos: ["x"] }, CLAVE_GESTION),
      guardada_en: GUARDADA_EN,
    };
    const mala = await fila();
    let llamadas = 0;
    instalarBackendFalso({
      // The first look finds a good backup; by the time of restoring it has been replaced.
      obtener_copia_configuracion: () => [llamadas++ === 0 ? buena : mala],
    });
    let cambios = 0;
    render(<TarjetaCopia config={configPorDefecto()} cambiarConfig={() => cambios++} />);
    await screen.findByText(ULTIMA, {}, MUCHO);
    await pulsar("Restaurar");
    await pulsar("Sí, sustituir lo de este aparato");
    expect(await screen.findByText(mensaje, {}, MUCHO)).toHaveClass("texto-error");
    expect(cambios).toBe(0);
    expect(screen.getByText("Todavía no has guardado ninguna copia.")).toBeInTheDocument();
    expect(boton("Restaurar")).toBeDisabled();
  });

  it("con el servidor caído: la primera mirada calla, guardar avisa y «Restaurar» sigue cerrado", async () => {
    instalarBackendFalso({
      guardar_copia_configuracion: () => {
        throw "No se ha podido conectar: Connection refused";
      },
      obtener_copia_configuracion: () => {
        throw "No se ha podido conectar: Connection refused";
      },
    });
    render(<TarjetaCopia config={configPorDefecto()} cambiarConfig={() => {}} />);
    await screen.findByText("Todavía no has guardado ninguna copia.", {}, MUCHO);
    expect(screen.queryByRole("alert")).toBeNull();
    await pulsar("Guardar copia ahora");
    expect(
      await screen.findByText("No se ha podido conectar: Connection refused", {}, MUCHO),
    ).toHaveClass("texto-error");
    expect(boton("Restaurar")).toBeDisabled();
    expect(boton("Guardar copia ahora")).toBeEnabled();
  });

  it.each([
    ["no encuentra la fila", () => []],
    [
      "falla",
      () => {
        throw "No se ha podido conectar: Connection refused";
      },
    ],
  ])("un guardado bueno cuya relectura %s dice que se guardó", async (_c, relectura) => {
    let llamadas = 0;
    instalarBackendFalso({
      guardar_copia_configuracion: () => {},
      obtener_copia_configuracion: () => (llamadas++ === 0 ? [] : relectura()),
    });
    render(<TarjetaCopia config={configPorDefecto()} cambiarConfig={() => {}} />);
    await screen.findByText("Todavía no has guardado ninguna copia.", {}, MUCHO);
    await pulsar("Guardar copia ahora");
    expect(await screen.findByText("Copia guardada.", {}, MUCHO)).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText(/^Última copia: /)).toBeInTheDocument();
    expect(boton("Restaurar")).toBeEnabled();
  });

  it("restaurar cuando la copia ya no está dice que no hay ninguna", async () => {
    const datos = await cifrar({ favoritos: ["x"] }, CLAVE_GESTION);
    let llamadas = 0;
    instalarBackendFalso({
      obtener_copia_configuracion: () =>
        llamadas++ === 0 ? [{ datos, guardada_en: GUARDADA_EN }] : [],
    });
    render(<TarjetaCopia config={configPorDefecto()} cambiarConfig={() => {}} />);
    await screen.findByText(ULTIMA, {}, MUCHO);
    await pulsar("Restaurar");
    await pulsar("Sí, sustituir lo de este aparato");
    expect(
      await screen.findByText("No hay ninguna copia guardada todavía.", {}, MUCHO),
    ).toBeInTheDocument();
  });
});
