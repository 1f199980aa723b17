import { configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { instalarPuenteFalso, type Manejador } from "../../plataforma/puente-falso";
import { vaciarPilaAtras, atras } from "../../navegacion/atras";
import { ConNavegador, navegadorFalso } from "../vod/prueba-navegador";
import { ERROR_GUARDAR_CLAVE } from "./usarSesion";
import { AVISO_SIN_CUENTA, ERROR_GUARDAR_TMDB, PantallaAllDebrid } from "./PantallaAllDebrid";

// Two shared cores: answers may take longer than the default second.
configure({ asyncUtilTimeout: 10_000 });
vi.setConfig({ testTimeout: 20_000 });

const comandos = {
  alldebrid_pin_obtener: () => ({
    pin: "WXYZ",
    check: "c",
    user_url: "https://ad.example/pin",
    expires_in: 600,
  }),
  alldebrid_pin_comprobar: () => ({ activado: false, apikey: null }),
  alldebrid_cuenta: ({ apikey }: Record<string, unknown>) =>
    apikey === "gratis"
      ? { username: "sin-pagar", es_premium: false, premium_hasta: 0 }
      : { username: "mundo-premium", es_premium: true, premium_hasta: 0 },
  alldebrid_desbloquear_enlace: ({ enlace }: Record<string, unknown>) => {
    if (String(enlace).includes("caido"))
      throw "This link is not available on the file hoster website";
    return {
      enlace: `https://dl.example/${String(enlace).split("/").pop()}`,
      nombre_archivo: "Peli.mp4",
    };
  },
};

function abrir(clave?: string, otros: Record<string, Manejador> = {}) {
  const puente = instalarPuenteFalso({ ...comandos, ...otros });
  if (clave) puente.archivos.set("lumo-player-store.json", { alldebridApikey: clave });
  const nav = navegadorFalso({ seccion: "alldebrid" });
  render(
    <ConNavegador nav={nav}>
      <PantallaAllDebrid />
    </ConNavegador>,
  );
  return { nav, puente };
}

beforeEach(() => vaciarPilaAtras());

describe("pantalla de AllDebrid", () => {
  it("sin cuenta ofrece conectar; el PIN se muestra y «Cancelar» (o atrás) lo quita", async () => {
    const { nav } = abrir();
    fireEvent.click(await screen.findByRole("button", { name: "Conectar con AllDebrid" }));
    expect(await screen.findByText("WXYZ")).toBeInTheDocument();
    expect(screen.getByText("Esperando confirmación…")).toBeInTheDocument();
    atras();
    expect(
      await screen.findByRole("button", { name: "Conectar con AllDebrid" }),
    ).toBeInTheDocument();
    atras();
    expect(nav.irA).toHaveBeenCalledWith("inicio");
  });

  it.each([
    ["adpremium", "Cuenta premium"],
    ["gratis", "Sin premium activo"],
  ])("con la clave %s muestra el resumen «%s»", async (clave, texto) => {
    abrir(clave);
    expect(await screen.findByText(texto)).toBeInTheDocument();
  });

  it("un texto sin enlaces da su mensaje; un lote muestra resultados y fallos, y atrás los quita", async () => {
    const { nav } = abrir("adpremium");
    const area = await screen.findByLabelText(/Enlace o magnet/);
    fireEvent.change(area, { target: { value: "nada que ver aquí" } });
    fireEvent.click(screen.getByRole("button", { name: "Reproducir" }));
    expect(
      await screen.findByText(
        "No se ha encontrado ningún enlace o magnet válido en el texto pegado.",
      ),
    ).toBeInTheDocument();

    fireEvent.change(area, {
      target: { value: "https://h.example/hoster/a.mp4\nhttps://h.example/hoster/caido/b" },
    });
    fireEvent.click(screen.getByRole("button", { name: "Reproducir" }));
    expect(await screen.findByText("No se han podido resolver 1 enlace(s):")).toBeInTheDocument();
    expect(
      screen.getByText(
        "https://h.example/hoster/caido/b — This link is not available on the file hoster website",
      ),
    ).toHaveAttribute("title", "https://h.example/hoster/caido/b");
    fireEvent.click(screen.getByRole("button", { name: /Peli\.mp4/ }));
    expect(nav.elegirAllDebrid).toHaveBeenCalledWith({
      id: "alldebrid-https://dl.example/a.mp4",
      nombre: "Peli.mp4",
      logo: null,
      grupo: "AllDebrid",
      url: "https://dl.example/a.mp4",
    });
    atras();
    await waitFor(() => expect(screen.queryByText("Elige cuál reproducir:")).toBeNull());
  });

  it("«Desconectar» borra la clave guardada", async () => {
    const { puente } = abrir("adpremium");
    fireEvent.click(await screen.findByRole("button", { name: "Desconectar" }));
    expect(
      await screen.findByRole("button", { name: "Conectar con AllDebrid" }),
    ).toBeInTheDocument();
    expect(puente.archivos.get("lumo-player-store.json")).not.toHaveProperty("alldebridApikey");
  });
});

describe("pantalla de AllDebrid: avisos y resoluciones viejas", () => {
  it("sin cuenta el área de pegar se ve, con lo que hace falta para usarla", async () => {
    abrir();
    expect(await screen.findByLabelText(/Enlace o magnet/)).toBeInTheDocument();
    expect(screen.getByText(AVISO_SIN_CUENTA)).toBeInTheDocument();
    fireEvent.change(screen.getByLabelText(/Enlace o magnet/), {
      target: { value: "https://h.example/hoster/a.mp4" },
    });
    expect(screen.getByRole("button", { name: "Reproducir" })).toBeDisabled();
  });

  const guardadoRoto = { "plugin:store|save": () => Promise.reject("disco lleno") };
  it.each([
    [
      "la clave de AllDebrid tras el PIN",
      async () => {
        abrir(undefined, {
          ...guardadoRoto,
          alldebrid_pin_comprobar: () => ({ activado: true, apikey: "nueva" }),
        });
        fireEvent.click(await screen.findByRole("button", { name: "Conectar con AllDebrid" }));
        // The PIN is checked after 3 s.
        expect(await screen.findByText("Cuenta premium", {}, { timeout: 15_000 })).toBeVisible();
      },
      ERROR_GUARDAR_CLAVE,
    ],
    [
      "la clave de TMDb",
      async () => {
        abrir("adpremium", guardadoRoto);
        fireEvent.change(await screen.findByPlaceholderText(/themoviedb/), {
          target: { value: "clave-tmdb" },
        });
        fireEvent.click(screen.getByRole("button", { name: "Guardar" }));
      },
      ERROR_GUARDAR_TMDB,
    ],
  ])("si no se puede guardar %s, se dice", async (_c, pasos, aviso) => {
    await pasos();
    expect(await screen.findByText(aviso)).toBeInTheDocument();
  });

  it("los resultados tardíos de un lote cancelado no tapan los de uno nuevo", async () => {
    let soltarViejo: () => void = () => {};
    abrir("adpremium", {
      alldebrid_desbloquear_enlace: async ({ enlace }: Record<string, unknown>) => {
        const nombre = String(enlace).split("/").pop();
        if (nombre === "vieja.mp4") await new Promise<void>((r) => (soltarViejo = r));
        return { enlace: `https://dl.example/${nombre}`, nombre_archivo: nombre };
      },
    });
    const area = await screen.findByLabelText(/Enlace o magnet/);
    const lote = (a: string, b: string) => {
      fireEvent.change(area, {
        target: { value: `https://h.example/${a}\nhttps://h.example/${b}` },
      });
      fireEvent.click(screen.getByRole("button", { name: "Reproducir" }));
    };
    lote("vieja.mp4", "otra-vieja.mp4");
    fireEvent.click(await screen.findByRole("button", { name: "Cancelar" }));
    lote("nueva.mp4", "otra-nueva.mp4");
    expect(await screen.findByRole("button", { name: /otra-nueva\.mp4/ })).toBeInTheDocument();
    soltarViejo();
    // The old batch ends now, with its first entry resolved.
    await new Promise((r) => setTimeout(r, 200));
    expect(screen.queryByRole("button", { name: /vieja\.mp4/ })).toBeNull();
    expect(screen.getByRole("button", { name: /otra-nueva\.mp4/ })).toBeInTheDocument();
  });
});
