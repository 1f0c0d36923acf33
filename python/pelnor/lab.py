"""PelnorDriver: runs Pelnor sequences on a labgrid target's serial port.

It binds to the target's NetworkSerialPort (a port an exporter's ser2net
serves: rfc2217://HOST:PORT, or tcp://HOST:PORT for protocol raw) or its
RawSerialPort (a local device), and runs sequences with pelnor --run, the
port standing for COM `com` (1 unless set). In a labgrid environment file:

    targets:
      main:
        resources:
          NetworkSerialPort: {host: rig1, port: 3001}
        drivers:
          PelnorDriver: {}
    imports:
      - pelnor.lab
"""
import os
import socket

import attr
from labgrid.driver.common import Driver
from labgrid.factory import target_factory
from labgrid.resource import NetworkSerialPort
from labgrid.util.proxy import proxymanager

from .runner import Pelnor, PelnorError

_CONNECT_SECONDS = 5


@target_factory.reg_driver
@attr.s(eq=False)
class PelnorDriver(Driver):
    """Runs sequences on the bound serial port: run(seq, ports=None,
    answer=None, limit=None, journal=None) gives a pelnor.RunResult."""

    bindings = {"port": {"RawSerialPort", "NetworkSerialPort"}}
    com = attr.ib(default=1, validator=attr.validators.in_(range(1, 10)))
    pelnor_bin = attr.ib(default=None, validator=attr.validators.optional(
        attr.validators.instance_of(str)))
    journal_dir = attr.ib(default=None, validator=attr.validators.optional(
        attr.validators.instance_of(str)))

    def __attrs_post_init__(self):
        super().__attrs_post_init__()
        self._runner = None

    def _describe(self):
        kind = type(self.port).__name__
        return f"{kind} '{self.port.name}'" if self.port.name else kind

    def device(self):
        """The device as pelnor --run --port takes it."""
        if isinstance(self.port, NetworkSerialPort):
            host, number = proxymanager.get_host_and_port(self.port)
            if self.port.protocol == "rfc2217":
                return f"rfc2217://{host}:{number}"
            if self.port.protocol == "raw":
                return f"tcp://{host}:{number}"
            raise PelnorError(f"{self._describe()}: protocol {self.port.protocol!r} is neither "
                              "rfc2217 nor raw")
        return self.port.port

    def _check_port(self):
        """The port is there: the exporter serves it, or the device exists."""
        if isinstance(self.port, NetworkSerialPort):
            host, number = proxymanager.get_host_and_port(self.port)
            try:
                socket.create_connection((host, number), timeout=_CONNECT_SECONDS).close()
            except OSError as error:
                reason = error.strerror or str(error)
                raise PelnorError(f"{self._describe()}: the exporter at {host}:{number} does "
                                  f"not serve this port ({reason})") from None
        elif not os.path.exists(self.port.port):
            raise PelnorError(f"{self._describe()}: the device {self.port.port} is not there")

    def on_activate(self):
        self._runner = Pelnor(self.pelnor_bin, journal_dir=self.journal_dir)
        self.device()
        self._check_port()

    def on_deactivate(self):
        self._runner = None

    @Driver.check_active
    def run(self, seq, ports=None, answer=None, limit=None, journal=None):
        """Runs the sequence file seq with the target's port as COM `com`
        (ports adds others, {N: DEVICE})."""
        port_map = dict(ports or {})
        port_map[self.com] = self.device()
        return self._runner.run(seq, ports=port_map, answer=answer, limit=limit, journal=journal)
