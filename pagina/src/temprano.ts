// Loaded by index.html before the app's bundle (see vite.config.ts): starts reading the
// stored lists while the bundle is still on its way.
import { empezarLecturaTemprana } from "./datos/lectura-temprana";

empezarLecturaTemprana();
