"""A small baseline JPEG encoder (JFIF, YCbCr 4:2:0, the standard Huffman
tables) for pictures made of 16x16 tiles.

A picture is given as rows of tile keys, one key per 16x16 tile (one MCU). The
encoder asks a render function for a key's pixels only the first time it meets
the key, and keeps the tile's quantized coefficients and coded AC bits. Every
MCU row is a restart interval of its own, so a row's coded bytes do not depend
on the rows around it: a row of keys met before is copied, not coded again.
That makes a picture whose rows mostly repeat (a test card with a changing
counter) cost a few dictionary look-ups per frame.
"""

import math
import struct

TILE = 16
QUALITY = 85
MAX_CACHED_ROWS = 2048

_LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
_CHROMA_QUANT = ([17, 18, 24, 47] + [99] * 4 + [18, 21, 26, 66] + [99] * 4
                 + [24, 26, 56] + [99] * 5 + [47, 66] + [99] * 6 + [99] * 32)

# Natural (row-major) index of each coefficient in zig-zag order.
ZIGZAG = sorted(range(64), key=lambda i: (i // 8 + i % 8,
                                          i // 8 if (i // 8 + i % 8) % 2 else -(i // 8)))

# The standard Huffman tables: code counts per length 1..16, then the symbols.
# The AC symbol lists start with the symbols of the shorter codes; the 16-bit
# codes take every other run/size symbol in ascending order.
_DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
_DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
_AC_SYMBOLS = [0x00, 0xF0] + [run << 4 | size for run in range(16) for size in range(1, 11)]


def _ac_table(counts, short_symbols):
    rest = sorted(set(_AC_SYMBOLS) - set(short_symbols))
    return counts, short_symbols + rest


_AC_LUMA = _ac_table([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52,
    0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82])
_AC_CHROMA = _ac_table([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], [
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xA1, 0xB1, 0xC1, 0x09, 0x23, 0x33,
    0x52, 0xF0, 0x15, 0x62, 0x72, 0xD1, 0x0A, 0x16, 0x24, 0x34, 0xE1, 0x25, 0xF1])


def _codes(table):
    """symbol -> code as a text of 0 and 1 (canonical codes, ITU T.81 annex C)."""
    counts, symbols = table
    codes, code, index = {}, 0, 0
    for length, count in enumerate(counts, start=1):
        for _ in range(count):
            codes[symbols[index]] = format(code, f"0{length}b")
            code += 1
            index += 1
        code <<= 1
    return codes


def _scaled(table):
    scale = 5000 // QUALITY if QUALITY < 50 else 200 - 2 * QUALITY
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


QUANT = (_scaled(_LUMA_QUANT), _scaled(_CHROMA_QUANT))
_DC_CODES = (_codes(_DC_LUMA), _codes(_DC_CHROMA))
_AC_CODES = (_codes(_AC_LUMA), _codes(_AC_CHROMA))
_DCT = [[(math.sqrt(0.125) if u == 0 else 0.5) * math.cos((2 * x + 1) * u * math.pi / 16)
         for x in range(8)] for u in range(8)]


def _magnitude(value, size):
    return format(value if value >= 0 else value + (1 << size) - 1, f"0{size}b") if size else ""


def _quantized(samples, quant):
    """The 64 level-shifted samples (row-major) as quantized coefficients, zig-zag."""
    if min(samples) == max(samples):
        coefficients = [8.0 * samples[0]] + [0.0] * 63
    else:
        rows = [[sum(c * s for c, s in zip(basis, samples[y * 8:y * 8 + 8])) for basis in _DCT]
                for y in range(8)]
        coefficients = [sum(_DCT[v][y] * rows[y][u] for y in range(8))
                        for v in range(8) for u in range(8)]
    return [round(coefficients[i] / quant[i]) for i in ZIGZAG]


def _ac_bits(zigzag, codes):
    parts, run = [], 0
    for value in zigzag[1:]:
        if value == 0:
            run += 1
            continue
        while run > 15:
            parts.append(codes[0xF0])
            run -= 16
        size = abs(value).bit_length()
        parts.append(codes[run << 4 | size] + _magnitude(value, size))
        run = 0
    if run:
        parts.append(codes[0x00])
    return "".join(parts)


def _tile_blocks(pixels):
    """16x16 (r, g, b) pixels, row-major -> [(component, DC, coded AC bits)] for the
    four luma blocks and the subsampled Cb and Cr blocks, in MCU order."""
    luma = [0.299 * r + 0.587 * g + 0.114 * b - 128 for r, g, b in pixels]
    cb = [-0.168736 * r - 0.331264 * g + 0.5 * b for r, g, b in pixels]
    cr = [0.5 * r - 0.418688 * g - 0.081312 * b for r, g, b in pixels]
    blocks = []
    for top, left in ((0, 0), (0, 8), (8, 0), (8, 8)):
        blocks.append((0, [luma[(top + y) * TILE + left + x] for y in range(8) for x in range(8)]))
    for component, plane in ((1, cb), (2, cr)):
        blocks.append((component, [sum(plane[(2 * y + dy) * TILE + 2 * x + dx]
                                       for dy in (0, 1) for dx in (0, 1)) / 4
                                   for y in range(8) for x in range(8)]))
    coded = []
    for component, samples in blocks:
        table = min(component, 1)
        zigzag = _quantized(samples, QUANT[table])
        coded.append((component, zigzag[0], _ac_bits(zigzag, _AC_CODES[table])))
    return coded


def _segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def _huffman_segment():
    payload = b""
    for table_class_id, (counts, symbols) in ((0x00, _DC_LUMA), (0x10, _AC_LUMA),
                                              (0x01, _DC_CHROMA), (0x11, _AC_CHROMA)):
        payload += bytes([table_class_id] + counts + symbols)
    return _segment(0xC4, payload)


_HUFFMAN_SEGMENT = _huffman_segment()


def header(width, height, columns):
    """Everything before the coded data: JFIF, tables, frame, restart interval, scan."""
    return b"".join([
        b"\xFF\xD8",
        _segment(0xE0, b"JFIF\0\x01\x01\x00" + struct.pack(">HH", 1, 1) + b"\0\0"),
        _segment(0xDB, bytes([0] + [QUANT[0][i] for i in ZIGZAG] + [1] + [QUANT[1][i] for i in ZIGZAG])),
        _segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1])),
        _HUFFMAN_SEGMENT,
        _segment(0xDD, struct.pack(">H", columns)),
        _segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0])),
    ])


