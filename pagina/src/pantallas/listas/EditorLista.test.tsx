import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ERROR_LISTA_VACIA } from "../../datos/canales";
import type { Lista } from "../../datos/tipos";
import { instalarBackendFalso, type Procedimiento } from "../../nube/backend-falso";
import { sustituirPuente } from "../../plataforma";
import type { PuenteFalso } from "../../plataforma/puente-falso";
import { EditorLista } from "./EditorLista";

const M3U = `#EXTM3U
#EXTINF:-1 group-title="Noticias",Uno
http://s/live/1.ts
#EXTINF:-1 group-title="Noticias",Dos
http://s/live/2.ts`;

/** The host's playlist download: by default answers M3U; tests replace it. */
let descargar: (url: string) => unknown;
let filasPanel: Procedimiento;
let puente: PuenteFalso;

beforeEach(() => {
  descargar = () => M3U;
  filasPanel = () => [];
  ({ puente } = instalarBackendFalso({
    obtener_listas_dispositivo: (a) => filasPanel(a),
  }));
  puente.comandos.set("descargar_texto", (args) => descargar(String(args.url)));
});
afterEach(() => sustituirPuente(null));

function abrir(props: { lista?: Lista; conCancelar?: boolean } = {}) {
  const alTerminar = vi.fn<(l: Lista) => void>();
  const alCancelar = vi.fn();
  const r = render(
    <EditorLista
      lista={props.lista}
      alTerminar={alTerminar}
      alCancelar={props.conCancelar === false ? undefined : alCancelar}
    />,
  );
  return { alTerminar, alCancelar, ...r };
}

/** A download the test ends when it wants. */
function descargaPendiente() {
  let acabar!: (v: unknown) => void;
  let fallar!: (e: unknown) => void;
  descargar = () =>
    new Promise((ok, mal) => {
      acabar = ok;
      fallar = mal;
    });
  return { acabar: (v: unknown) => acabar(v), fallar: (e: unknown) => fallar(e) };
}

const boton = (name: string | RegExp) => screen.getByRole("button", { name });
const campo = (name: string | RegExp) => screen.getByLabelText(name);

const XTREAM: Lista = {
  id: "l1",
  nombre: "Mi panel",
  origen: {
    tipo: "xtream",
    credenciales: { servidor: "http://p:8080", usuario: "u", contrasena: "c" },
  },
  canales: [],
  creadaEn: "2026-01-01T00:00:00.000Z",
  actualizadaEn: "2026-01-02T00:00:00.000Z",
  panelId: "p7",
};

