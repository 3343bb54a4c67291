#!/usr/bin/env python3
"""Whole-process timings of Varmet's tools beside their peers, on the same generated files.

    bench/comparar_processos.py [PASTA_BUILD] [--vezes N] [--sem-janela] [--so-partida]

Prints, as medians of N runs (default 15) taken in turn so that a change of load hits both sides:
  - `varmet-cli xml assinar` vs `xmlsec1 --sign` on the 10,000-CT-e manifest (770 KB);
  - `varmet-cli xml validar` vs `xmllint --schema` + `xmlsec1 --verify` on the signed one;
  - the start of `varmet-cli ajuda` beside `varmet-db` (usage, no database), and of a command
    that loads varmet-cli's command module (`chave validar`, no database);
  - the desktop program from its start to its main window on a virtual display (Xvfb), and
    from `kill -TERM` to its end;
  - the database -> XML -> sign -> validate chain (`bench_gerar_mdfe_10000_cte`, BM_Cadeia).
The load average is printed first: on a shared machine the figures are only indicative.
With --so-partida only the start figures are taken.
"""
import json
import os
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
    inicio = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, **kw)
    return time.perf_counter() - inicio


def medianas(comandos, vezes):
    """Runs each command of the dict in turn, `vezes` rounds; median seconds of each."""
    tempos = {nome: [] for nome in comandos}
    for _ in range(vezes):
        for nome, cmd in comandos.items():
            tempos[nome].append(sum(tempo(c) for c in cmd))
    return {nome: statistics.median(t) for nome, t in tempos.items()}


def linha(rotulo, nosso, par, meta=None):
    razao = nosso / par
    extra = f"  (meta <= {meta:.1f}x)" if meta else ""
    print(f"{rotulo:<44} {nosso * 1000:8.1f} ms  vs {par * 1000:8.1f} ms  = {razao:5.2f}x{extra}")


def gerar_arquivos(build, pasta):
    env = dict(os.environ, VARMET_BENCH_SAIDA=str(pasta))
    subprocess.run([str(build / "bench" / "bench_assinatura_mdfe"),
                    "--benchmark_filter=BM_AssinarMDFe10000CTe", "--benchmark_min_time=0.01"],
                   check=True, stdout=subprocess.DEVNULL, env=env)
    assinado = (pasta / "mdfe-10000-cte-assinado.xml").read_text(encoding="utf-8")
    # The xmlsec1 template: the same Signature with its computed values emptied.
    import re
    modelo = re.sub(r"<DigestValue>[^<]*</DigestValue>", "<DigestValue></DigestValue>", assinado)
    modelo = re.sub(r"<SignatureValue>[^<]*</SignatureValue>", "<SignatureValue></SignatureValue>", modelo)
    modelo = re.sub(r"<X509Certificate>[^<]*</X509Certificate>", "<X509Certificate></X509Certificate>", modelo)
    (pasta / "modelo-xmlsec.xml").write_text(modelo, encoding="utf-8")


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
    linha("partida: varmet-cli ajuda / varmet-db", statistics.median(cli), statistics.median(db))
    print(f"{'':<44} varmet-cli ajuda: {statistics.median(cli) * 1000:.1f} ms (meta < 10 ms)")
    print(f"{'partida de um comando (carrega o módulo)':<44} {statistics.median(comando) * 1000:8.1f} ms"
          "  (varmet-cli chave validar)")


def janela_visivel(pid, env):
    r = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^MDF-e$"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    return r.returncode == 0 and r.stdout.strip() != b""


def medir_programa(build, vezes):
    """Start to a visible main window, and kill -TERM to the end, under one Xvfb server."""
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("programa: Xvfb ou xdotool ausente; medição omitida")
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
        partidas, fins = [], []
        for _ in range(vezes):
            inicio = time.perf_counter()
            p = subprocess.Popen([str(build / "bin" / "varmet")], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            while not janela_visivel(p.pid, env):
                if p.poll() is not None:
                    raise RuntimeError("o programa terminou antes de mostrar a janela")
                time.sleep(0.002)
            partidas.append(time.perf_counter() - inicio)
            inicio = time.perf_counter()
            p.send_signal(signal.SIGTERM)
            status = p.wait()
            fins.append(time.perf_counter() - inicio)
            if status != 0:
                raise RuntimeError(f"o programa terminou com status {status} após SIGTERM")
        print(f"{'programa: partida até a janela principal':<44} {statistics.median(partidas) * 1000:8.1f} ms"
              "  (meta < 500 ms; inclui a procura da janela pelo xdotool)")
        print(f"{'programa: kill -TERM até o fim (status 0)':<44} {statistics.median(fins) * 1000:8.1f} ms"
              "  (meta < 1000 ms)")
    finally:
        if xvfb:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def medir_cadeia(build):
    r = subprocess.run([str(build / "bench" / "bench_gerar_mdfe_10000_cte"), "--benchmark_filter=BM_Cadeia",
                        "--benchmark_format=json"], check=True, stdout=subprocess.PIPE)
    dados = json.loads(r.stdout)
    for b in dados["benchmarks"]:
        print(f"{'cadeia banco -> XML -> assinar -> validar':<44} {b['real_time']:8.1f} {b['time_unit']}"
              "  (meta < 400 ms)")


def main():
    args = sys.argv[1:]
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
    medir_cadeia(build)


if __name__ == "__main__":
    main()
