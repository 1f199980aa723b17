// The three engines. Each one turns one request into pictures in the video element it is
// given, reports loading and error texts, and returns its teardown. Nothing of an engine
// survives its request: a new request or a restart builds a new one.
export { arrancarTrasElAnterior, vaciarElemento, type ArranqueMotor, type Informes } from "./comun";
export { SEGUNDOS_ATRAS_EN_DIRECTO, iniciarHls } from "./hls";
export { ajustesMpegts, destruirMpegts, iniciarMpegts } from "./mpegts";
export { iniciarADemanda } from "./elemento";
