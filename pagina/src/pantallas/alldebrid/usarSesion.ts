// The AllDebrid account of the screen: the stored key, the account summary and the PIN login.
import { useCallback, useEffect, useRef, useState } from "react";
import { almacenAjustes, borrarAjuste, guardarAjuste } from "../../datos/almacenes";
import { textoDeError } from "../../datos/errores";
import type { ApiAllDebrid, CuentaAllDebrid, PinAllDebrid } from "../../alldebrid/api";
import { ERROR_PIN_CADUCADO, esperarPin, esperarReal } from "../../alldebrid/flujos";

export const CLAVE_ALLDEBRID = "alldebridApikey";
const ERROR_GENERICO = "AllDebrid ha devuelto un error.";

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
  // One token per login attempt: cancelling marks it, and its loop ends at its next step.
  const intento = useRef<{ cancelado: boolean } | null>(null);

  useEffect(() => {
    let vigente = true;
    void leerClave().then((c) => vigente && setClave(c));
    return () => {
      vigente = false;
      if (intento.current) intento.current.cancelado = true;
    };
  }, []);

  // The summary follows the key; an answer for an older key is dropped.
  useEffect(() => {
    if (typeof clave !== "string") return;
    let vigente = true;
    api.cuenta(clave).then(
      (c) => vigente && setResumen({ clave, cuenta: { cuenta: c } }),
      (e) => vigente && setResumen({ clave, cuenta: { error: textoDeError(e, ERROR_GENERICO) } }),
    );
    return () => {
      vigente = false;
    };
  }, [api, clave]);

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
      try {
        await guardarAjuste(CLAVE_ALLDEBRID, fin.apikey);
      } catch {
        // Connected for this run even if the store cannot be written.
      }
      if (token.cancelado) return;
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
    setResumen({ clave: "", cuenta: null });
  }, []);

  return { clave, cuenta, pin, errorLogin, conectar, cancelarPin, desconectar };
}
