"""Reference text lines of the spectrum writer: "%g %g" per point.

Input: a list of points, each [x, y] given as hexadecimal IEEE-754 bit
patterns. Output: the expected file lines.
"""
import json
import struct
import sys


def value(bits):
    # Adding 0.0 turns -0.0 into 0.0: Qt's text stream writes negative zero as "0".
    return struct.unpack('<d', struct.pack('<Q', int(bits, 16)))[0] + 0.0


def main():
    points = json.load(sys.stdin)['input']
    lines = ['%g %g' % (value(x), value(y)) for x, y in points]
    json.dump({'output': lines}, sys.stdout)


main()
