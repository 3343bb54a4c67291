#!/usr/bin/python3
"""SMTP server on 127.0.0.1 for the mail tests (aiosmtpd, run with the system's Python).

usage: servidor_smtp_teste.py PASTA MODO [--cert PEM --chave KEY] [--auth-em-claro]
                              [--falhas-rcpt N]
  MODO  plano     no TLS at all
        starttls  offers STARTTLS with the given certificate
        smtps     TLS from the first byte (implicit TLS)
  The login and password accepted by AUTH come from the environment (VARMET_SMTP_USUARIO,
  VARMET_SMTP_SENHA); without them AUTH is not offered. AUTH is offered only over TLS, unless
  --auth-em-claro. --falhas-rcpt N answers "451" to the first N recipients.

Prints the port on the first line of its output, then serves until terminated. Every message
received is written to PASTA/msg-N/ (N from 1): envelope.txt (sender, then each recipient),
tls.txt ("sim"/"nao"), login.txt (the authenticated login, empty without AUTH), bruto.eml (the
raw message), assunto.txt, de.txt, para.txt, cc.txt, responder.txt, confirmacao.txt
(Disposition-Notification-To), texto.txt and html.txt (decoded bodies), tipo.txt (the top
Content-Type) and anexo-NAME for each attachment (decoded bytes). The folder appears complete
(written aside, then renamed) before the server answers the data with 250.
"""

import argparse
import asyncio
import logging
import os
import signal
import ssl
import sys
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Guardar:
    def __init__(self, pasta, falhas_rcpt):
        self.pasta = pasta
        self.falhas_rcpt = falhas_rcpt
        self.n = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.falhas_rcpt > 0:
            self.falhas_rcpt -= 1
            return "451 4.3.0 Tente novamente mais tarde"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.n += 1
        destino = os.path.join(self.pasta, "msg-%d" % self.n)
        tmp = destino + ".tmp"
        os.makedirs(tmp)

        def gravar(nome, dados):
            if isinstance(dados, str):
                dados = dados.encode("utf-8")
            with open(os.path.join(tmp, nome), "wb") as f:
                f.write(dados)

        tls = session.ssl is not None or server.transport.get_extra_info("ssl_object") is not None
        login = ""
        if session.authenticated and isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        gravar("envelope.txt", "\n".join([envelope.mail_from] + list(envelope.rcpt_tos)))
        gravar("tls.txt", "sim" if tls else "nao")
        gravar("login.txt", login)
        bruto = envelope.original_content
        gravar("bruto.eml", bruto)

        msg = BytesParser(policy=policy.default).parsebytes(bruto)
        for nome, cabecalho in (("assunto.txt", "Subject"), ("de.txt", "From"), ("para.txt", "To"),
                                ("cc.txt", "Cc"), ("responder.txt", "Reply-To"),
                                ("confirmacao.txt", "Disposition-Notification-To")):
            gravar(nome, str(msg.get(cabecalho, "")))
        gravar("tipo.txt", msg.get_content_type())
        for nome, tipo in (("texto.txt", "plain"), ("html.txt", "html")):
            corpo = msg.get_body(preferencelist=(tipo,))
            if corpo is not None and corpo.get_content_type() == "text/" + tipo:
                gravar(nome, corpo.get_content().replace("\r\n", "\n"))
        for parte in msg.iter_attachments():
            gravar("anexo-" + os.path.basename(parte.get_filename() or "sem-nome"),
                   parte.get_payload(decode=True) or b"")
        os.rename(tmp, destino)
        return "250 OK"


def autenticador(usuario, senha):
    def autenticar(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == usuario
              and auth_data.password == senha)
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)
    return autenticar


async def servir(args):
    contexto = None
    if args.modo != "plano":
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(args.cert, args.chave)
    usuario = os.environ.get("VARMET_SMTP_USUARIO")
    senha = os.environ.get("VARMET_SMTP_SENHA")
    guardar = Guardar(args.pasta, args.falhas_rcpt)
    opcoes = dict(hostname="teste.varmet.invalid",
                  auth_require_tls=not (args.auth_em_claro or args.modo == "smtps"))
    if usuario is not None and senha is not None:
        opcoes["authenticator"] = autenticador(usuario.encode(), senha.encode())
    else:
        opcoes["auth_exclude_mechanism"] = ["LOGIN", "PLAIN"]
    if args.modo == "starttls":
        opcoes["tls_context"] = contexto

    loop = asyncio.get_running_loop()
    servidor = await loop.create_server(
        lambda: SMTP(guardar, loop=loop, **opcoes), "127.0.0.1", 0,
        ssl=contexto if args.modo == "smtps" else None)
    print(servidor.sockets[0].getsockname()[1], flush=True)
    parar = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, parar.set)
    loop.add_signal_handler(signal.SIGINT, parar.set)
    await parar.wait()
    servidor.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("pasta")
    p.add_argument("modo", choices=["plano", "starttls", "smtps"])
    p.add_argument("--cert")
    p.add_argument("--chave")
    p.add_argument("--auth-em-claro", action="store_true")
    p.add_argument("--falhas-rcpt", type=int, default=0)
    args = p.parse_args()
    # Refused handshakes are part of the tests; keep the server's own log quiet.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    if args.modo != "plano" and not (args.cert and args.chave):
        p.error("TLS modes need --cert and --chave")
    asyncio.run(servir(args))


if __name__ == "__main__":
    sys.exit(main())
