#!/usr/bin/env python3
"""SMTP server for the mailer tests, on 127.0.0.1 only.

Listens on a plain port and, given a certificate, on a second port with implicit TLS.
Prints "PLAIN <port>" (and "TLS <port>") once listening, then one JSON line per message
received: envelope sender, recipients, the raw message, the login used (null without
AUTH) and what Python's e-mail parser makes of the header block ("parsed"). With --user/--password, AUTH LOGIN is offered and checked. With --stall the server never answers the message.
"""
import argparse
import asyncio
import email
import email.policy
import email.utils
import json
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_headers(raw):
    """The header block as a strict reader sees it: the Date as a time with its offset,
    the address headers, and every defect the parser found."""
    msg = email.message_from_bytes(raw, policy=email.policy.strict.clone(raise_on_defect=False))
    out = {"defects": [type(d).__name__ for d in msg.defects], "date": None, "utcoffset": None}
    for name in ("Date", "From", "To", "Subject", "Message-ID"):
        try:
            header = msg[name]
        except Exception as e:  # a header the parser cannot read at all
            out["defects"].append("%s: %s" % (name, e))
            continue
        if header is None:
            out["defects"].append("missing " + name)
            continue
        out["defects"] += ["%s: %s" % (name, type(d).__name__) for d in header.defects]
        if name == "Date":
            try:
                when = email.utils.parsedate_to_datetime(str(header))
                out["date"] = when.replace(tzinfo=None).isoformat()
                out["utcoffset"] = int(when.utcoffset().total_seconds())
            except (TypeError, ValueError, AttributeError) as e:
                out["defects"].append("Date: " + str(e))
        elif name in ("From", "To"):
            out[name.lower()] = [a.addr_spec for a in header.addresses]
        else:
            out[name.lower()] = str(header)
    return out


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
            "parsed": parse_headers(envelope.original_content),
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
