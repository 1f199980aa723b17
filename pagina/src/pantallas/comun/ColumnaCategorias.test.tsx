import { fireEvent, render, screen } from "@testing-library/react";
import { ColumnaCategorias, SIN_CATEGORIAS } from "./ColumnaCategorias";

const elementos = [
  { clave: "__favoritos__", nombre: "★ Favoritos", cantidad: 2 },
  { clave: "Noticias", nombre: "Noticias", cantidad: 14 },
];

describe("ColumnaCategorias", () => {
  it("marca solo la fila elegida y pinta la de favoritos con el acento", () => {
    const { container } = render(
      <ColumnaCategorias elementos={elementos} seleccionada="Noticias" alElegir={() => {}} />,
    );
    const activas = container.querySelectorAll('[data-activo="true"]');
    expect(activas).toHaveLength(1);
    expect(activas[0]).toHaveTextContent("Noticias14");
    expect(screen.getByText("★ Favoritos").closest("button")).toHaveClass("favoritos");
    expect(container.firstElementChild).toHaveAttribute("data-columna", "categorias");
  });

  it("elegir una fila entrega su clave", () => {
    const alElegir = vi.fn();
    render(<ColumnaCategorias elementos={elementos} seleccionada={null} alElegir={alElegir} />);
    fireEvent.click(screen.getByText("★ Favoritos"));
    expect(alElegir).toHaveBeenCalledWith("__favoritos__");
  });

  it.each([
    ["sin categorías", [], null, SIN_CATEGORIAS],
    ["con error del catálogo", elementos, "No se ha podido cargar.", "No se ha podido cargar."],
  ])("%s muestra el texto en lugar de las filas", (_c, els, error, texto) => {
    render(
      <ColumnaCategorias
        elementos={els}
        seleccionada={null}
        alElegir={() => {}}
        error={error}
        cabecera={<select aria-label="Lista" />}
      />,
    );
    expect(screen.getByText(texto)).toBeInTheDocument();
    expect(screen.queryAllByRole("button")).toHaveLength(0);
    expect(screen.getByLabelText("Lista")).toBeInTheDocument();
  });
});
