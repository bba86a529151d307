#!/usr/bin/env python3
"""HTTP endpoint standing in for the push service, on 127.0.0.1 only.

The last path segment names a reply in the JSON file given as the first argument
({"name": {"status": 200, "body": "..."}}). Prints "PORT <port>" once listening (and
"TLS <port>" for a second, https port when a certificate is given), then one JSON line per
request: method, path, HTTP version, content type and the body bytes as latin-1 text.
"""
import argparse
import http.server
import json
import ssl
import sys
import threading


def handler_for(replies):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            print(json.dumps({
                "method": "POST",
                "path": self.path,
                "version": self.request_version,
                "content_type": self.headers.get("Content-Type"),
                "body": body.decode("latin-1"),
            }), flush=True)
            reply = replies.get(self.path.rsplit("/", 1)[-1], {"status": 404, "body": "?"})
            data = reply["body"].encode("utf-8")
            self.send_response(reply["status"])
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, *args):
            pass

    return Handler


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("replies")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    with open(args.replies, encoding="utf-8") as f:
        replies = json.load(f)
    servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(replies))]
    print("PORT %d" % servers[0].server_address[1], flush=True)
    if args.cert:
        tls = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler_for(replies))
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        servers.append(tls)
        print("TLS %d" % tls.server_address[1], flush=True)
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    servers[0].serve_forever()


if __name__ == "__main__":
    sys.exit(main())
