#!/usr/bin/env python3
"""Whole-process timings of Varmet's tools beside their peers, on the same generated files.

    bench/comparar_processos.py [PASTA_BUILD] [--vezes N] [--sem-janela] [--so-partida]

Prints, as medians of N runs (default 15) taken in turn so that a change of load hits both sides,
the wall time and the CPU time (user + system, less sensitive to other work on the machine):
  - `varmet-cli xml assinar` vs `xmlsec1 --sign` on the 10,000-CT-e manifest (its size is printed);
  - `varmet-cli xml validar` vs `xmllint --schema` + `xmlsec1 --verify` on the signed one;
  - the start of `varmet-cli ajuda` beside `varmet-db` (usage, no database), and of a command
    that loads varmet-cli's command module (`chave validar`, no database);
  - the desktop program from its start to its main window exposed and idle on a virtual display
    (Xvfb), and from `kill -TERM` to its end;
  - opening the maintenance list of a company with 100,000 manifests to its first rows, and
    reading it to the end, with the memory used (`bench_lista_manutencao`);
  - the database -> XML -> sign -> validate chain (`bench_gerar_mdfe_10000_cte`, BM_Cadeia): a
    chain in a program that already ran one, and the first chain of the process.
The load average is printed first: on a shared machine the figures are only indicative.
With --so-partida only the start figures are taken.
"""
import json
import re
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

RAIZ = Path(__file__).resolve().parent.parent


def tempo(cmd, **kw):
    """Wall and CPU (user + system) seconds of one run of the command."""
    antes = resource.getrusage(resource.RUSAGE_CHILDREN)
    inicio = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)
    parede = time.perf_counter() - inicio
    depois = resource.getrusage(resource.RUSAGE_CHILDREN)
    return parede, (depois.ru_utime - antes.ru_utime) + (depois.ru_stime - antes.ru_stime)


def medianas(comandos, vezes):
    """Runs each command of the dict in turn, `vezes` rounds; median wall and CPU seconds of each
    (the commands of one entry added up)."""
    tempos = {nome: ([], []) for nome in comandos}
    for _ in range(vezes):
        for nome, cmd in comandos.items():
            medidas = [tempo(c) for c in cmd]
            tempos[nome][0].append(sum(m[0] for m in medidas))
            tempos[nome][1].append(sum(m[1] for m in medidas))
    return {nome: (statistics.median(p), statistics.median(c)) for nome, (p, c) in tempos.items()}


def linha(rotulo, nosso, par, meta=None):
    """Wall time (on a loaded machine it also counts waiting for a core) and CPU time (less
    sensitive to the load), each with its ratio."""
    extra = f"  (meta <= {meta:.1f}x)" if meta else ""
    for tipo, i in (("parede", 0), ("CPU", 1)):
        print(f"{rotulo + ' [' + tipo + ']':<50} {nosso[i] * 1000:8.1f} ms  vs {par[i] * 1000:8.1f} ms"
              f"  = {nosso[i] / par[i]:5.2f}x{extra}")


def gerar_arquivos(build, pasta):
    env = dict(os.environ, VARMET_BENCH_SAIDA=str(pasta))
    subprocess.run([str(build / "bench" / "bench_assinatura_mdfe"),
                    "--benchmark_filter=BM_AssinarMDFe10000CTe", "--benchmark_min_time=0.01"],
                   check=True, stdout=subprocess.DEVNULL, env=env)
    assinado = (pasta / "mdfe-10000-cte-assinado.xml").read_text(encoding="utf-8")
    # The xmlsec1 template: the same Signature with its computed values emptied.
    modelo = re.sub(r"<DigestValue>[^<]*</DigestValue>", "<DigestValue></DigestValue>", assinado)
    modelo = re.sub(r"<SignatureValue>[^<]*</SignatureValue>", "<SignatureValue></SignatureValue>", modelo)
    modelo = re.sub(r"<X509Certificate>[^<]*</X509Certificate>", "<X509Certificate></X509Certificate>", modelo)
    (pasta / "modelo-xmlsec.xml").write_text(modelo, encoding="utf-8")
    print(f"manifesto de 10.000 CT-e: {len(assinado.encode('utf-8')) / 1024:.0f} KB assinado")


