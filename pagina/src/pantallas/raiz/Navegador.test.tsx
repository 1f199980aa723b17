import type { ReactNode } from "react";
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { GestorListas } from "../../datos/gestor-listas";
import { CLAVE_FAVORITOS, claveDeFila, type CanalVisible, type Lista } from "../../datos/tipos";
import { vaciarPilaAtras } from "../../navegacion/atras";
import { digestoPin } from "../../nube/pin";
import { sustituirPuente } from "../../plataforma";
import { instalarPuenteFalso, type PuenteFalso } from "../../plataforma/puente-falso";
import { useNavegador } from "./contexto";
import { Raiz } from "./Raiz";

// The live screen becomes a probe that chooses a channel and shows the request.
const canal: CanalVisible = {
  id: "c1",
  nombre: "Uno",
  logo: null,
  grupo: "G",
  url: "http://s/live/1.ts",
  grupoClave: "G",
  grupoMostrado: "G",
  nombreMostrado: "Uno",
  favorito: false,
  oculto: false,
};
vi.mock("../en-vivo/PantallaEnVivo", () => ({
  PantallaEnVivo: function Sonda({ reproductor }: { reproductor: ReactNode }) {
    const n = useNavegador();
    if (n.estrecha && n.reproduccion) return reproductor;
    return (
      <div data-columna="categorias">
        <button type="button" data-activo="true" onClick={() => n.elegirCanal(canal)}>
          Elegir Uno
        </button>
        <button
          type="button"
          onClick={() => n.buscarCanal({ ...canal, grupoClave: CLAVE_FAVORITOS })}
        >
          Buscar Uno
        </button>
        <button
          type="button"
          onClick={() => n.zapear({ ...canal, id: "c2", nombreMostrado: "Dos" })}
        >
          Zapear a Dos
        </button>
        <span data-testid="estado">
          {n.reproduccion?.canal.id ?? "nada"}/{n.pantallaCompleta ? "completa" : "ventana"}
        </span>
        <span data-testid="categoria">{n.categorias.canales ?? "ninguna"}</span>
      </div>
    );
  },
}));

// The player frame becomes a stand-in with its close button.
vi.mock("./ReproductorNavegador", () => ({
  ReproductorNavegador: function ReproductorFalso() {
    const n = useNavegador();
    return (
      <button type="button" onClick={n.cerrarReproductor}>
        Cerrar
      </button>
    );
  },
}));

const AJUSTES = "lumo-player-store.json";
// The machine running the tests is shared: asynchronous screens get a generous wait.
const ESPERA = { timeout: 5000 };
const CANALES = "lumo-player-canales.json";

const xtream = (usuario: string): Lista["origen"] => ({
  tipo: "xtream",
  credenciales: { servidor: "http://panel", usuario, contrasena: "p" },
});

function lista(id: string, origen: Lista["origen"]): Lista {
  return {
    id,
    nombre: `Lista ${id}`,
    origen,
    canales: [{ id: "c1", nombre: "Uno", logo: null, grupo: "G", url: "http://s/live/1.ts" }],
    creadaEn: "2026-01-01T00:00:00.000Z",
    actualizadaEn: new Date().toISOString(),
    panelId: "p-" + id,
  };
}

let puente: PuenteFalso;
let consultas: Record<string, boolean>;

function guardar(listas: Lista[], ajustes: Record<string, unknown> = {}) {
  const entradas: Record<string, unknown> = {};
  const canales: Record<string, unknown> = {};
  for (const { canales: cs, ...l } of listas) {
    entradas[l.id] = { lista: l, config: { refrescoAutomatico: "manual" } };
    canales[l.id] = cs;
  }
  puente.archivos.set(AJUSTES, {
    estadoListas: { listaActivaId: listas[0]?.id ?? null, listas: entradas },
    ...ajustes,
  });
  puente.archivos.set(CANALES, canales);
}

/** The panel answers the account request by user name; "lento" waits until released. */
let soltarLento: () => void = () => {};
function panel(args: Record<string, unknown>) {
  const u = new URL(String(args.url));
  if (u.searchParams.get("action")) return "[]";
  const usuario = u.searchParams.get("username");
  if (usuario === "caido") return Promise.reject("No se ha podido conectar con el panel.");
  const cuenta = (exp: number) => JSON.stringify({ user_info: { exp_date: String(exp) } });
  if (usuario === "lento")
    return new Promise((ok) => (soltarLento = () => ok(cuenta(Date.UTC(2030, 5, 1, 12) / 1000))));
  return cuenta(Date.UTC(2026, 0, 31, 12) / 1000);
}

