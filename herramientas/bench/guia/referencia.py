#!/usr/bin/env python3
"""The reference: a streaming parse of the same guide, parsing only, nothing stored.

referencia.py ARCHIVO  → one JSON line: seconds, programmes seen, parser used.

xml.etree.ElementTree.iterparse (its C accelerator, on expat) with every finished
element cleared, and the root emptied as it goes, so memory stays flat. lxml is not on
this machine; ElementTree's iterparse is the same streaming pattern.
"""
import gzip
import json
import sys
import time
import xml.etree.ElementTree as ET

ruta = sys.argv[1]
inicio = time.monotonic()
fuente = gzip.open(ruta, "rb") if ruta.endswith(".gz") else open(ruta, "rb")
raiz = None
programas = 0
for evento, el in ET.iterparse(fuente, events=("start", "end")):
    if evento == "start":
        if raiz is None:
            raiz = el
        continue
    if el.tag == "programme":
        programas += 1
        el.clear()
        raiz.clear()
    elif el.tag == "channel":
        el.clear()
print(json.dumps({"segundos": round(time.monotonic() - inicio, 2), "programas": programas,
                  "analizador": "xml.etree.ElementTree.iterparse"}))