class TileEncoder:
    """Encodes pictures of tiles; render(key) gives a key's 256 (r, g, b) pixels
    and must always give the same pixels for the same key."""

    def __init__(self, render):
        self.render = render
        self.tiles = {}
        self.rows = {}

    def _row_bytes(self, keys):
        coded = self.rows.get(keys)
        if coded is not None:
            return coded
        predictions = [0, 0, 0]  # a restart resets the DC predictions
        parts = []
        for key in keys:
            blocks = self.tiles.get(key)
            if blocks is None:
                blocks = self.tiles[key] = _tile_blocks(self.render(key))
            for component, dc, ac in blocks:
                difference = dc - predictions[component]
                predictions[component] = dc
                size = abs(difference).bit_length()
                parts.append(_DC_CODES[min(component, 1)][size])
                parts.append(_magnitude(difference, size))
                parts.append(ac)
        bits = "".join(parts)
        bits += "1" * (-len(bits) % 8)
        coded = int(bits, 2).to_bytes(len(bits) // 8, "big").replace(b"\xFF", b"\xFF\x00")
        if len(self.rows) >= MAX_CACHED_ROWS:
            self.rows.clear()
        self.rows[keys] = coded
        return coded

    def encode(self, width, height, rows):
        """rows: one tuple of tile keys per 16-pixel row of tiles, covering the
        picture (tiles past its right or bottom edge are cut off by the decoder)."""
        columns = -(-width // TILE)
        if len(rows) != -(-height // TILE) or any(len(row) != columns for row in rows):
            raise ValueError("the tiles do not cover the picture")
        parts = [header(width, height, columns)]
        for index, row in enumerate(rows):
            if index:
                parts.append(bytes([0xFF, 0xD0 + (index - 1) % 8]))
            parts.append(self._row_bytes(tuple(row)))
        parts.append(b"\xFF\xD9")
        return b"".join(parts)
