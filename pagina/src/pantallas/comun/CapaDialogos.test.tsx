import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, describe, expect, it } from "vitest";
import { vaciarPilaAtras } from "../../navegacion/atras";
import { CapaDialogos } from "./CapaDialogos";
import { avisar, confirmar, pedirTexto, vaciarDialogos } from "./dialogos";

afterEach(() => {
  act(vaciarDialogos);
  vaciarPilaAtras();
});

function pagina() {
  render(
    <>
      <div id="root">
        <button>Debajo</button>
      </div>
      <CapaDialogos />
    </>,
  );
  const debajo = screen.getByRole("button", { name: "Debajo" });
  debajo.focus();
  return { debajo, raiz: document.getElementById("root")! };
}

describe("diálogos de la página", () => {
  it("una confirmación deja inerte lo de debajo, empieza en «no» y Escape contesta que no", async () => {
    const { debajo, raiz } = pagina();
    let respuesta: Promise<boolean>;
    act(() => {
      respuesta = confirmar('¿Eliminar "X"?\n\nSe quita.', { si: "Eliminar", no: "Cancelar" });
    });
    const dialogo = screen.getByRole("alertdialog");
    expect(dialogo).toHaveTextContent('¿Eliminar "X"?');
    expect(screen.getByRole("button", { name: "Cancelar" })).toHaveFocus();
    expect(raiz).toHaveAttribute("inert");
    await userEvent.keyboard("{Escape}");
    await expect(respuesta!).resolves.toBe(false);
    expect(screen.queryByRole("alertdialog")).not.toBeInTheDocument();
    expect(raiz).not.toHaveAttribute("inert");
    expect(debajo).toHaveFocus();
  });

  it("Intro en el botón del sí contesta que sí", async () => {
    pagina();
    let respuesta: Promise<boolean>;
    act(() => {
      respuesta = confirmar("¿Seguro?", { si: "Borrar" });
    });
    screen.getByRole("button", { name: "Borrar" }).focus();
    await userEvent.keyboard("{Enter}");
    await expect(respuesta!).resolves.toBe(true);
  });

  it("pedir un texto secreto: el campo tiene el foco y se entrega lo escrito", async () => {
    pagina();
    let respuesta: Promise<string | null>;
    act(() => {
      respuesta = pedirTexto("Escribe el PIN:", { secreto: true });
    });
    const campo = screen.getByLabelText("Escribe el PIN:", { selector: "input" });
    expect(campo).toHaveAttribute("type", "password");
    expect(campo).toHaveFocus();
    await userEvent.keyboard("1234{Enter}");
    await expect(respuesta!).resolves.toBe("1234");
  });

  it("las preguntas esperan su turno, y un aviso se cierra con su botón", async () => {
    pagina();
    let aviso: Promise<void>;
    let pregunta: Promise<string | null>;
    act(() => {
      aviso = avisar("No se ha borrado: PIN incorrecto");
      pregunta = pedirTexto("¿Otro?");
    });
    expect(screen.getByRole("alertdialog")).toHaveTextContent("No se ha borrado: PIN incorrecto");
    expect(screen.getByRole("button", { name: "Aceptar" })).toHaveFocus();
    await userEvent.keyboard("{Enter}");
    await expect(aviso!).resolves.toBeUndefined();
    expect(screen.getByRole("alertdialog")).toHaveTextContent("¿Otro?");
    await userEvent.click(screen.getByRole("button", { name: "Cancelar" }));
    await expect(pregunta!).resolves.toBeNull();
  });
});
