# Runs pyserial's example RFC 2217 server bound to 127.0.0.1 on a free port
# and prints "PORT <n>" once it listens. Usage:
#   /usr/bin/python3 rfc2217_loopback_server.py [SERIAL_URL]
# The serial port is loop:// unless given. A pseudo terminal has no modem
# lines: on one, the lines read as a cable with CTS, DSR and DCD tied high,
# and switching DTR and RTS does nothing (the server would stop otherwise).
import runpy
import socket
import sys

import serial

SERVER = '/usr/share/doc/python3-serial/examples/rfc2217_server.py'

_bind = socket.socket.bind


def _loopback_bind(self, address):
    _bind(self, ('127.0.0.1', 0))
    print('PORT', self.getsockname()[1], flush=True)


def _tolerate_missing_lines():
    def line(prop, default):
        def get(self):
            try:
                return prop.fget(self)
            except OSError:
                return default
        return property(get)

    def switch(method):
        def call(self):
            try:
                method(self)
            except OSError:
                pass
        return call

    for name, default in (('cts', True), ('dsr', True), ('cd', True), ('ri', False)):
        setattr(serial.Serial, name, line(getattr(serial.Serial, name), default))
    for name in ('_update_rts_state', '_update_dtr_state', '_update_break_state'):
        setattr(serial.Serial, name, switch(getattr(serial.Serial, name)))


url = sys.argv[1] if len(sys.argv) > 1 else 'loop://'
if not url.startswith('loop://'):
    _tolerate_missing_lines()
socket.socket.bind = _loopback_bind
sys.argv = [SERVER, url, '-p', '0']
runpy.run_path(SERVER, run_name='__main__')
