// The AllDebrid account of the screen: the stored key, the account summary and the PIN login.
import { useCallback, useRef, useState } from "react";
import { useEffectVigente } from "../usarVigente";
import { almacenAjustes, borrarAjuste, guardarAjuste } from "../../datos/almacenes";
import { textoDeError } from "../../datos/errores";
import type { ApiAllDebrid, CuentaAllDebrid, PinAllDebrid } from "../../alldebrid/api";
import { ERROR_PIN_CADUCADO, esperarPin, esperarReal } from "../../alldebrid/flujos";

export const CLAVE_ALLDEBRID = "alldebridApikey";
const ERROR_GENERICO = "AllDebrid ha devuelto un error.";
export const ERROR_GUARDAR_CLAVE =
  "No se ha podido guardar la clave de AllDebrid: la cuenta queda conectada solo hasta que cierres el programa, y tendrás que volver a conectarla.";

/** undefined while the store is read, null when not connected. */
export type Clave = string | null | undefined;

export type Cuenta = { cuenta: CuentaAllDebrid } | { error: string } | null;

async function leerClave(): Promise<string | null> {
  try {
    const v = await (await almacenAjustes()).get(CLAVE_ALLDEBRID);
    return typeof v === "string" && v !== "" ? v : null;
  } catch {
    return null;
  }
}

export function useSesion(api: ApiAllDebrid) {
  const [clave, setClave] = useState<Clave>(undefined);
  // The summary of the key it was asked for; another key shows "checking" until its answer.
  const [resumen, setResumen] = useState<{ clave: string; cuenta: Cuenta }>({
    clave: "",
    cuenta: null,
  });
  const cuenta = typeof clave === "string" && resumen.clave === clave ? resumen.cuenta : null;
  const [pin, setPin] = useState<PinAllDebrid | null>(null);
  const [errorLogin, setErrorLogin] = useState<string | null>(null);
  /** The key of this run could not be stored: said on the account card. */
  const [errorGuardado, setErrorGuardado] = useState<string | null>(null);
  // One token per login attempt: cancelling marks it, and its loop ends at its next step.
  const intento = useRef<{ cancelado: boolean } | null>(null);

  useEffectVigente((si) => {
    void leerClave().then(si(setClave));
    return () => {
      if (intento.current) intento.current.cancelado = true;
    };
  }, []);

  // The summary follows the key; an answer for an older key is dropped.
  useEffectVigente(
    (si) => {
      if (typeof clave !== "string") return;
      api.cuenta(clave).then(
        si((c) => setResumen({ clave, cuenta: { cuenta: c } })),
        si((e) => setResumen({ clave, cuenta: { error: textoDeError(e, ERROR_GENERICO) } })),
      );
    },
    [api, clave],
  );

  const conectar = useCallback(async () => {
    if (intento.current) intento.current.cancelado = true;
    const token = { cancelado: false };
    intento.current = token;
    setErrorLogin(null);
    let p: PinAllDebrid;
    try {
      p = await api.pinObtener();
    } catch (e) {
      if (!token.cancelado) setErrorLogin(textoDeError(e, ERROR_GENERICO));
      return;
    }
    if (token.cancelado) return;
    setPin(p);
    const fin = await esperarPin(api, p, {
      cancelado: () => token.cancelado,
      esperar: esperarReal,
      ahora: Date.now,
    });
    if (token.cancelado) return;
    if (fin.tipo === "clave") {
      // Connected for this run even if the store cannot be written, but the user is told:
      // the next start would find no key.
      let guardada = true;
      try {
        await guardarAjuste(CLAVE_ALLDEBRID, fin.apikey);
      } catch {
        guardada = false;
      }
      if (token.cancelado) return;
      setErrorGuardado(guardada ? null : ERROR_GUARDAR_CLAVE);
      setPin(null);
      setClave(fin.apikey);
    } else if (fin.tipo === "caducado") setErrorLogin(ERROR_PIN_CADUCADO);
    else if (fin.tipo === "error") setErrorLogin(fin.mensaje);
  }, [api]);

  const cancelarPin = useCallback(() => {
    if (intento.current) intento.current.cancelado = true;
    setPin(null);
  }, []);

  const desconectar = useCallback(async () => {
    try {
      await borrarAjuste(CLAVE_ALLDEBRID);
    } catch {
      // The key is forgotten for this run all the same.
    }
    setClave(null);
    setErrorGuardado(null);
    setResumen({ clave: "", cuenta: null });
  }, []);

  return { clave, cuenta, pin, errorLogin, errorGuardado, conectar, cancelarPin, desconectar };
}
