#!/usr/bin/python3
"""The far end of a serial line for the end-to-end runs: answers ENQ with ACK,
checks STX text ETX BCC blocks (sum BCC over text and ETX) with ACK or NAK,
and in echo mode sends back every byte it gets."""
import argparse
import sys

import serial

STX, ETX, ETB, ENQ, ACK, NAK = 0x02, 0x03, 0x17, 0x05, 0x06, 0x15


def serve(port, echo, nak_first, stop=None):
    blocks = 0
    block = None  # bytes of a block after its STX, None outside a block
    want_bcc = False
    while stop is None or not stop.is_set():
        data = port.read(max(1, port.in_waiting) if echo else 1)
        if not data:
            continue
        if echo:
            port.write(data)
            continue
        b = data[0]
        if want_bcc:
            want_bcc = False
            blocks += 1
            good = (sum(block) & 0xFF) == b
            port.write(bytes([NAK if (nak_first and blocks == 1) or not good else ACK]))
            block = None
        elif block is not None:
            block.append(b)
            if b in (ETX, ETB):
                want_bcc = True
        elif b == STX:
            block = bytearray()
        elif b == ENQ:
            port.write(bytes([ACK]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("device")
    parser.add_argument("--echo", action="store_true")
    parser.add_argument("--nak-first", action="store_true")
    args = parser.parse_args()
    port = serial.Serial(args.device, 9600, timeout=0.2)
    try:
        serve(port, args.echo, args.nak_first)
    except (KeyboardInterrupt, serial.SerialException):
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
