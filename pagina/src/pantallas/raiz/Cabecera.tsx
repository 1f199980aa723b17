import logo from "../../recursos/logo_lumo.png";

export function Cabecera({ estrecha }: { estrecha: boolean }) {
  return (
    <header className={estrecha ? "cabecera cabecera-estrecha" : "cabecera"}>
      <img className="cabecera-logo" src={logo} alt="" />
      <h1 className="cabecera-titulo">
        Lumo <span className="acento">Player</span>
      </h1>
    </header>
  );
}
