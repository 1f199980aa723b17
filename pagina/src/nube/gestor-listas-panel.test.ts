// The list manager of the data layer with the web panel's real procedures injected, over a
// stand-in backend: what the page wires together in pantallas/listas/gestor.ts.
import { GestorListas, type DialogosBorrado } from "../datos/gestor-listas";
import type { Lista } from "../datos/tipos";
import { instalarBackendFalso } from "./backend-falso";
import { serviciosPanel } from "./listas-panel";

function lista(id: string): Lista {
  return {
    id,
    nombre: `Lista ${id}`,
    origen: { tipo: "m3u_url", url: `http://s/${id}.m3u` },
    canales: [],
    creadaEn: "2026-01-01T00:00:00.000Z",
    actualizadaEn: "2026-01-31T12:00:00.000Z",
  };
}

function dialogosFalsos(respuestas: { pin?: string | null } = {}) {
  const vistos: string[] = [];
  const d: DialogosBorrado = {
    pedirTexto: (m) => (vistos.push(m), respuestas.pin ?? null),
    avisar: (m) => void vistos.push(m),
    confirmar: (m) => (vistos.push(m), false),
  };
  return { d, vistos };
}

describe("con los procedimientos reales del panel web", () => {
  it("sube con el origen cifrado y guarda el id; un PIN rechazado no borra", async () => {
    const backend = instalarBackendFalso({
      guardar_lista_dispositivo_id: () => 42,
      hay_pin_borrado: () => true,
      eliminar_lista_dispositivo: () => {
        throw JSON.stringify({ message: "PIN incorrecto" });
      },
    });
    const { d, vistos } = dialogosFalsos({ pin: "9999" });
    const g = new GestorListas({ dialogos: d, servicios: serviciosPanel });
    await g.iniciar();
    g.anadirLista(lista("n"));
    await g.esperarSubidas();
    const [cuerpo] = backend.cuerpos("guardar_lista_dispositivo_id");
    expect(cuerpo).toMatchObject({
      p_id: null,
      p_nombre: "Lista n",
      p_tipo: "m3u_url",
      p_datos: { v: 1 },
    });
    expect(JSON.stringify(cuerpo)).not.toContain("http://s/n.m3u");
    expect(g.obtenerInstantanea().listaActiva?.panelId).toBe(42);

    expect(await g.eliminarLista("n")).toBe(false);
    expect(vistos).toEqual([
      "Escribe el PIN para borrar esta lista:",
      "No se ha borrado: PIN incorrecto",
    ]);
    expect(backend.cuerpos("eliminar_lista_dispositivo")[0]).toMatchObject({
      p_id: 42,
      p_pin: "9999",
    });
  });
});
