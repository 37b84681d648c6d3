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
  GET  /gzip/<words>       the words gzip-compressed, "Content-Encoding: gzip"
  GET  /deflate/<words>    the words as a zlib stream, "Content-Encoding: deflate"
  GET  /gzipcut/<words>    the first half of the gzip stream (its own length)
  GET  /big/<n>            n bytes of "x" with their Content-Length
  GET  /bigstream/<n>      n bytes of "x", chunked, no length
  GET  /loop               a redirect to itself (each request logged)
  GET  /redirect/<n>/<words>  n redirects, then the words
  GET  /trickle/<ms>/<pieces>/<name>  a file in that many pieces, a pause
                           before each
  GET  /cutonce/<name>     without a Range header: the full length, half the
                           bytes, close; with one: the range asked for (206)
  Range requests ("bytes=N-") on /files and /logged are answered with 206.
"""
import binascii
import gzip
import os
import re
import zlib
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
            elif self.range_start() is not None:
                self.reply_range(data, self.range_start())
            else:
                self.reply(200, data, [("Accept-Ranges", "bytes")])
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
        elif route in ("gzip", "deflate", "gzipcut"):
            words = "/".join(p[1:]).encode()
            body = zlib.compress(words) if route == "deflate" else gzip.compress(words)
            if route == "gzipcut":
                body = body[:len(body) // 2]
            self.reply(200, body, [("Content-Encoding", "deflate" if route == "deflate" else "gzip")])
        elif route == "big":
            self.reply(200, b"x" * int(p[1]))
        elif route == "bigstream":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            left = int(p[1])
            try:
                while left > 0:
                    n = min(left, 1 << 16)
                    self.wfile.write(b"%x\r\n%s\r\n" % (n, b"x" * n))
                    left -= n
                self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            self.close_connection = True
        elif route == "loop":
            with open(os.path.join(self.root, "requests.log"), "a") as log:
                log.write("%s %s\n" % (self.command, self.path))
            self.reply(302, b"again", [("Location", "/loop")])
        elif route == "redirect":
            n = int(p[1])
            target = "/redirect/%d/%s" % (n - 1, "/".join(p[2:])) if n > 1 else "/text/" + "/".join(p[2:])
            self.reply(302, b"", [("Location", target)])
        elif route == "trickle":
            data = self.file_bytes(p[3:])
            pieces = max(1, int(p[2]))
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            step = (len(data) + pieces - 1) // pieces
            try:
                for i in range(0, len(data), step):
                    time.sleep(int(p[1]) / 1000.0)
                    self.wfile.write(data[i:i + step])
                    self.wfile.flush()
            except (BrokenPipeError, ConnectionResetError):
                pass
        elif route == "cutonce":
            self.log_request_line()
            data = self.file_bytes(p[1:])
            start = self.range_start()
            if start is None:
                self.send_response(200)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Accept-Ranges", "bytes")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data[:len(data) // 2])
                self.close_connection = True
            else:
                self.reply_range(data, start)
        elif route == "echo":
            self.echo()
        else:
            self.reply(404, b"not found")

    do_HEAD = do_GET

    def log_request_line(self):
        with open(os.path.join(self.root, "requests.log"), "a") as log:
            log.write("%s %s %s\n" % (self.command, self.path, self.headers.get("Range") or "-"))

    def range_start(self):
        m = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range") or "")
        return int(m.group(1)) if m else None

    def reply_range(self, data, start):
        if start >= len(data):
            self.reply(416, b"", [("Content-Range", "bytes */%d" % len(data))])
            return
        self.reply(206, data[start:], [("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))])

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
