"""Reference spectrum hashes: SHA-256 of the y values as little-endian doubles.

Input: a list of spectra, each a list of y values given as the hexadecimal
IEEE-754 bit patterns of the doubles (so -0.0 and NaN survive JSON).
Output: the first eight hex digits of each digest.
"""
import hashlib
import json
import struct
import sys


def y_values(bit_patterns):
    return [struct.unpack('<d', struct.pack('<Q', int(bits, 16)))[0] for bits in bit_patterns]


def main():
    spectra = json.load(sys.stdin)['input']
    hashes = []
    for bit_patterns in spectra:
        data = struct.pack('<%dd' % len(bit_patterns), *y_values(bit_patterns))
        hashes.append(hashlib.sha256(data).hexdigest()[:8])
    json.dump({'output': hashes}, sys.stdout)


main()
