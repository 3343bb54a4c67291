#!/usr/bin/env python3
"""Every element path of the MDF-e 3.00a documents, as the official schema package defines them,
against the table of docs/LEIAUTE.md: a path of the schemas missing from the table, or a table
row that names no path of the schemas, fails.

usage: caminhos_leiaute.py SCHEMAS_DIR TABLE_FILE      (checks)
       caminhos_leiaute.py SCHEMAS_DIR                 (prints the paths, one a line)

Paths are element local names joined by "/". A document wrapped by another one (MDFe inside
mdfeProc, eventoMDFe inside procEventoMDFe) and the XML signature are listed once on their own;
where they stand inside another document only their own element is listed. The modal element
goes inside infModal and each event detail inside detEvento, where the schemas leave an open
slot for them.
"""

import glob
import os
import re
import sys
import xml.etree.ElementTree as ET

XS = "{http://www.w3.org/2001/XMLSchema}"

# Documents listed on their own, and where the package defines their root element.
RAIZES = [
    ("MDFe", "mdfe_v3.00.xsd", ""),
    ("mdfeProc", "procMDFe_v3.00.xsd", ""),
    ("rodo", "mdfeModalRodoviario_v3.00.xsd", "MDFe/infMDFe/infModal/"),
    ("aereo", "mdfeModalAereo_v3.00.xsd", "MDFe/infMDFe/infModal/"),
    ("aquav", "mdfeModalAquaviario_v3.00.xsd", "MDFe/infMDFe/infModal/"),
    ("ferrov", "mdfeModalFerroviario_v3.00.xsd", "MDFe/infMDFe/infModal/"),
    ("eventoMDFe", "eventoMDFe_v3.00.xsd", ""),
    ("procEventoMDFe", "procEventoMDFe_v3.00.xsd", ""),
    ("evCancMDFe", "evCancMDFe_v3.00.xsd", "eventoMDFe/infEvento/detEvento/"),
    ("evEncMDFe", "evEncMDFe_v3.00.xsd", "eventoMDFe/infEvento/detEvento/"),
    ("evIncCondutorMDFe", "evIncCondutorMDFe_v3.00.xsd", "eventoMDFe/infEvento/detEvento/"),
    ("evIncDFeMDFe", "evInclusaoDFeMDFe_v3.00.xsd", "eventoMDFe/infEvento/detEvento/"),
    ("evPagtoOperMDFe", "evPagtoOperMDFe_v3.00.xsd", "eventoMDFe/infEvento/detEvento/"),
    ("evConfirmaServMDFe", "evConfirmaServMDFe_v3.00.xsd", "eventoMDFe/infEvento/detEvento/"),
    ("evAlteracaoPagtoServMDFe", "evAlteracaoPagtoServMDFe_v3.00.xsd",
     "eventoMDFe/infEvento/detEvento/"),
    ("Signature", "xmldsig-core-schema_v1.01.xsd", ""),
]
# Documents that stand inside others but are listed on their own.
PROPRIOS = {"MDFe", "eventoMDFe", "Signature"}


def local(nome):
    return nome.split(":")[-1] if nome else nome


def carregar(pasta):
    tipos, elementos = {}, {}
    for arquivo in glob.glob(os.path.join(pasta, "*.xsd")):
        raiz = ET.parse(arquivo).getroot()
        for filho in raiz:
            if filho.tag == XS + "complexType":
                tipos[filho.get("name")] = filho
            elif filho.tag == XS + "element":
                elementos.setdefault(filho.get("name"), {})[os.path.basename(arquivo)] = filho
    return tipos, elementos


def caminhos(pasta):
    tipos, elementos = carregar(pasta)
    saida = []

    def conteudo(no, caminho, vistos):
        for filho in no:
            tag = filho.tag.replace(XS, "")
            if tag == "element":
                elemento(filho, caminho, vistos)
            elif tag in ("sequence", "choice", "all", "complexContent", "simpleContent",
                         "extension", "restriction"):
                if tag == "extension" and local(filho.get("base")) in tipos:
                    conteudo(tipos[local(filho.get("base"))], caminho, vistos)
                conteudo(filho, caminho, vistos)
            elif tag == "complexType":
                conteudo(filho, caminho, vistos)

    def elemento(no, caminho, vistos):
        nome = local(no.get("name") or no.get("ref"))
        atual = caminho + "/" + nome if caminho else nome
        saida.append(atual)
        if caminho and nome in PROPRIOS:
            return
        if no.get("ref"):
            definicoes = elementos.get(nome, {})
            if definicoes:
                elemento_definicao = next(iter(definicoes.values()))
                descer(elemento_definicao, atual, vistos)
            return
        descer(no, atual, vistos)

    def descer(no, atual, vistos):
        tipo = local(no.get("type"))
        interno = no.find(XS + "complexType")
        if interno is not None:
            conteudo(interno, atual, vistos)
        elif tipo in tipos and tipo not in vistos:
            conteudo(tipos[tipo], atual, vistos | {tipo})

    for nome, arquivo, prefixo in RAIZES:
        no = elementos[nome][arquivo]
        saida.append(prefixo + nome)
        descer(no, prefixo + nome, frozenset())
    # Each path once, in the order first met.
    vistos = set()
    return [c for c in saida if not (c in vistos or vistos.add(c))]


def linhas_da_tabela(arquivo):
    linhas = []
    with open(arquivo, encoding="utf-8") as f:
        for linha in f:
            m = re.match(r"^\|\s*`([^`]+)`\s*\|", linha)
            if m:
                linhas.append(m.group(1))
    return linhas


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    esperados = caminhos(sys.argv[1])
    if len(sys.argv) == 2:
        print("\n".join(esperados))
        return 0
    tabela = linhas_da_tabela(sys.argv[2])
    repetidos = sorted({c for c in tabela if tabela.count(c) > 1})
    faltam = [c for c in esperados if c not in set(tabela)]
    sobram = [c for c in tabela if c not in set(esperados)]
    for c in faltam:
        print("falta na tabela:", c)
    for c in sobram:
        print("não existe no leiaute:", c)
    for c in repetidos:
        print("repetido na tabela:", c)
    if faltam or sobram or repetidos:
        return 1
    print(len(esperados), "caminhos conferidos")
    return 0


if __name__ == "__main__":
    sys.exit(main())
