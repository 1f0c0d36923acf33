# Runs pyserial's example RFC 2217 server on loop:// bound to 127.0.0.1 on a
# free port, and prints "PORT <n>" once it listens. Usage:
#   /usr/bin/python3 rfc2217_loopback_server.py [SERIAL_URL]
import runpy
import socket
import sys

SERVER = '/usr/share/doc/python3-serial/examples/rfc2217_server.py'

_bind = socket.socket.bind


def _loopback_bind(self, address):
    _bind(self, ('127.0.0.1', 0))
    print('PORT', self.getsockname()[1], flush=True)


socket.socket.bind = _loopback_bind
sys.argv = [SERVER, sys.argv[1] if len(sys.argv) > 1 else 'loop://', '-p', '0']
runpy.run_path(SERVER, run_name='__main__')
