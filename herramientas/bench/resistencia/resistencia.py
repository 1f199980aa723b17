#!/usr/bin/env python3
"""Proxy soak: 50 live streams through proxy-suelto for 10 minutes (or --minutos N), a
third of the readers slower than the stream. The origin is the relay benchmark's nginx
(a live channel at 1 MiB/s that lasts over an hour), so every stream cut is the proxy's.
Prints the proxy's RSS over time and a Markdown table of figures against their targets.

Called by correr.sh, which builds proxy-suelto and carga first:
    resistencia.py <proxy-suelto> <carga> [--minutos N]
"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "proxy"))
from banco import MIB, Banco, rss_kib  # noqa: E402

FLUJOS = 50
LENTOS = FLUJOS // 3
BPS_LENTO = 768 * 1024  # three quarters of the channel's 1 MiB/s


def main():
    proxy_suelto, carga = sys.argv[1], sys.argv[2]
    minutos = 10.0
    if "--minutos" in sys.argv:
        minutos = float(sys.argv[sys.argv.index("--minutos") + 1])
    segundos = minutos * 60
    # Growth counts from the first minute (a fifth of the run when it is shorter).
    base_s = min(60.0, segundos / 5)
    b = Banco(proxy_suelto, carga, True)
    try:
        _, puerto, objetivo, pids = b.rutas("/vivo/canal.ts")[2]
        carga_ = lambda n, *extra: subprocess.Popen(  # noqa: E731
            [carga, "flujos", str(puerto), objetivo, str(n), str(segundos), *map(str, extra)],
            stdout=subprocess.PIPE, text=True)
        carga_inicio = os.getloadavg()
        rss0 = rss_kib(pids)
        t0 = time.monotonic()
        rapidos = carga_(FLUJOS - LENTOS)
        lentos = carga_(LENTOS, BPS_LENTO)
        muestras = []  # (seconds, KiB)
        while rapidos.poll() is None or lentos.poll() is None:
            muestras.append((time.monotonic() - t0, rss_kib(pids)))
            time.sleep(5)
        carga_fin = os.getloadavg()
        r = {}
        for nombre, p in (("rapidos", rapidos), ("lentos", lentos)):
            r[nombre] = dict(kv.split("=") for kv in p.stdout.read().split())
        base = next((kib for t, kib in muestras if t >= base_s), muestras[-1][1])
        despues = [kib for t, kib in muestras if t >= base_s]
        crecimiento_max = (max(despues) - base) / 1024
        crecimiento_fin = (despues[-1] - base) / 1024
        cortes = int(r["rapidos"]["errores"]) + int(r["lentos"]["errores"])
        print("RSS del proxy (MiB) cada minuto:",
              " ".join(f"{kib / 1024:.1f}" for t, kib in muestras if int(t) % 60 < 5))
        print(f"Carga de la máquina (1/5/15 min) al empezar: {carga_inicio[0]:.1f} {carga_inicio[1]:.1f} "
              f"{carga_inicio[2]:.1f}; al acabar: {carga_fin[0]:.1f} {carga_fin[1]:.1f} {carga_fin[2]:.1f}")
        print()
        print(f"| Medida ({FLUJOS} flujos, {LENTOS} lentos a {BPS_LENTO // 1024} KiB/s, {minutos:g} min) | Valor | Objetivo |")
        print("|---|---|---|")
        print(f"| RSS del proxy antes / al minuto (MiB) | {rss0 / 1024:.1f} / {base / 1024:.1f} | |")
        print(f"| Crecimiento de RSS tras el primer minuto, máximo / al final (MiB) | {crecimiento_max:.1f} / {crecimiento_fin:.1f} | ≤ 16 |")
        print(f"| Flujos cortados sin que el origen cortara | {cortes} | 0 |")
        for nombre, n in (("rapidos", FLUJOS - LENTOS), ("lentos", LENTOS)):
            x = r[nombre]
            print(f"| {n} lectores {nombre}: MiB recibidos por flujo y segundo / hueco máximo (ms) | "
                  f"{int(x['bytes']) / MIB / n / float(x['segundos']):.2f} / {x['hueco_max_ms']} | |")
    finally:
        b.cerrar()


if __name__ == "__main__":
    main()
