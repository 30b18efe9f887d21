"""The camera's preview pictures (/cgi-bin/get_snapshot.cgi) and their fault modes.

Each picture is a test card: colour bars that darken towards the bottom, a
black square that moves one step per picture, the camera's name in a band at
the top and the picture's number in a band at the bottom. Every request gets a
new picture, so the preview visibly moves. The card is laid out in 16x16 tiles
(text: one glyph per tile, or per square of tiles in bigger pictures) so that
jpeg.TileEncoder codes a picture from cached tiles and rows.
"""

import functools
import re
import struct
import zlib

import jpeg

SNAPSHOT_FAULTS = ("none", "split", "error_page", "short_body", "close_mid_body", "huge_length",
                   "bomb")
BOMB_SIDE = 16000
HUGE_LENGTH = 4000000000
MAX_SIDE = 4096
ERROR_PAGE = (b"<html><head><title>404 Not Found</title></head>\r\n"
              b"<body><h1>404 Not Found</h1>\r\n"
              b"<p>The requested URL /cgi-bin/get_snapshot.cgi was not found.</p></body></html>\r\n")

BAND = (16, 32, 96)
TEXT = (255, 255, 255)
MARKER = (0, 0, 0)
BARS = ((192, 192, 192), (192, 192, 0), (0, 192, 192), (0, 192, 0), (192, 0, 192),
        (192, 0, 0), (0, 0, 192))

# A 5x7 font: seven rows per glyph, bit 4 the leftmost pixel. Lower case is
# drawn as upper case; a character without a glyph as "?".
FONT = {ch: bytes.fromhex(rows) for ch, rows in {
    " ": "00000000000000", "#": "0A0A1F0A1F0A0A", "(": "02040808080402", ")": "08040202020408",
    "-": "0000001F000000", ".": "00000000000C0C", "/": "01010204081010", ":": "000C0C000C0C00",
    "?": "0E110102040004", "_": "0000000000001F",
    "0": "0E11131519110E", "1": "040C040404040E", "2": "0E11010204081F",
    "3": "1F02040201110E", "4": "02060A121F0202", "5": "1F101E0101110E",
    "6": "0608101E11110E", "7": "1F010204080808", "8": "0E11110E11110E", "9": "0E11110F01020C",
    "A": "0E1111111F1111", "B": "1E11111E11111E", "C": "0E11101010110E", "D": "1C12111111121C",
    "E": "1F10101E10101F", "F": "1F10101E101010", "G": "0E11101711110F",
    "H": "1111111F111111", "I": "0E04040404040E", "J": "0702020202120C", "K": "11121418141211",
    "L": "1010101010101F", "M": "111B1515111111", "N": "11111915131111", "O": "0E11111111110E",
    "P": "1E11111E101010", "Q": "0E11111115120D", "R": "1E11111E141211", "S": "0F10100E01011E",
    "T": "1F040404040404", "U": "1111111111110E", "V": "11111111110A04",
    "W": "1111111515150A", "X": "11110A040A1111", "Y": "1111110A040404", "Z": "1F01020408101F",
}.items()}


def parse_size(text):
    """(width, height) of a "WxH" text with sides 1..MAX_SIDE, else None."""
    match = re.fullmatch(r"([1-9][0-9]{0,3})x([1-9][0-9]{0,3})", text) if isinstance(text, str) else None
    if not match:
        return None
    width, height = int(match.group(1)), int(match.group(2))
    return (width, height) if width <= MAX_SIDE and height <= MAX_SIDE else None


def _glyph_lit(ch, x, y):
    """Whether font pixel (x, y) of an 8x8 cell is lit; the glyph sits at 1..5, 1..7."""
    rows = FONT[ch]
    return 1 <= x <= 5 and 1 <= y <= 7 and bool(rows[y - 1] >> (5 - x) & 1)


def render(key):
    """The 16x16 pixels of a tile key (see card_rows)."""
    kind = key[0]
    if kind == "flat":
        return [key[1]] * (jpeg.TILE * jpeg.TILE)
    if kind == "bar":
        _, colour, top, height = key
        pixels = []
        for y in range(jpeg.TILE):
            shade = 1.0 - 0.6 * (top + y) / height
            pixels += [tuple(round(c * shade) for c in colour)] * jpeg.TILE
        return pixels
    if kind == "glyph":
        _, ch, scale, column, row = key
        unit = 2 * scale  # one font pixel is unit x unit picture pixels
        return [TEXT if _glyph_lit(ch, (column * jpeg.TILE + x) // unit, (row * jpeg.TILE + y) // unit)
                else BAND for y in range(jpeg.TILE) for x in range(jpeg.TILE)]
    raise ValueError(f"unknown tile {key!r}")


def card_rows(width, height, name, number):
    """The tile keys of picture number `number` of the camera called `name`."""
    columns, rows = -(-width // jpeg.TILE), -(-height // jpeg.TILE)
    scale = max(1, min(columns // 20, rows // 15))  # tiles per glyph side
    grid = [[("bar", BARS[column * len(BARS) // columns], row * jpeg.TILE, rows * jpeg.TILE)
             for column in range(columns)] for row in range(rows)]
    steps = max(1, columns // scale)
    left, top = number % steps * scale, max(0, rows // 2 - scale // 2)
    for row in range(top, min(rows, top + scale)):
        for column in range(left, min(columns, left + scale)):
            grid[row][column] = ("flat", MARKER)

    def band(top_row, text):
        for row in range(max(0, top_row), min(rows, top_row + scale)):
            grid[row] = [("flat", BAND)] * columns
            for index, ch in enumerate(text):
                for column in range(scale):
                    at = (index + 1) * scale + column
                    if at < columns:
                        glyph = ch.upper() if ch.upper() in FONT else "?"
                        grid[row][at] = ("glyph", glyph, scale, column, row - top_row)

    band(0, name)
    band(rows - scale, f"#{number % 1000000:06d}")
    return [tuple(row) for row in grid]


_ENCODER = jpeg.TileEncoder(render)


def picture(width, height, name, number):
    return _ENCODER.encode(width, height, card_rows(width, height, name, number))



def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


@functools.lru_cache(maxsize=1)
def picture_bomb():
    """A whole, valid PNG of BOMB_SIDE x BOMB_SIDE black pixels (1 bit grey) in
    about 32 KB: a decoder that trusts its header unpacks 256 million pixels."""
    row = bytes(1 + BOMB_SIDE // 8)  # filter byte 0, then the row's bits
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(BOMB_SIDE)) + packer.flush()
    header = struct.pack(">IIBBBBB", BOMB_SIDE, BOMB_SIDE, 1, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) + _png_chunk(b"IDAT", data)
            + _png_chunk(b"IEND", b""))