beforeEach(() => {
  consultas = { "(max-width: 767px)": false, "(orientation: landscape)": true };
  window.matchMedia = ((q: string) => ({
    matches: consultas[q] ?? false,
    media: q,
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
  puente = instalarPuenteFalso({ peticion_api_xtream: panel, salir_app: () => null });
});

// A test's lists manager must not save into the next test's bridge: its pending save
// would land on files the next test has not written yet.
const gestores: GestorListas[] = [];
afterEach(async () => {
  for (const g of gestores.splice(0)) await g.vaciarGuardado();
  vaciarPilaAtras();
  sustituirPuente(null);
});

async function abrir() {
  const gestor = new GestorListas({
    dialogos: { pedirTexto: () => null, avisar: () => {}, confirmar: () => false },
    servicios: {
      guardarLista: async () => "x",
      hayPinBorrado: async () => false,
      eliminarLista: async () => {},
    },
  });
  gestores.push(gestor);
  const r = render(<Raiz gestor={gestor} />);
  await screen.findByRole("button", { name: /En Vivo/ }, ESPERA);
  return { ...r, gestor };
}

const escape = async () => {
  await act(async () => {
    fireEvent.keyDown(window, { key: "Escape" });
  });
};
const pulsar = async (nombre: string | RegExp) => {
  await act(async () => {
    fireEvent.click(screen.getByRole("button", { name: nombre }));
  });
};
const pestanas = () =>
  within(screen.getByRole("navigation", { name: "Secciones" }))
    .getAllByRole("button")
    .filter((b) => !b.closest(".barra-busqueda"))
    .map((b) => b.textContent);

describe("inicio y barra de secciones", () => {
  it("sin listas: invitación, seis baldosas, tres pestañas y «Añadir lista» en cada sección", async () => {
    await abrir();
    expect(screen.getByText(/Todavía no has añadido ninguna lista — entra en/)).toBeInTheDocument();
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual([
      "📡En Vivo",
      "🎬Películas",
      "🎞Series",
      "📃Cambiar lista",
      "⚙Ajustes",
      "👤Mi cuenta",
    ]);
    expect(screen.getByRole("button", { name: /En Vivo/ })).toHaveFocus();
    await pulsar(/En Vivo/);
    expect(pestanas()).toEqual(["← Inicio", "En Vivo", "Películas", "Series"]);
    expect(screen.queryByRole("heading", { level: 1 })).not.toBeInTheDocument();
    for (const tab of ["Películas", "Series", "En Vivo"]) {
      await pulsar(tab);
      expect(screen.getByText("Todavía no has añadido ninguna lista.")).toBeInTheDocument();
    }
    await pulsar("Añadir lista");
    expect(screen.getByRole("heading", { name: "Tus listas" })).toBeInTheDocument();
    await escape();
    expect(screen.getByRole("heading", { level: 1 })).toBeInTheDocument();
  });

  it("cancelar el editor vuelve a «Tus listas»; atrás en el editor también", async () => {
    await abrir();
    await pulsar(/Cambiar lista/);
    await pulsar("+ Añadir otra lista");
    expect(screen.getByRole("heading", { name: "Añadir lista" })).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 1 })).toBeInTheDocument();
    await pulsar("Cancelar");
    expect(screen.getByRole("heading", { name: "Tus listas" })).toBeInTheDocument();
    await pulsar("+ Añadir otra lista");
    await escape();
    expect(screen.getByRole("heading", { name: "Tus listas" })).toBeInTheDocument();
  });

  it("con una lista M3U solo se ofrece «En Vivo» y no hay línea de caducidad", async () => {
    guardar([lista("m", { tipo: "m3u_url", url: "http://s/l.m3u" })]);
    await abrir();
    expect(screen.queryByText(/vence|Todavía/)).not.toBeInTheDocument();
    expect(screen.getAllByRole("button")).toHaveLength(6);
    await pulsar(/En Vivo/);
    expect(pestanas()).toEqual(["← Inicio", "En Vivo"]);
  });

  it("con un panel: la línea de caducidad en inicio y la fecha en «Mi cuenta»", async () => {
    guardar([lista("x", xtream("ana"))]);
    await abrir();
    expect(
      await screen.findByText("Tu lista vence el 31 de enero de 2026", {}, ESPERA),
    ).toBeInTheDocument();
    await pulsar(/Mi cuenta/);
    expect(screen.getByText("Tu lista IPTV")).toBeInTheDocument();
    expect(screen.getByText("31 de enero de 2026")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Ajustes de «Lista x» →" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "← Volver al inicio" })).toHaveFocus();
    await escape();
    expect(screen.getByRole("button", { name: /Mi cuenta/ })).toBeInTheDocument();
  });

  it("«Mi cuenta» lleva a AllDebrid, y su «← Inicio» vuelve", async () => {
    await abrir();
    await pulsar(/Mi cuenta/);
    expect(
      screen.getByText("Añade una lista para ver aquí su caducidad y sus ajustes."),
    ).toBeInTheDocument();
    await pulsar("Abrir AllDebrid →");
    expect(screen.getByRole("heading", { name: "AllDebrid" })).toBeInTheDocument();
    await pulsar("← Inicio");
    expect(screen.getByRole("button", { name: /Mi cuenta/ })).toBeInTheDocument();
  });

  it("un fallo de la consulta de la cuenta sale en rojo en la tarjeta y no hay línea en inicio", async () => {
    guardar([lista("x", xtream("caido"))]);
    await abrir();
    await pulsar(/Mi cuenta/);
    const error = await screen.findByText("No se ha podido conectar con el panel.", {}, ESPERA);
    expect(error).toHaveClass("texto-error");
    await pulsar("← Volver al inicio");
    expect(screen.queryByText(/vence/)).not.toBeInTheDocument();
  });

  it("la respuesta de la cuenta de una lista que ya no está activa se descarta", async () => {
    guardar([lista("lenta", xtream("lento")), lista("x", xtream("ana"))]);
    const { gestor } = await abrir();
    await act(async () => gestor.establecerListaActiva("x"));
    expect(
      await screen.findByText("Tu lista vence el 31 de enero de 2026", {}, ESPERA),
    ).toBeInTheDocument();
    await act(async () => soltarLento());
    expect(screen.getByText("Tu lista vence el 31 de enero de 2026")).toBeInTheDocument();
  });
});

describe("elegir un canal y volver atrás", () => {
  it("en ancho: el mismo canal alterna pantalla completa; atrás sale, enfoca la columna y luego inicio", async () => {
    guardar([lista("m", { tipo: "m3u_url", url: "http://s/l.m3u" })]);
    await abrir();
    await pulsar(/En Vivo/);
    await pulsar("Elegir Uno");
    expect(screen.getByTestId("estado")).toHaveTextContent("c1/ventana");
    await pulsar("Elegir Uno");
    expect(screen.getByTestId("estado")).toHaveTextContent("c1/completa");
    expect(screen.getByRole("navigation", { name: "Secciones" })).toHaveAttribute("inert");
    await escape();
    expect(screen.getByTestId("estado")).toHaveTextContent("c1/ventana");
    screen.getByRole("button", { name: "En Vivo" }).focus();
    await escape();
    expect(screen.getByRole("button", { name: "Elegir Uno" })).toHaveFocus();
    expect(screen.getByTestId("estado")).toHaveTextContent("c1/ventana");
    await escape();
    expect(screen.getByRole("button", { name: /Mi cuenta/ })).toBeInTheDocument();
  });

  it("zapear a pantalla completa cambia el canal, sigue a pantalla completa y lo apunta en recientes", async () => {
    guardar([lista("m", { tipo: "m3u_url", url: "http://s/l.m3u" })]);
    const { gestor } = await abrir();
    await pulsar(/En Vivo/);
    await pulsar("Elegir Uno");
    await pulsar("Elegir Uno");
    expect(screen.getByTestId("estado")).toHaveTextContent("c1/completa");
    await pulsar("Zapear a Dos");
    expect(screen.getByTestId("estado")).toHaveTextContent("c2/completa");
    expect(gestor.obtenerInstantanea().configActiva.canalesRecientes).toEqual(["c2", "c1"]);
    // Zapping to the playing channel again keeps full screen (a choice would toggle it).
    await pulsar("Zapear a Dos");
    expect(screen.getByTestId("estado")).toHaveTextContent("c2/completa");
  });

  it("el buscador con un canal del grupo «__favoritos__» de la lista elige esa fila, no la de Favoritos", async () => {
    guardar([lista("m", { tipo: "m3u_url", url: "http://s/l.m3u" })]);
    await abrir();
    await pulsar(/En Vivo/);
    await pulsar("Buscar Uno");
    expect(screen.getByTestId("estado")).toHaveTextContent("c1/ventana");
    const categoria = screen.getByTestId("categoria").textContent;
    expect(categoria).not.toBe(CLAVE_FAVORITOS);
    expect(categoria).toBe(claveDeFila(CLAVE_FAVORITOS));
  });

  it("en estrecho: cabecera pequeña, el reproductor llena el área; atrás sale de pantalla completa y luego lo cierra", async () => {
    consultas["(max-width: 767px)"] = true;
    guardar([lista("m", { tipo: "m3u_url", url: "http://s/l.m3u" })]);
    const { container } = await abrir();
    expect(container.querySelector(".cabecera")).toHaveClass("cabecera-estrecha");
    await pulsar(/En Vivo/);
    await pulsar("Elegir Uno");
    // The player fills the content area (the columns are gone); landscape means full screen.
    expect(screen.queryByRole("button", { name: "Elegir Uno" })).not.toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Cerrar" })).toBeInTheDocument();
    expect(container.querySelector(".navegador-completa")).not.toBeNull();
    await escape();
    expect(container.querySelector(".navegador-completa")).toBeNull();
    expect(screen.getByRole("button", { name: "Cerrar" })).toBeInTheDocument();
    await escape();
    expect(screen.getByRole("button", { name: "Elegir Uno" })).toBeInTheDocument();
    expect(screen.getByTestId("estado")).toHaveTextContent("nada/ventana");
  });
});

describe("compuerta de Ajustes", () => {
  const teclas = async (digitos: string) => {
    for (const d of digitos) await pulsar(d);
  };

  // Several asynchronous steps (PIN digests, store reads): a shared machine needs more than 5 s.
  it("con PIN: pide el PIN, avisa del incorrecto, cancela a inicio y lo vuelve a pedir", async () => {
    guardar([lista("m", { tipo: "m3u_url", url: "http://s/l.m3u" })], {
      pinAjustes: await digestoPin("4321"),
    });
    await abrir();
    await pulsar(/Ajustes/);
    expect(await screen.findByText("Ajustes protegidos", {}, ESPERA)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "1" })).toHaveFocus();
    await teclas("1234");
    expect(await screen.findByText("PIN incorrecto.", {}, ESPERA)).toBeInTheDocument();
    expect(document.querySelectorAll(".entrada-pin-punto.lleno")).toHaveLength(0);
    await pulsar("Salir");
    expect(screen.getByRole("button", { name: /Mi cuenta/ })).toBeInTheDocument();

    await pulsar(/Ajustes/);
    expect(await screen.findByText("Ajustes protegidos", {}, ESPERA)).toBeInTheDocument();
    expect(screen.queryByText("PIN incorrecto.")).not.toBeInTheDocument();
    await escape();
    expect(screen.getByRole("button", { name: /Mi cuenta/ })).toBeInTheDocument();

    await pulsar(/Ajustes/);
    await screen.findByText("Ajustes protegidos", {}, ESPERA);
    await teclas("4321");
    expect(await screen.findByRole("button", { name: "← Inicio" }, ESPERA)).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Ajustes de «Lista m»" })).toBeInTheDocument();
  }, 60000);

  it("sin PIN y sin lista abre directamente la pantalla que invita a añadir una", async () => {
    await abrir();
    await pulsar(/Ajustes/);
    expect(
      await screen.findByText("No tienes ninguna lista para configurar todavía.", {}, ESPERA),
    ).toBeInTheDocument();
    await escape();
    expect(screen.getByRole("button", { name: /Mi cuenta/ })).toBeInTheDocument();
  });
});
