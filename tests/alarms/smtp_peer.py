#!/usr/bin/env python3
"""SMTP server for the mailer tests, on 127.0.0.1 only.

Listens on a plain port and, given a certificate, on a second port with implicit TLS.
Prints "PLAIN <port>" (and "TLS <port>") once listening, then one JSON line per message
received: envelope sender, recipients, the raw message and the login used (null without
AUTH). With --user/--password, AUTH LOGIN is offered and checked. With --stall the server never answers the message.
"""
import argparse
import asyncio
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, stall):
        self.stall = stall

    async def handle_DATA(self, server, session, envelope):
        if self.stall:
            await asyncio.sleep(3600)
        login = getattr(session, "kelvora_login", None) if session.authenticated else None
        print(json.dumps({
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "content": envelope.original_content.decode("utf-8", "replace"),
            "login": login,
        }), flush=True)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password")
    parser.add_argument("--stall", action="store_true", help="never answer the message")
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (args.user is not None and mechanism == "LOGIN"
              and isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == args.user
              and auth_data.password.decode() == args.password)
        if ok:
            session.kelvora_login = auth_data.login.decode()
        return AuthResult(success=ok, handled=False)

    def factory():
        return SMTP(Recorder(args.stall), hostname="kelvora-test",
                    authenticator=authenticator if args.user else None,
                    auth_require_tls=False, auth_exclude_mechanism=["PLAIN"])

    loop = asyncio.new_event_loop()
    plain = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0))
    print("PLAIN %d" % plain.sockets[0].getsockname()[1], flush=True)
    if args.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        tls = loop.run_until_complete(loop.create_server(factory, "127.0.0.1", 0, ssl=context))
        print("TLS %d" % tls.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
