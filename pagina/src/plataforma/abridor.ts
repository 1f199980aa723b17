import { invocar } from "./puente";

const ESQUEMAS = ["http:", "https:", "mailto:", "tel:"];

/** Whether the system's handler may be asked to open this address. */
export function esAbrible(url: string): boolean {
  try {
    return ESQUEMAS.includes(new URL(url).protocol);
  } catch {
    return false;
  }
}

/** Opens an address with the system's default handler (browser, mail, phone). */
export async function abrirUrl(url: string): Promise<void> {
  if (!esAbrible(url)) throw "Esta dirección no se puede abrir.";
  await invocar("plugin:opener|open_url", { url });
}
