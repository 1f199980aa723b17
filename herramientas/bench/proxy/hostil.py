#!/usr/bin/env python3
"""Hostile upstreams against proxy-suelto: memory of one stream and descriptors left by
abandoned requests. Usage: hostil.py PROXY_SUELTO [--mib N]

- memoria: for each hostile answer, one page request; the upstream sends the head and
  then N MiB (default 512) that never complete a chunk line or a trailer, as fast as
  the proxy reads them. Reports the proxy's peak resident memory (VmHWM) above the
  value before the request.
- descriptores: an upstream that accepts and never answers; 50 page requests opened
  and closed at once, by the plain-http path and by libcurl's (a user name in the
  address). Reports the proxy's open descriptors 2 s later, above the value before.
"""
import os
import socket
import subprocess
import sys
import threading
import time
import urllib.parse


def kib(pid, campo):
    with open(f"/proc/{pid}/status") as f:
        for linea in f:
            if linea.startswith(campo + ":"):
                return int(linea.split()[1])
    return 0


def descriptores(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


class Remoto:
    """One-shot upstream: `hacer(conexion)` runs for each accepted connection."""

    def __init__(self, hacer):
        self.s = socket.socket()
        self.s.bind(("127.0.0.1", 0))
        self.s.listen(128)
        self.puerto = self.s.getsockname()[1]
        self.hacer = hacer
        self.conexiones = []
        threading.Thread(target=self._aceptar, daemon=True).start()

    def _aceptar(self):
        while True:
            try:
                c, _ = self.s.accept()
            except OSError:
                return
            self.conexiones.append(c)
            threading.Thread(target=self._atender, args=(c,), daemon=True).start()

    def _atender(self, c):
        try:
            c.recv(65536)
            self.hacer(c)
        except OSError:
            pass

    def cerrar(self):
        self.s.close()
        for c in self.conexiones:
            try:
                c.close()
            except OSError:
                pass


def pedir(puerto, token, remota):
    p = socket.create_connection(("127.0.0.1", puerto))
    objetivo = "/stream?t=" + token + "&url=" + urllib.parse.quote(remota, safe="")
    p.sendall(f"GET {objetivo} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
    return p


def memoria(proxy, puerto, token, mib):
    casos = {
        "extension de trozo sin fin": (
            b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1;", b"x" * 65536),
        "remolque sin fin": (
            b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n",
            b"X-Remolque: 0123456789abcdef\r\n" * 2048),
    }
    for nombre, (cabeza, relleno) in casos.items():
        enviados = [0]

        def hacer(c):
            c.sendall(cabeza)
            while enviados[0] < mib << 20:
                c.sendall(relleno)
                enviados[0] += len(relleno)
            time.sleep(2)

        remoto = Remoto(hacer)
        antes = kib(proxy.pid, "VmRSS")
        pico = antes
        p = pedir(puerto, token, f"http://127.0.0.1:{remoto.puerto}/live.ts")
        inicio = time.time()
        while enviados[0] < mib << 20 and time.time() - inicio < 60:
            pico = max(pico, kib(proxy.pid, "VmRSS"))
            time.sleep(0.05)
        pico = max(pico, kib(proxy.pid, "VmRSS"))
        print(f"memoria, {nombre}: {enviados[0] >> 20} MiB enviados en "
              f"{time.time() - inicio:.1f} s; RSS del proxy {antes >> 10} MiB antes, "
              f"pico {pico >> 10} MiB (+{(pico - antes) >> 10} MiB)")
        p.close()
        remoto.cerrar()
        time.sleep(1)


def abandonos(proxy, puerto, token):
    remoto = Remoto(lambda c: time.sleep(120))
    for camino, usuario in (("camino propio", ""), ("libcurl", "usuario@")):
        time.sleep(1)
        antes = descriptores(proxy.pid)
        paginas = [pedir(puerto, token, f"http://{usuario}127.0.0.1:{remoto.puerto}/live.ts")
                   for _ in range(50)]
        time.sleep(1)
        durante = descriptores(proxy.pid)
        for p in paginas:
            p.close()
        time.sleep(2)
        despues = descriptores(proxy.pid)
        print(f"descriptores, {camino}: {antes} antes, {durante} con 50 peticiones "
              f"esperando, {despues} 2 s después de cerrarlas (+{despues - antes})")
    remoto.cerrar()


def main():
    binario = sys.argv[1]
    mib = int(sys.argv[sys.argv.index("--mib") + 1]) if "--mib" in sys.argv else 512
    proxy = subprocess.Popen([binario], stdout=subprocess.PIPE, text=True)
    try:
        puerto, token = proxy.stdout.readline().split()
        puerto = int(puerto)
        memoria(proxy, puerto, token, mib)
        abandonos(proxy, puerto, token)
    finally:
        proxy.terminate()
        proxy.wait()


if __name__ == "__main__":
    main()