describe("añadir por URL M3U", () => {
  it("abre en «URL M3U» con el foco en ese modo, y «Cancelar» vuelve", async () => {
    const { alCancelar } = abrir();
    expect(screen.getByRole("heading", { name: "Añadir lista" })).toBeInTheDocument();
    expect(
      screen.getByText(
        "Pega la URL de tu lista M3U/M3U8 o introduce tus credenciales Xtream Codes.",
      ),
    ).toBeInTheDocument();
    expect(boton("URL M3U")).toHaveFocus();
    expect(boton("URL M3U")).toHaveAttribute("aria-pressed", "true");
    expect(campo("Nombre de la lista (opcional)")).toHaveAttribute("placeholder", "Mi lista");
    expect(campo("URL M3U/M3U8").getAttribute("placeholder")).toMatch(/\/lista\.m3u8$/);
    await userEvent.click(boton("Cancelar"));
    expect(alCancelar).toHaveBeenCalledOnce();
  });

  it("sin quien lo cancele no hay «Cancelar»", () => {
    abrir({ conCancelar: false });
    expect(screen.queryByRole("button", { name: "Cancelar" })).not.toBeInTheDocument();
  });

  it("sin URL avisa, pone el foco en el campo y no descarga nada", async () => {
    const pedida = vi.fn(() => M3U);
    descargar = pedida;
    const { alTerminar } = abrir();
    await userEvent.type(campo("URL M3U/M3U8"), "   ");
    await userEvent.click(boton("Añadir lista"));
    expect(screen.getByRole("alert")).toHaveTextContent("Escribe la URL de la lista.");
    expect(campo("URL M3U/M3U8")).toHaveFocus();
    expect(pedida).not.toHaveBeenCalled();
    expect(alTerminar).not.toHaveBeenCalled();
  });

  it("con la URL, Intro descarga y entrega la lista nueva con el nombre por defecto", async () => {
    const { acabar } = descargaPendiente();
    const { alTerminar } = abrir();
    await userEvent.type(campo("URL M3U/M3U8"), "  http://s/lista.m3u {Enter}");
    expect(boton("Cargando lista…")).toHaveAttribute("aria-disabled", "true");
    // A second Enter while it loads starts nothing.
    fireEvent.submit(boton("Cargando lista…"));
    await act(async () => acabar(M3U));
    expect(alTerminar).toHaveBeenCalledOnce();
    const lista = alTerminar.mock.calls[0][0];
    expect(lista).toMatchObject({
      nombre: "Lista sin nombre",
      origen: { tipo: "m3u_url", url: "http://s/lista.m3u" },
    });
    expect(lista.canales.map((c) => c.nombre)).toEqual(["Uno", "Dos"]);
  });

  it.each([
    [
      "el host no llega al servidor",
      () => Promise.reject("No se ha podido conectar: tiempo agotado"),
      "No se ha podido conectar: tiempo agotado",
    ],
    ["la respuesta no es una lista", () => "<html>portal cautivo</html>", ERROR_LISTA_VACIA],
    ["el fallo no trae texto", () => Promise.reject(""), "No se ha podido descargar la lista."],
  ])("si %s, muestra el mensaje y no entrega nada", async (_, respuesta, mensaje) => {
    descargar = respuesta;
    const { alTerminar } = abrir();
    await userEvent.type(campo("URL M3U/M3U8"), "http://s/x.m3u{Enter}");
    expect(await screen.findByRole("alert")).toHaveTextContent(mensaje);
    expect(boton("Añadir lista")).not.toHaveAttribute("aria-disabled", "true");
    expect(alTerminar).not.toHaveBeenCalled();
  });

  it("si el usuario se va mientras descarga, la respuesta tardía se descarta", async () => {
    const { acabar } = descargaPendiente();
    const { alTerminar, unmount } = abrir();
    await userEvent.type(campo("URL M3U/M3U8"), "http://s/lenta.m3u{Enter}");
    unmount();
    await act(async () => acabar(M3U));
    expect(alTerminar).not.toHaveBeenCalled();
  });

  it("cambiar de modo mientras descarga descarta la respuesta y borra el error", async () => {
    descargar = () => Promise.reject("falló");
    const { alTerminar } = abrir();
    await userEvent.type(campo("URL M3U/M3U8"), "http://s/x.m3u{Enter}");
    await screen.findByRole("alert");
    await userEvent.click(boton("Xtream Codes"));
    expect(screen.queryByRole("alert")).not.toBeInTheDocument();

    const { acabar } = descargaPendiente();
    await userEvent.type(campo("Servidor"), "http://p:8080");
    await userEvent.type(campo("Usuario"), "u");
    await userEvent.type(campo("Contraseña"), "c{Enter}");
    await userEvent.click(boton("URL M3U"));
    await act(async () => acabar(M3U));
    expect(alTerminar).not.toHaveBeenCalled();
    expect(boton("Añadir lista")).toBeInTheDocument();
  });
});

describe("añadir por Xtream Codes", () => {
  it.each([
    [["", "u", "c"], "Servidor", "Escribe la dirección del servidor."],
    [["http://p", " ", "c"], "Usuario", "Escribe el usuario."],
    [["http://p", "u", ""], "Contraseña", "Escribe la contraseña."],
  ])("con %j avisa en %s", async ([servidor, usuario, contrasena], vacio, mensaje) => {
    const { alTerminar } = abrir();
    await userEvent.click(boton("Xtream Codes"));
    for (const [etiqueta, valor] of [
      ["Servidor", servidor],
      ["Usuario", usuario],
      ["Contraseña", contrasena],
    ])
      if (valor) await userEvent.type(campo(etiqueta), valor);
    await userEvent.click(boton("Añadir lista"));
    expect(screen.getByRole("alert")).toHaveTextContent(mensaje);
    expect(campo(vacio)).toHaveFocus();
    expect(alTerminar).not.toHaveBeenCalled();
  });

  it("entrega las credenciales tal como se escribieron y la contraseña no se ve", async () => {
    const urls: string[] = [];
    descargar = (url) => (urls.push(url), M3U);
    const { alTerminar } = abrir();
    await userEvent.click(boton("Xtream Codes"));
    expect(campo("Contraseña")).toHaveAttribute("type", "password");
    await userEvent.type(campo("Nombre de la lista (opcional)"), " Casa ");
    await userEvent.type(campo("Servidor"), "http://p:8080");
    await userEvent.type(campo("Usuario"), "demo");
    await userEvent.type(campo("Contraseña"), "p/s#1 ñ{Enter}");
    await waitFor(() => expect(alTerminar).toHaveBeenCalledOnce());
    expect(alTerminar.mock.calls[0][0]).toMatchObject({
      nombre: "Casa",
      origen: {
        tipo: "xtream",
        credenciales: { servidor: "http://p:8080", usuario: "demo", contrasena: "p/s#1 ñ" },
      },
    });
    expect(urls).toHaveLength(1);
  });
});