def comparar_cripto(build, pasta, vezes):
    cli = str(build / "bin" / "varmet-cli")
    cert = build / "bench" / "certificados"
    senha = (cert / "senha.txt").read_text().strip()
    schemas = build / "bin" / "Schemas"
    bruto, assinado = pasta / "mdfe-10000-cte.xml", pasta / "mdfe-10000-cte-assinado.xml"
    saida = pasta / "saida.xml"
    r = medianas({
        "varmet": [[cli, "xml", "assinar", str(bruto), "--pfx", str(cert / "empresa.pfx"),
                    "--senha-arquivo", str(cert / "senha.txt")]],
        "xmlsec1": [["xmlsec1", "--sign", "--pkcs12", str(cert / "empresa.pfx"), "--pwd", senha,
                     "--id-attr:Id", "infMDFe", "--output", str(saida), str(pasta / "modelo-xmlsec.xml")]],
    }, vezes)
    linha("assinar: varmet-cli / xmlsec1 --sign", r["varmet"], r["xmlsec1"], 1.2)
    r = medianas({
        "varmet": [[cli, "xml", "validar", str(assinado), "--schemas", str(schemas)]],
        "pares": [["xmllint", "--noout", "--schema", str(schemas / "mdfe_v3.00.xsd"), str(assinado)],
                  ["xmlsec1", "--verify", "--trusted-pem", str(cert / "ca.pem"),
                   "--id-attr:Id", "infMDFe", str(assinado)]],
    }, vezes)
    linha("validar: varmet-cli / xmllint + xmlsec1", r["varmet"], r["pares"], 1.2)


def comparar_partida(build, vezes):
    bin_ = build / "bin"
    # Usage texts: both end with status 0 (ajuda) or 2 (varmet-db without a command).
    def rodar(cmd):
        inicio = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - inicio
    cli, db, comando = [], [], []
    for _ in range(vezes):
        cli.append(rodar([str(bin_ / "varmet-cli"), "ajuda"]))
        db.append(rodar([str(bin_ / "varmet-db")]))
        comando.append(rodar([str(bin_ / "varmet-cli"), "chave", "validar",
                              "31210323259427000104580260000000051876827167"]))
    razao = statistics.median(cli) / statistics.median(db)
    print(f"{'partida: varmet-cli ajuda / varmet-db':<50} {statistics.median(cli) * 1000:8.1f} ms  vs "
          f"{statistics.median(db) * 1000:8.1f} ms  = {razao:5.2f}x  (meta: varmet-cli < 10 ms)")
    print(f"{'partida de um comando (carrega o módulo)':<50} {statistics.median(comando) * 1000:8.1f} ms"
          "  (varmet-cli chave validar)")


def esperar_partida(p, arquivo):
    """The monotonic time the program wrote once its main window was exposed and idle."""
    while True:
        try:
            texto = arquivo.read_text()
            if re.fullmatch(r"\d+\.\d{9}\n", texto):  # written whole
                return float(texto)
        except (FileNotFoundError, ValueError):
            pass
        if p.poll() is not None:
            raise RuntimeError("o programa terminou antes de mostrar a janela")
        time.sleep(0.001)


