// Texts of the list picker and the list switcher.

export function preguntaBorrarEnTusListas(nombre: string): string {
  return `¿Eliminar «${nombre}»? Se perderá su configuración de ocultos/favoritos.`;
}

export function preguntaBorrarEnSelector(nombre: string): string {
  return `¿Eliminar "${nombre}"?\n\nSe quita de este aparato Y del panel web, y se pierde su configuración de favoritos y ocultos.`;
}
