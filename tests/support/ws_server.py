#!/usr/bin/python3
"""A local WebSocket server for the tests (Debian's python3-websockets).

Usage: ws_server.py FOLDER (where the certificate is written).
Prints one line "WS_PORT STALL_PORT TLS_PORT CERT_FILE" once it listens on
127.0.0.1, then serves until killed:
  ws://127.0.0.1:WS_PORT/echo      sends every message back as it came (text or binary)
  ws://127.0.0.1:WS_PORT/close     closes at once with 4001 "server says bye"
  ws://127.0.0.1:WS_PORT/hello     sends "hello" and then echoes
  ws://127.0.0.1:STALL_PORT/...    answers the handshake, sends the first 10 bytes
                                   of a 1000-byte binary message, then goes silent
  ws://127.0.0.1:STALL_PORT/fragments/COUNT/SIZE
                                   one binary message in COUNT fragments of SIZE
                                   bytes each, then reads until the client leaves
  ws://127.0.0.1:STALL_PORT/drop   sends "hi", then drops the connection
                                   without a close frame
  wss://localhost:TLS_PORT/echo    the echo over TLS, with a self-signed
                                   certificate for localhost in CERT_FILE
"""
import asyncio
import base64
import hashlib
import logging
import os
import ssl
import subprocess
import sys
import tempfile

import websockets

GUID = b"258EAFA5-E914-47DA-95CA-C5AB0DC85B11"


async def handler(ws, path):
    if path == "/close":
        await ws.close(code=4001, reason="server says bye")
        return
    if path == "/hello":
        await ws.send("hello")
    try:
        async for message in ws:
            await ws.send(message)
    except websockets.ConnectionClosed:
        pass


async def stall(reader, writer):
    request = b""
    while b"\r\n\r\n" not in request:
        chunk = await reader.read(4096)
        if not chunk:
            writer.close()
            return
        request += chunk
    key = b""
    for line in request.split(b"\r\n"):
        if line.lower().startswith(b"sec-websocket-key:"):
            key = line.split(b":", 1)[1].strip()
    accept = base64.b64encode(hashlib.sha1(key + GUID).digest())
    writer.write(b"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 b"Sec-WebSocket-Accept: " + accept + b"\r\n\r\n")
    path = request.split(b"\r\n", 1)[0].split(b" ")[1].decode()
    if path.startswith("/fragments/"):
        count, size = (int(x) for x in path.split("/")[2:4])
        try:
            for i in range(count):
                opcode = 0x2 if i == 0 else 0x0
                fin = 0x80 if i == count - 1 else 0
                writer.write(frame_header(fin | opcode, size) + bytes([i & 0xff]) * size)
                await writer.drain()
            while await reader.read(65536):
                pass
        except (ConnectionError, OSError):
            pass
        writer.close()
        return
    if path == "/drop":
        writer.write(bytes([0x81, 2]) + b"hi")
        await writer.drain()
        writer.transport.abort()
        return
    # A final binary frame of 1000 bytes (16-bit length), of which 10 are sent.
    writer.write(bytes([0x82, 126, 0x03, 0xE8]) + b"0123456789")
    await writer.drain()
    await asyncio.sleep(3600)  # silent: no data, no pong, no close


def frame_header(first, size):
    if size < 126:
        return bytes([first, size])
    if size < 65536:
        return bytes([first, 126]) + size.to_bytes(2, "big")
    return bytes([first, 127]) + size.to_bytes(8, "big")


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                    "-keyout", key, "-out", cert, "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


async def main():
    logging.getLogger("websockets").setLevel(logging.CRITICAL)  # a client that leaves early is no error
    folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="varn-ws-")
    cert, key = make_certificate(folder)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    plain = await websockets.serve(handler, "127.0.0.1", 0, max_size=None, ping_interval=None)
    tls = await websockets.serve(handler, "127.0.0.1", 0, max_size=None, ping_interval=None, ssl=context)
    raw = await asyncio.start_server(stall, "127.0.0.1", 0)
    ports = [s.sockets[0].getsockname()[1] for s in (plain, tls)]
    print(ports[0], raw.sockets[0].getsockname()[1], ports[1], cert, flush=True)
    await asyncio.Future()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