def medir_programa(build, vezes):
    """Start to an exposed, idle main window, and kill -TERM to the end, under one Xvfb server.

    The program writes the monotonic clock (the clock of time.monotonic) to the file named by
    VARMET_MEDIR_PARTIDA once its main window is on the screen and no event waits."""
    if not shutil.which("Xvfb"):
        print("programa: Xvfb ausente; medição omitida")
        return
    home = Path(tempfile.mkdtemp(prefix="varmet-bench-programa-"))
    xvfb = None
    try:
        (home / "MDFe" / "Dados").mkdir(parents=True)
        (home / "MDFe" / "Config_mdfe.ini").write_text(
            "[BANCO]\nSERVER=LOCAL\nUSER_NAME=SYSDBA\nPASSWORD=bench\n")
        env = dict(os.environ, VARMET_HOME=str(home))
        env.pop("QT_QPA_PLATFORM", None)
        subprocess.run([str(build / "bin" / "varmet-db"), "criar"], check=True, env=env,
                       stdout=subprocess.DEVNULL)
        lido, escrito = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(escrito), "-screen", "0", "1366x768x24",
                                 "-nolisten", "tcp"], pass_fds=(escrito,), stderr=subprocess.DEVNULL)
        os.close(escrito)
        with os.fdopen(lido) as f:
            env["DISPLAY"] = ":" + f.readline().strip()
        marca = home / "partida.txt"
        env["VARMET_MEDIR_PARTIDA"] = str(marca)
        partidas, fins = [], []
        for _ in range(vezes):
            marca.unlink(missing_ok=True)
            inicio = time.monotonic()
            p = subprocess.Popen([str(build / "bin" / "varmet")], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            partidas.append(esperar_partida(p, marca) - inicio)
            inicio = time.perf_counter()
            p.send_signal(signal.SIGTERM)
            status = p.wait()
            fins.append(time.perf_counter() - inicio)
            if status != 0:
                raise RuntimeError(f"o programa terminou com status {status} após SIGTERM")
        print(f"{'programa: partida até a janela ociosa':<44} {statistics.median(partidas) * 1000:8.1f} ms"
              f"  (meta < 500 ms; mín. {min(partidas) * 1000:.1f} ms)")
        print(f"{'programa: kill -TERM até o fim (status 0)':<44} {statistics.median(fins) * 1000:8.1f} ms"
              "  (meta < 1000 ms)")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def medir_lista(build):
    """The maintenance list of 100,000 manifests (bench_lista_manutencao): first rows, the
    whole list read, memory."""
    r = subprocess.run([str(build / "bench" / "bench_lista_manutencao"), "--benchmark_format=json"],
                       check=True, stdout=subprocess.PIPE)
    for b in json.loads(r.stdout)["benchmarks"]:
        rotulo = {"BM_AbrirLista": "lista de 100.000 MDF-e: primeiras linhas",
                  "BM_ListaAteOFim": "lista de 100.000 MDF-e: lida até o fim"}.get(b["name"].split("/")[0],
                                                                                b["name"])
        meta = "  (meta < 300 ms)" if b["name"].startswith("BM_AbrirLista") else ""
        print(f"{rotulo:<44} {b['real_time']:8.1f} {b['time_unit']}{meta}; "
              f"memória +{b['rss_mb']:.1f} MB, pico do processo {b['rss_pico_mb']:.1f} MB")


def medir_cadeia(build):
    r = subprocess.run([str(build / "bench" / "bench_gerar_mdfe_10000_cte"), "--benchmark_filter=BM_Cadeia",
                        "--benchmark_format=json"], check=True, stdout=subprocess.PIPE)
    dados = json.loads(r.stdout)
    for b in dados["benchmarks"]:
        print(f"{'cadeia banco -> XML -> assinar -> validar':<50} {b['real_time']:8.1f} {b['time_unit']}"
              f" parede, {b['cpu_time']:.1f} {b['time_unit']} CPU  (meta < 400 ms)")
        print(f"{'  a primeira do processo (schemas, certificado)':<50} {b['primeira_ms']:8.1f} ms parede")


def main():
    args = sys.argv[1:]
    if "--help" in args or "-h" in args:
        print(__doc__)
        return
    vezes = 15
    if "--vezes" in args:
        i = args.index("--vezes")
        vezes = int(args[i + 1])
        del args[i:i + 2]
    janela = "--sem-janela" not in args
    so_partida = "--so-partida" in args
    args = [a for a in args if a not in ("--sem-janela", "--so-partida")]
    build = Path(args[0]).resolve() if args else RAIZ / "build"
    print(f"carga média (1, 5, 15 min): {' '.join(f'{x:.2f}' for x in os.getloadavg())}; "
          f"{os.cpu_count()} núcleos; medianas de {vezes} execuções")
    if so_partida:
        comparar_partida(build, vezes)
        return
    with tempfile.TemporaryDirectory(prefix="varmet-bench-") as t:
        pasta = Path(t)
        gerar_arquivos(build, pasta)
        comparar_cripto(build, pasta, vezes)
    comparar_partida(build, vezes)
    if janela:
        medir_programa(build, max(3, vezes // 3))
    medir_lista(build)
    medir_cadeia(build)


if __name__ == "__main__":
    main()
