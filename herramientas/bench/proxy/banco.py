#!/usr/bin/env python3
"""Relay benchmark: the streaming proxy (proxy-suelto) against nginx as the reference
relay, side by side in one run. An origin nginx serves the files; the page side is
`carga` (carga.cpp). Prints a Markdown table of figures and ratios.

Called by correr.sh, which builds proxy-suelto and carga first:
    banco.py <proxy-suelto> <carga> [--rapido]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

GIB = 1 << 30
MIB = 1 << 20
TICKS = os.sysconf("SC_CLK_TCK")


def puerto_libre():
    import socket

    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_segundos(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                campos = f.read().rsplit(")", 1)[1].split()
            total += int(campos[11]) + int(campos[12])  # utime, stime
        except FileNotFoundError:
            pass
    return total / TICKS


def rss_kib(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/status") as f:
            for linea in f:
                if linea.startswith("VmRSS:"):
                    total += int(linea.split()[1])
    return total


def hijos(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(x) for x in f.read().split()]
    except FileNotFoundError:
        return []


def fijar(pids, cpus):
    """Every thread of every process onto `cpus`."""
    for pid in pids:
        try:
            for tid in os.listdir(f"/proc/{pid}/task"):
                os.sched_setaffinity(int(tid), cpus)
        except (FileNotFoundError, ProcessLookupError):
            pass


class Banco:
    def __init__(self, proxy_suelto, carga, rapido):
        self.carga = carga
        self.rapido = rapido
        self.dir = tempfile.mkdtemp(prefix="lumo-banco-")
        self.procesos = []
        www = os.path.join(self.dir, "www")
        os.makedirs(os.path.join(www, "vivo"))
        # Sparse files: the disk is not what is measured.
        self.tam_bulto = (256 * MIB) if rapido else GIB
        with open(os.path.join(www, "grande.bin"), "wb") as f:
            f.truncate(self.tam_bulto)
        with open(os.path.join(www, "vivo", "canal.ts"), "wb") as f:
            f.truncate(4 * GIB)
        with open(os.path.join(www, "pequeno.bin"), "wb") as f:
            f.write(os.urandom(1024))
        os.chmod(self.dir, 0o755)

        self.p_origen = puerto_libre()
        self.p_nginx = puerto_libre()
        self.origen = self.nginx("origen", f"""
            worker_processes 1;
            events {{ worker_connections 8192; }}
            http {{
              access_log off; sendfile on; tcp_nopush on; keepalive_requests 1000000;
              server {{
                listen 127.0.0.1:{self.p_origen} backlog=4096;
                root {www};
                # A live channel arrives evenly: 64 KiB every 62.5 ms. Without the
                # chunk limit nginx sends a whole second's worth at once and then
                # waits, and a 20 s window would get 20 or 21 of those bursts per
                # stream depending on a few milliseconds of drift.
                location /vivo/ {{ limit_rate 1m; sendfile_max_chunk 64k; }}
              }}
            }}""")
        self.relevo_nginx = self.nginx("relevo", f"""
            worker_processes auto;
            events {{ worker_connections 8192; }}
            http {{
              access_log off;
              upstream origen {{ server 127.0.0.1:{self.p_origen}; keepalive 256; }}
              server {{
                listen 127.0.0.1:{self.p_nginx} backlog=4096;
                location / {{
                  proxy_pass http://origen;
                  proxy_http_version 1.1;
                  proxy_set_header Connection "";
                  proxy_buffering off;
                  proxy_buffer_size 64k;
                  # Only checked for consistency with the 64k buffer; unused unbuffered.
                  proxy_buffers 4 64k;
                  proxy_busy_buffers_size 128k;
                }}
              }}
            }}""")
        p = subprocess.Popen([proxy_suelto], stdout=subprocess.PIPE, text=True)
        self.procesos.append(p)
        puerto, self.token = p.stdout.readline().split()
        self.p_proxy = int(puerto)
        self.pid_proxy = p.pid
        time.sleep(0.5)

    def nginx(self, nombre, cuerpo):
        conf = os.path.join(self.dir, nombre + ".conf")
        with open(conf, "w") as f:
            f.write(f"daemon off; pid {self.dir}/{nombre}.pid; error_log {self.dir}/{nombre}.err;\n")
            f.write(cuerpo)
        p = subprocess.Popen(["nginx", "-p", self.dir, "-c", conf])
        self.procesos.append(p)
        time.sleep(0.5)
        if p.poll() is not None:
            with open(f"{self.dir}/{nombre}.err") as f:
                error = f.read()
            self.cerrar()
            sys.exit(f"nginx {nombre} no arrancó: {error}")
        return p

    def pids_nginx_relevo(self):
        return [self.relevo_nginx.pid] + hijos(self.relevo_nginx.pid)

    def rutas(self, ruta):
        """Target of each relay for one origin path: (name, port, target, pids)."""
        remota = f"http://127.0.0.1:{self.p_origen}{ruta}"
        proxy = f"/stream?t={self.token}&url={urllib.parse.quote(remota, safe='')}"
        return [
            ("directo", self.p_origen, ruta, []),
            ("nginx", self.p_nginx, ruta, self.pids_nginx_relevo()),
            ("proxy", self.p_proxy, proxy, [self.pid_proxy]),
        ]

    def correr(self, *args, antes=()):
        """Runs the load generator (behind the `antes` command, if any); its key=value output."""
        r = subprocess.run([*antes, self.carga, *map(str, args)], capture_output=True, text=True, check=True)
        return dict(kv.split("=") for kv in r.stdout.split())

    # ------------------------------------------------------------ measurements

    def bulto(self, repeticiones=3):
        """Median speed and CPU per GiB per route. The routes take turns, so that a
        slower spell of the machine falls on all of them rather than on one."""
        rutas = self.rutas("/grande.bin")
        velocidades = {nombre: [] for nombre, *_ in rutas}
        cpus = {nombre: [] for nombre, *_ in rutas}
        for _ in range(repeticiones):
            for nombre, puerto, objetivo, pids in rutas:
                c0 = cpu_segundos(pids)
                r = self.correr("flujos", puerto, objetivo, 1, 0)
                cpu = cpu_segundos(pids) - c0
                assert int(r["bytes"]) == self.tam_bulto, (nombre, r)
                velocidades[nombre].append(int(r["bytes"]) / float(r["segundos"]))
                cpus[nombre].append(cpu * GIB / self.tam_bulto)
        return {nombre: (statistics.median(velocidades[nombre]), statistics.median(cpus[nombre]))
                for nombre in velocidades}

    def primer_byte(self, n=300, fijado=False):
        """Median time to first byte per route. With `fijado`, the page, the origin and
        both relays share one CPU for the measurement: waking an idle virtual CPU costs
        more than a whole relay hop and lands on one route or another by chance."""
        rutas = self.rutas("/pequeno.bin")
        args = [a for _, puerto, objetivo, _ in rutas for a in (puerto, objetivo)]
        pids = [p.pid for p in self.procesos] + hijos(self.origen.pid) + hijos(self.relevo_nginx.pid)
        antes = ()
        if fijado:
            cpu = min(os.sched_getaffinity(0))
            fijar(pids, {cpu})
            antes = ("taskset", "-c", str(cpu))
        try:
            r = self.correr("ttfb", n, *args, antes=antes)
        finally:
            if fijado:
                fijar(pids, os.sched_getaffinity(0))
        return {nombre: int(r[f"mediana_us_{i}"]) for i, (nombre, *_) in enumerate(rutas)}

    def vivos(self, n=200, segundos=20):
        res = {}
        for nombre, puerto, objetivo, pids in self.rutas("/vivo/canal.ts"):
            rss0 = rss_kib(pids) if pids else 0
            c0 = cpu_segundos(pids)
            carga = subprocess.Popen(
                [self.carga, "flujos", str(puerto), objetivo, str(n), str(segundos)],
                stdout=subprocess.PIPE, text=True)
            time.sleep(segundos * 0.6)
            rss1 = rss_kib(pids) if pids else 0  # steady state, streams running
            salida = carga.communicate()[0]
            r = dict(kv.split("=") for kv in salida.split())
            res[nombre] = {
                "bytes": int(r["bytes"]),
                "hueco_ms": int(r["hueco_max_ms"]),
                "errores": int(r["errores"]),
                "cpu": cpu_segundos(pids) - c0,
                "kib_por_flujo": (rss1 - rss0) / n,
            }
            time.sleep(1)
        return res

    def lentos(self, n=50, segundos=16, bps=256 * 1024):
        """Readers far slower than an unlimited origin: memory must stay bounded."""
        res = {}
        for nombre, puerto, objetivo, pids in self.rutas("/grande.bin")[1:]:
            rss0 = rss_kib(pids)
            carga = subprocess.Popen(
                [self.carga, "flujos", str(puerto), objetivo, str(n), str(segundos), str(bps)],
                stdout=subprocess.PIPE, text=True)
            time.sleep(segundos / 3)
            rss_a = rss_kib(pids)
            time.sleep(segundos / 2)
            rss_b = rss_kib(pids)
            carga.communicate()
            res[nombre] = ((rss_a - rss0) / n, (rss_b - rss0) / n)
            time.sleep(1)
        return res

    def cerrar(self):
        for p in reversed(self.procesos):
            p.terminate()
        for p in self.procesos:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


def main():
    proxy_suelto, carga = sys.argv[1], sys.argv[2]
    rapido = "--rapido" in sys.argv
    b = Banco(proxy_suelto, carga, rapido)
    try:
        filas = []

        def fila(medida, directo, nginx, proxy, razon, objetivo):
            filas.append(f"| {medida} | {directo} | {nginx} | {proxy} | {razon} | {objetivo} |")

        bu = b.bulto(1 if rapido else 5)
        tam = "256 MiB" if rapido else "1 GiB"
        fila(f"Descarga de {tam}: MiB/s", f"{bu['directo'][0] / MIB:.0f}", f"{bu['nginx'][0] / MIB:.0f}",
             f"{bu['proxy'][0] / MIB:.0f}", f"{bu['proxy'][0] / bu['nginx'][0]:.2f}", "≥ 0.90")
        fila("CPU del relevo por GiB (s)", "–", f"{bu['nginx'][1]:.2f}", f"{bu['proxy'][1]:.2f}",
             f"{bu['proxy'][1] / bu['nginx'][1]:.2f}", "≤ 1.5")

        rondas = 100 if rapido else 300
        for fijado, como in ((True, "todo en una CPU"), (False, "sin fijar CPU")):
            t = b.primer_byte(rondas, fijado)
            extra_n, extra_p = t["nginx"] - t["directo"], t["proxy"] - t["directo"]
            fila(f"Primer byte, mediana, {como} (µs)", t["directo"], t["nginx"], t["proxy"], "", "")
            fila(f"Primer byte añadido por el relevo, {como} (µs)", "–", extra_n, extra_p,
                 f"{extra_p / max(extra_n, 1):.2f}", "≤ 2")

        n, seg = (50, 10) if rapido else (200, 20)
        v = b.vivos(n, seg)
        fila(f"{n} flujos a 1 MiB/s, {seg} s: MiB recibidos", f"{v['directo']['bytes'] / MIB:.0f}",
             f"{v['nginx']['bytes'] / MIB:.0f}", f"{v['proxy']['bytes'] / MIB:.0f}",
             f"{v['proxy']['bytes'] / v['directo']['bytes']:.3f} (frente a directo)", "≥ 0.97")
        fila("  hueco máximo de un flujo (ms) / flujos cortados",
             f"{v['directo']['hueco_ms']} / {v['directo']['errores']}",
             f"{v['nginx']['hueco_ms']} / {v['nginx']['errores']}",
             f"{v['proxy']['hueco_ms']} / {v['proxy']['errores']}", "", "sin cortes")
        fila("  CPU del relevo (s)", "–", f"{v['nginx']['cpu']:.2f}", f"{v['proxy']['cpu']:.2f}",
             f"{v['proxy']['cpu'] / max(v['nginx']['cpu'], 0.01):.2f}", "≤ 2")
        fila("  memoria estable por flujo (KiB)", "–", f"{v['nginx']['kib_por_flujo']:.0f}",
             f"{v['proxy']['kib_por_flujo']:.0f}", "", "≤ 160")

        le = b.lentos(20 if rapido else 50, 10 if rapido else 16)
        fila("Lectores lentos (256 KiB/s): KiB por flujo a 1/3 y 5/6 del tiempo", "–",
             f"{le['nginx'][0]:.0f} → {le['nginx'][1]:.0f}",
             f"{le['proxy'][0]:.0f} → {le['proxy'][1]:.0f}", "",
             "acotada (cola: 32 trozos × 64 KiB = 2048)")

        print("| Medida | Directo | nginx | proxy | proxy / nginx | Objetivo |")
        print("|---|---|---|---|---|---|")
        print("\n".join(filas))
    finally:
        b.cerrar()


if __name__ == "__main__":
    main()
