#!/usr/bin/env python3
"""Writes a large XMLTV guide as a stream, plain and gzipped at once, without holding it.

generar.py CARPETA [canales=10000] [dias=7] [por_dia=48]

Channels first, then each channel's programmes in order, as guide producers write them;
times with the +0100 offset; the fields guides usually fill (title, description, category,
episode number), about 330 bytes a programme.
"""
import calendar
import gzip
import os
import sys
import time

carpeta = sys.argv[1]
canales = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
dias = int(sys.argv[3]) if len(sys.argv) > 3 else 7
por_dia = int(sys.argv[4]) if len(sys.argv) > 4 else 48
os.makedirs(carpeta, exist_ok=True)

CATEGORIAS = ["Noticias", "Deportes", "Cine", "Series", "Documentales", "Infantil", "Música"]
inicio_epoca = calendar.timegm((2026, 1, 5, 0, 0, 0))
largo = 86400 // por_dia


def fecha(t):
    # Written with +0100: the wall-clock time one hour ahead of UTC.
    return time.strftime("%Y%m%d%H%M%S", time.gmtime(t + 3600)) + " +0100"


plano = open(os.path.join(carpeta, "guia.xml"), "wb", buffering=1 << 20)
comprimido = gzip.open(os.path.join(carpeta, "guia.xml.gz"), "wb", compresslevel=6)


def escribir(texto):
    b = texto.encode("utf-8")
    plano.write(b)
    comprimido.write(b)


escribir('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE tv SYSTEM "xmltv.dtd">\n'
         '<tv generator-info-name="banco-lumo">\n')
bloque = []
for c in range(1, canales + 1):
    bloque.append(
        f'  <channel id="canal{c:05d}.banco">\n    <display-name lang="es">Canal de prueba {c} HD'
        f'</display-name>\n    <display-name>Canal {c}</display-name>\n'
        f'    <icon src="http://127.0.0.1/logos/{c}.png"/>\n  </channel>\n')
    if len(bloque) == 1000:
        escribir("".join(bloque))
        bloque = []
escribir("".join(bloque))
programas = 0
for c in range(1, canales + 1):
    bloque = []
    cat = CATEGORIAS[c % len(CATEGORIAS)]
    for i in range(dias * por_dia):
        t = inicio_epoca + i * largo
        bloque.append(
            f'  <programme start="{fecha(t)}" stop="{fecha(t + largo)}" channel="canal{c:05d}.banco">\n'
            f'    <title lang="es">Programa {i % 97} del canal {c}</title>\n'
            f'    <desc lang="es">Emisión {i} del canal {c}, con subtítulos.</desc>\n'
            f'    <category lang="es">{cat}</category>\n'
            f'    <episode-num system="xmltv_ns">{i % 5}.{i % 13}.0/1</episode-num>\n'
            f'  </programme>\n')
    escribir("".join(bloque))
    programas += len(bloque)
escribir("</tv>\n")
plano.close()
comprimido.close()
print(f"{canales} canales, {programas} programas, "
      f"{os.path.getsize(os.path.join(carpeta, 'guia.xml')) / 2**20:.0f} MiB, "
      f"gzip {os.path.getsize(os.path.join(carpeta, 'guia.xml.gz')) / 2**20:.0f} MiB")
