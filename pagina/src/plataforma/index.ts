export {
  invocar,
  mensajeDeError,
  sustituirPuente,
  registrarCallback,
  quitarCallback,
} from "./puente";
export type { Invocador } from "./puente";
export { abrirAlmacen, incidenciasAlmacen, olvidarAlmacenes } from "./almacen";
export type { Almacen, OpcionesAlmacen, IncidenciaAlmacen } from "./almacen";
export { abrirUrl, esAbrible } from "./abridor";
export { ponerVentanaCompleta, alSalirVentanaCompleta } from "./ventana";
