#!/usr/bin/env python3
"""Local HTTP server for the tests: listens on 127.0.0.1 on a free port,
prints the port on its first output line, and serves fixed routes.

  GET  /text/<words>       200 with the words as body
  GET  /bytes/<hex>        200 with the bytes as body
  GET  /status/<code>      that status, body "status <code>"
  GET  /slow/<ms>/<words>  waits, then 200 with the words
  GET  /hold               never answers (until the client gives up)
  GET  /reset              closes the connection without a reply
  GET  /garbage            writes bytes that are not HTTP and closes
  GET  /stream/<ms>/<p1>/<p2>/...  chunked reply: each piece after a pause
  ANY  /echo               200 with "METHOD\\n<headers X-*>\\n<body>"
  POST /bytes/<hex>        reads the body, then 200 with the bytes
  GET|HEAD /files/<name>   a file from the folder given as first argument
  GET|HEAD /logged/<name>  the same, and the request line is appended to
                           requests.log in that folder
  GET  /truncated/<name>   a file's full Content-Length, half of its bytes,
                           then the connection closes
  GET  /stall/<ms>/<name>  half of a file, a pause, then the rest
  GET|HEAD /nolength/<name>  a file without Content-Length (connection closes)
"""
import binascii
import os
import socket
import struct
import sys
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def reply(self, code, body, headers=()):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def file_bytes(self, parts):
        name = os.path.normpath("/".join(parts))
        path = os.path.join(self.root, name)
        if name.startswith("..") or os.path.isabs(name) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def parts(self):
        path = urllib.parse.urlsplit(self.path).path
        return [urllib.parse.unquote(p) for p in path.split("/")[1:]]

    def do_GET(self):
        p = self.parts()
        route = p[0] if p else ""
        if route == "text":
            self.reply(200, "/".join(p[1:]).encode())
        elif route == "bytes":
            self.reply(200, binascii.unhexlify(p[1] if len(p) > 1 else ""))
        elif route == "status":
            code = int(p[1])
            self.reply(code, ("status %d" % code).encode())
        elif route == "slow":
            time.sleep(int(p[1]) / 1000.0)
            self.reply(200, "/".join(p[2:]).encode())
        elif route == "hold":
            time.sleep(120)
        elif route == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
        elif route == "garbage":
            self.wfile.write(b"\x00\xffthis is not http\r\n\r\n")
            self.close_connection = True
        elif route == "stream":
            pause = int(p[1]) / 1000.0
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for piece in p[2:]:
                data = piece.encode()
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                self.wfile.flush()
                time.sleep(pause)
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
        elif route in ("files", "logged"):
            if route == "logged":
                with open(os.path.join(self.root, "requests.log"), "a") as log:
                    log.write("%s %s\n" % (self.command, self.path))
            data = self.file_bytes(p[1:])
            if data is None:
                self.reply(404, b"not found")
            else:
                self.reply(200, data)
        elif route in ("truncated", "stall", "nolength"):
            data = self.file_bytes(p[2:] if route == "stall" else p[1:])
            if data is None:
                self.reply(404, b"not found")
                return
            self.send_response(200)
            if route != "nolength":
                self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            if self.command == "HEAD":
                return
            half = len(data) // 2
            try:
                if route == "nolength":
                    self.wfile.write(data)
                elif route == "truncated":
                    self.wfile.write(data[:half])
                else:
                    self.wfile.write(data[:half])
                    self.wfile.flush()
                    time.sleep(int(p[1]) / 1000.0)
                    self.wfile.write(data[half:])
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client gave up first
        elif route == "echo":
            self.echo()
        else:
            self.reply(404, b"not found")

    do_HEAD = do_GET

    def echo(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        extra = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items() if k.lower().startswith("x-"))
        self.reply(200, ("%s\n%s\n" % (self.command, extra)).encode() + body)

    def do_POST(self):
        p = self.parts()
        if p and p[0] == "bytes":
            length = int(self.headers.get("Content-Length") or 0)
            self.rfile.read(length)
            self.reply(200, binascii.unhexlify(p[1] if len(p) > 1 else ""))
        else:
            self.echo()

    do_PUT = do_POST
    do_DELETE = do_POST


def main():
    Handler.root = sys.argv[1] if len(sys.argv) > 1 else "."
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
