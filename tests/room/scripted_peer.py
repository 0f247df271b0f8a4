"""What the room tests' scripted servers share: listening on a free port of
127.0.0.1, telling it through a file, and ending with the test."""
import os
import signal
import socket
import ssl
import threading


def serve_forever(port_file, serve, context=None):
    """Serves each connection with serve(conn) on a thread of its own (over
    TLS with `context`); writes the port to PORT_FILE once it listens, and
    ends when its parent (the test) ends or on SIGTERM."""
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(64)
    parent = os.getppid()
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.getsockname()[1]))
    os.rename(port_file + ".tmp", port_file)
    server.settimeout(1.0)

    def run(conn):
        if context:
            try:
                conn = context.wrap_socket(conn, server_side=True)
            except (OSError, ssl.SSLError):
                conn.close()
                return
        serve(conn)

    while True:
        if os.getppid() != parent:
            return
        try:
            conn, _ = server.accept()
        except socket.timeout:
            continue
        conn.settimeout(None)
        threading.Thread(target=run, args=(conn,), daemon=True).start()
