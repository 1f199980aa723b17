export { obtenerDeviceId, obtenerClaveGestion, ALFABETO_CODIGOS } from "./codigos";
export { cifrar, descifrar, esSobre, MENSAJE_CLAVE_NO_COINCIDE } from "./sobre";
export type { Sobre } from "./sobre";
export { llamarBackend } from "./backend";
export {
  obtenerListasDispositivo,
  subirListaAlPanel,
  hayPinBorrado,
  eliminarListaDispositivo,
  serviciosPanel,
} from "./listas-panel";
export {
  guardarCopiaConfiguracion,
  obtenerCopiaConfiguracion,
  fusionarConfiguracion,
} from "./copia";
export type { CopiaConfiguracion } from "./copia";
export {
  hayPin,
  ponerPin,
  quitarPin,
  comprobarPin,
  esPinValido,
  MENSAJE_PIN_INVALIDO,
} from "./pin";
export { matrizQr, svgQr } from "./qr";
export type { MatrizQr } from "./qr";
export {
  direccionPanelListas,
  direccionPrivacidad,
  direccionAvisoLegal,
  direccionPanelConCodigos,
  qrDelPanel,
} from "./panel";
