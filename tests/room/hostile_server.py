#!/usr/bin/env python3
"""A room server on 127.0.0.1 that fails in the ways a server can.

    hostile_server.py PORT_FILE [--tls CERT KEY]

The first part of a request's path below /huoneet/ names how the server
behaves for that room (as respond() reads it); every other room is a plain one.
Each room keeps its file in memory and answers LOCK, UNLOCK, GET, HEAD and
PUT as a WebDAV server does, unless its behaviour says otherwise. For each
request a line goes to PORT_FILE.log: the room, the method, whether it
carried credentials (an Authorization header), and the bytes of body the
server got to send. A "hushed" room is a plain one, but leaves the first
request after PORT_FILE.hush was made unanswered. It writes its own port to PORT_FILE once it listens,
and ends when its parent (the test) ends or on SIGTERM."""
import base64
import os
import socket
import ssl
import sys
import threading
import time

import scripted_peer

lock = threading.Lock()
rooms = {}
log_file = None
PIECE = b"\0" * 65536
# The user name and password that the "password" room takes.
GOOD = base64.b64encode(b"pelaaja:oikea").decode()
# How late every answer of the "slow" room comes, in seconds.
SLOW = 3.5


class Room:
    def __init__(self):
        self.body = None
        self.tag = 0
        self.reads = 0


def room_of(path):
    parts = path.split("/")
    name = parts[2] if len(parts) > 3 and parts[1] == "huoneet" else ""
    with lock:
        return name, rooms.setdefault(name, Room())


def read_head(f):
    lines = []
    while True:
        line = f.readline(65536)
        if not line:
            return None
        if line in (b"\r\n", b"\n"):
            return lines
        lines.append(line.decode("latin-1"))


def header(head, name):
    for line in head[1:]:
        n, _, v = line.partition(":")
        if n.strip().lower() == name:
            return v.strip()
    return None


def note(name, method, head, sent):
    with lock:
        with open(log_file, "a") as f:
            auth = "auth" if header(head, "authorization") else "-"
            f.write(f"{name} {method} {auth} {sent}\n")


def answer(status, headers=(), body=b""):
    text = f"HTTP/1.1 {status} X\r\n"
    for h in headers:
        text += h + "\r\n"
    if not any(h.lower().startswith("content-length") for h in headers):
        text += f"Content-Length: {len(body)}\r\n"
    return text.encode() + b"\r\n" + body


def endless(conn, head_bytes, chunked):
    """Sends a body that never ends until the client goes; the bytes sent."""
    sent = 0
    try:
        conn.sendall(head_bytes)
        while True:
            if chunked:
                conn.sendall(b"10000\r\n" + PIECE + b"\r\n")
            else:
                conn.sendall(PIECE)
            sent += len(PIECE)
    except OSError:
        return sent


def plain(name, room, method, head, body):
    """A WebDAV room's answer to one request."""
    tag = f'"t{room.tag}"'
    if method == "LOCK":
        return answer(200, [f"Lock-Token: <opaquelocktoken:{name}-{time.time_ns()}>",
                            "Content-Type: application/xml"], b"<?xml version=\"1.0\"?><x/>")
    if method == "UNLOCK":
        return answer(204)
    if method in ("GET", "HEAD"):
        if room.body is None:
            return answer(404)
        if header(head, "if-none-match") == tag:
            return answer(304, [f"ETag: {tag}"])
        if method == "HEAD":
            return answer(200, [f"ETag: {tag}", f"Content-Length: {len(room.body)}"])
        return answer(200, [f"ETag: {tag}"], room.body)
    if method == "PUT":
        created = room.body is None
        room.body = body
        room.tag += 1
        return answer(201 if created else 204, [f'ETag: "t{room.tag}"'])
    return answer(405)


def respond(conn, name, room, method, head, body):
    """Answers one request as room `name` behaves; False ends the connection."""
    kind = name.split("-")[0]
    hush = log_file[: -len(".log")] + ".hush"
    if kind == "hushed" and os.path.exists(hush):
        # A plain room, but the next request after the test made the file
        # PORT_FILE.hush gets no answer.
        os.remove(hush)
        kind = "silent"
    if kind == "silent":
        # Never a byte back, until the client gives up.
        note(name, method, head, 0)
        while conn.recv(4096):
            pass
        return False
    if kind == "failing":
        conn.sendall(answer(503))
        note(name, method, head, 0)
        return True
    if kind == "password" and header(head, "authorization") != "Basic " + GOOD:
        conn.sendall(answer(401, ['WWW-Authenticate: Basic realm="room"']))
        note(name, method, head, 0)
        return True
    if kind in ("huge", "chunked") and method == "GET":
        if kind == "huge":
            head_bytes = b"HTTP/1.1 200 OK\r\nETag: \"big\"\r\nContent-Length: 10737418240\r\n\r\n"
        else:
            head_bytes = b"HTTP/1.1 200 OK\r\nETag: \"big\"\r\nTransfer-Encoding: chunked\r\n\r\n"
        note(name, method, head, endless(conn, head_bytes, kind == "chunked"))
        return False
    if kind == "changing" and method == "GET":
        # Another file, under another tag, on every read.
        room.reads += 1
        record = "".join(f"{room.reads} {q}\r\n" for q in range(100)) + "\r\n"
        conn.sendall(answer(200, [f'ETag: "c{room.reads}"'], record.encode()))
        note(name, method, head, len(record))
        return True
    if kind == "nostore" and method == "PUT":
        conn.sendall(answer(204))
        note(name, method, head, 0)
        return True
    if kind == "full" and method == "PUT":
        conn.sendall(answer(413))
        note(name, method, head, 0)
        return False
    with lock:
        reply = plain(name, room, method, head, body)
    if kind == "trickle":
        # One byte a second.
        for i in range(len(reply)):
            conn.sendall(reply[i:i + 1])
            time.sleep(1)
    elif kind == "slow":
        # Each answer late, by less than a request's own bound.
        time.sleep(SLOW)
        conn.sendall(reply)
    else:
        conn.sendall(reply)
    note(name, method, head, len(reply))
    return True


def serve(conn):
    f = conn.makefile("rb")
    try:
        while True:
            head = read_head(f)
            if not head:
                return
            method, path = head[0].split(" ")[0], head[0].split(" ")[1]
            length = int(header(head, "content-length") or 0)
            body = f.read(length) if length else b""
            name, room = room_of(path)
            if not respond(conn, name, room, method, head, body):
                return
    except (OSError, ValueError, IndexError):
        return
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def main():
    global log_file
    port_file = sys.argv[1]
    log_file = port_file + ".log"
    context = None
    if len(sys.argv) == 5 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
    scripted_peer.serve_forever(port_file, serve, context)


main()
