import { formatearExpiracion } from "../../datos/catalogo";
import type { InfoCuenta } from "../../datos/tipos";

/** What the expiry box says for an account state. */
export function textoCaducidad(cuenta: InfoCuenta): { texto: string; error: boolean } {
  if (cuenta.cargando) return { texto: "Comprobando…", error: false };
  if (cuenta.error) return { texto: cuenta.error, error: true };
  if (cuenta.expiracion) return { texto: formatearExpiracion(cuenta.expiracion), error: false };
  return { texto: "Sin fecha límite", error: false };
}

export function TarjetaCuenta({ cuenta }: { cuenta: InfoCuenta }) {
  const { texto, error } = textoCaducidad(cuenta);
  return (
    <section className="cuenta-tarjeta" aria-labelledby="titulo-tarjeta-cuenta">
      <h2 id="titulo-tarjeta-cuenta" className="cuenta-titulo">
        Tu lista IPTV
      </h2>
      <div className="cuenta-caja">
        <span className="cuenta-etiqueta">Caducidad de la cuenta</span>
        <span className={error ? "cuenta-valor texto-error" : "cuenta-valor"}>{texto}</span>
      </div>
    </section>
  );
}
