// The page's one list manager reaches the web panel: the data layer does not import the
// cloud modules, so this wiring is the only thing that uploads lists.
import { instalarBackendFalso } from "../../nube/backend-falso";
import { gestorListas } from "./gestor";

it("el gestor de la página sube las listas al panel web", async () => {
  const backend = instalarBackendFalso({ guardar_lista_dispositivo_id: () => "id-1" });
  await gestorListas.iniciar();
  gestorListas.anadirLista({
    id: "l1",
    nombre: "Casa",
    origen: { tipo: "m3u_url", url: "http://s/l.m3u" },
    canales: [],
    creadaEn: "2026-01-01T00:00:00.000Z",
    actualizadaEn: "2026-01-01T00:00:00.000Z",
  });
  await gestorListas.esperarSubidas();
  expect(backend.cuerpos("guardar_lista_dispositivo_id")).toHaveLength(1);
  expect(gestorListas.obtenerInstantanea().listaActiva?.panelId).toBe("id-1");
  gestorListas.cerrar();
});