describe("editar", () => {
  it("abre en el modo de su origen con los datos puestos y guarda sobre la misma lista", async () => {
    const { alTerminar } = abrir({ lista: XTREAM });
    expect(screen.getByRole("heading", { name: "Editar lista" })).toBeInTheDocument();
    expect(screen.getByText(/Tus favoritos, ocultos y renombrados se conservan\./)).toBeVisible();
    expect(boton("Xtream Codes")).toHaveFocus();
    expect(campo("Nombre de la lista (opcional)")).toHaveValue("Mi panel");
    expect(campo("Servidor")).toHaveValue("http://p:8080");
    expect(campo("Usuario")).toHaveValue("u");
    expect(campo("Contraseña")).toHaveValue("c");
    await userEvent.click(boton("URL M3U"));
    await userEvent.type(campo("URL M3U/M3U8"), "http://s/nueva.m3u");
    await userEvent.click(boton("Guardar cambios"));
    await waitFor(() => expect(alTerminar).toHaveBeenCalledOnce());
    expect(alTerminar.mock.calls[0][0]).toMatchObject({
      id: "l1",
      nombre: "Mi panel",
      creadaEn: XTREAM.creadaEn,
      panelId: "p7",
      origen: { tipo: "m3u_url", url: "http://s/nueva.m3u" },
    });
  });

  it("un fallo al guardar no entrega nada", async () => {
    descargar = () => Promise.reject("El servidor ha respondido 401.");
    const { alTerminar } = abrir({ lista: XTREAM });
    await userEvent.click(boton("Guardar cambios"));
    expect(await screen.findByRole("alert")).toHaveTextContent("El servidor ha respondido 401.");
    expect(alTerminar).not.toHaveBeenCalled();
  });
});

describe("desde el panel", () => {
  const FILAS = [
    {
      id: "p7",
      tipo: "xtream",
      nombre: "Del panel",
      datos: { servidor: "http://p:8080", usuario: "u", contrasena: "c" },
    },
    { id: "p8", tipo: "m3u_url", nombre: "", datos: { url: "" } },
  ];

  it("busca, enseña cada lista con su descripción y trae la elegida con su id del panel", async () => {
    filasPanel = () => FILAS;
    // The backend answers only when the test lets it.
    const backend = puente.comandos.get("peticion_post_json")!;
    let soltar!: () => void;
    const espera = new Promise<void>((r) => (soltar = r));
    puente.comandos.set("peticion_post_json", async (a) => (await espera, backend(a)));
    const { alTerminar } = abrir();
    await userEvent.click(boton("Desde el panel"));
    expect(screen.getByText("Buscando tus listas…")).toBeInTheDocument();
    soltar();
    expect(
      screen.getByText(
        "Estas son las listas que tienes guardadas en el panel web. Elige cuál traer.",
      ),
    ).toBeInTheDocument();
    expect(screen.queryByLabelText("Nombre de la lista (opcional)")).not.toBeInTheDocument();
    expect(await screen.findByText("Xtream · http://p:8080")).toBeInTheDocument();
    expect(screen.getByText("M3U · sin URL")).toBeInTheDocument();
    expect(screen.getByText("Lista sin nombre")).toBeInTheDocument();
    expect(screen.queryByText("es la de esta lista")).not.toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: /Del panel/ }));
    await waitFor(() => expect(alTerminar).toHaveBeenCalledOnce());
    expect(alTerminar.mock.calls[0][0]).toMatchObject({ nombre: "Del panel", panelId: "p7" });
  });

  it("al editar señala la entrada que es esta lista", async () => {
    filasPanel = () => FILAS;
    abrir({ lista: XTREAM });
    await userEvent.click(boton("Desde el panel"));
    expect(await screen.findByText("es la de esta lista")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Del panel/ })).toHaveClass("esta");
    expect(screen.getByText(/Se meterá en esta misma lista/)).toBeInTheDocument();
  });

  it("sin listas guardadas dice dónde guardarlas", async () => {
    abrir();
    await userEvent.click(boton("Desde el panel"));
    expect(
      await screen.findByText(/No hay ninguna lista guardada para este dispositivo\. Guárdala en/),
    ).toHaveTextContent(/\/gestionar-lista\.html con el código de activación y la clave del panel/);
  });

  it.each([
    [
      "sin conexión",
      () => {
        throw "No se ha podido conectar con el servidor.";
      },
      "No se ha podido conectar con el servidor.",
    ],
    [
      "un rechazo del servidor",
      () => {
        throw JSON.stringify({ message: "Clave incorrecta" });
      },
      "Clave incorrecta",
    ],
  ])("con %s muestra su mensaje", async (_, falla, mensaje) => {
    filasPanel = falla as Procedimiento;
    abrir();
    await userEvent.click(boton("Desde el panel"));
    expect(await screen.findByRole("alert")).toHaveTextContent(mensaje);
  });

  it("si la lista elegida no se puede descargar, lo dice y no entrega nada", async () => {
    filasPanel = () => FILAS;
    descargar = () => Promise.reject("");
    const { alTerminar } = abrir();
    await userEvent.click(boton("Desde el panel"));
    await userEvent.click(await screen.findByRole("button", { name: /Del panel/ }));
    expect(await screen.findByRole("alert")).toHaveTextContent(
      "No se ha podido descargar la lista.",
    );
    expect(alTerminar).not.toHaveBeenCalled();
  });
});
