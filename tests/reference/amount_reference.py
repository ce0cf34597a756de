"""A second, deliberately plain implementation of tva's amount texts.

Everything here is exact: Python integers of any size and, where a value is a
true fraction, fractions.Fraction. The code follows the reading and writing
rules step by step, in the same order and with the same names (m, X, K, d, f,
e, w, D, P, r), so that a reader can hold each step against its rule. Speed is
not a goal; clarity is.

Texts are bytes (UTF-8 as the window hands them over); every test is on bytes.
Doubles are handled through their 64-bit patterns where the sign or the exact
bits matter.
"""

from __future__ import annotations

import decimal
import math
import struct
from fractions import Fraction

# ---------------------------------------------------------------------------
# Doubles and bit patterns

def bits_of(value: float) -> int:
    return struct.unpack("<Q", struct.pack("<d", value))[0]


def double_of(bits: int) -> float:
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


# ---------------------------------------------------------------------------
# Powers of ten held with a 64-bit mantissa

TWO_63 = 1 << 63
TWO_64 = 1 << 64


def nearest_m_e(value: Fraction) -> tuple[int, int]:
    """The value nearest to `value` (> 0) of the form M x 2^E, 2^63 <= M < 2^64.

    Ties go to the even M; for powers of ten there are none (10^n for n >= 0
    is 5^n 2^n and no power of 5 has 65 bits; 10^-n is not dyadic), and
    pow10() checks that.
    """
    assert value > 0
    # Start from an E that is at most one off and correct it exactly.
    e = value.numerator.bit_length() - value.denominator.bit_length() - 64
    while value / Fraction(2) ** e >= TWO_64:
        e += 1
    while value / Fraction(2) ** e < TWO_63:
        e -= 1
    scaled = value / Fraction(2) ** e          # in [2^63, 2^64)
    m = math.floor(scaled)
    rest = scaled - m
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and m % 2 == 1):
        m += 1
    if m == TWO_64:                             # rounded up out of the range
        m, e = TWO_63, e + 1
    return m, e


_pow10_cache: dict[int, tuple[int, int]] = {}


def pow10(n: int) -> tuple[int, int]:
    """(M, E) of the value nearest to 10^n with 2^63 <= M < 2^64."""
    if n not in _pow10_cache:
        exact = Fraction(10) ** n
        m, e = nearest_m_e(exact)
        # No power of ten in the range used lies halfway between two
        # candidates, so "nearest" needs no tie rule.
        assert abs(Fraction(m) * Fraction(2) ** e - exact) \
            != Fraction(2) ** e / 2, n
        _pow10_cache[n] = (m, e)
    return _pow10_cache[n]


# The coarse powers 10^K, K = -450 + 18j, and the fine powers 10^-d.
COARSE_MIN = -450
COARSE_STEP = 18
COARSE_COUNT = 50
COARSE_MAX = COARSE_MIN + COARSE_STEP * (COARSE_COUNT - 1)   # 432
FINE_COUNT = 18

COARSE_EXPONENTS = [COARSE_MIN + COARSE_STEP * j for j in range(COARSE_COUNT)]
FINE_EXPONENTS = [-d for d in range(FINE_COUNT)]


def smallest_coarse_at_or_above(x: int) -> int:
    """The smallest of -450 + 18j (j = 0 to 49) that is not below x."""
    for k in COARSE_EXPONENTS:
        if k >= x:
            return k
    raise ValueError(f"no coarse exponent at or above {x}")


def mul_upper_rounded(a: int, b: int) -> int:
    """Upper 64 bits of the 128-bit product a*b, rounded half up."""
    assert 0 <= a < TWO_64 and 0 <= b < TWO_64
    return (a * b + TWO_63) >> 64


def mul_normalised(a: tuple[int, int], b: tuple[int, int]) -> tuple[int, int]:
    """Product of two M x 2^E values (both M with the top bit set): upper 64
    bits of the mantissa product rounded half up, then shifted left by one
    bit (a 0 comes in) when its top bit is clear."""
    (ma, ea), (mb, eb) = a, b
    assert ma >= TWO_63 and mb >= TWO_63
    upper = mul_upper_rounded(ma, mb)
    exponent = ea + eb + 64
    if upper < TWO_63:
        upper <<= 1
        exponent -= 1
    assert TWO_63 <= upper < TWO_64
    return upper, exponent


# ---------------------------------------------------------------------------
# Which texts are amounts, and the decimal comma

DIGITS = b"0123456789"


def is_amount_text(text: bytes) -> bool:
    separators = 0
    others = 0
    for byte in text:
        if byte in b",.":
            separators += 1
        elif byte not in DIGITS:
            others += 1
    return others == 0 and separators <= 1


def normalise_separator(text: bytes) -> bytes:
    return text.replace(b",", b".")


# ---------------------------------------------------------------------------
# Reading an amount

MAX_AMOUNT_BYTES = 255


def read_amount(text: bytes) -> float:
    """Reads a normalised amount text (digits and at most one ".")."""
    assert all(b in DIGITS or b == ord(".") for b in text)
    assert text.count(b".") <= 1

    # Step 1: only the first 255 bytes; the empty text and "." read as 0.
    text = text[:MAX_AMOUNT_BYTES]
    if text in (b"", b"."):
        return 0.0

    # Step 2: skip leading zeros; the first 19 significant digits form m;
    # X counts +1 per integer digit after the 19th significant one and -1 per
    # fraction digit among the first 19 significant ones. While no
    # significant digit has been seen, a zero right after the point is not
    # significant but still counts -1.
    # Step 3 needs the 20th significant digit and whether any digit after it
    # is not zero; they are collected on the same walk.
    m = 0
    x = 0
    significant = 0          # significant digits seen so far
    twentieth = None         # the 20th significant digit, if any
    beyond_twentieth_nonzero = False
    in_fraction = False
    for byte in text:
        if byte == ord("."):
            in_fraction = True
            continue
        digit = byte - ord("0")
        if significant == 0 and digit == 0:
            # A leading zero: skipped. After the point it still moves X.
            if in_fraction:
                x -= 1
            continue
        significant += 1
        if significant <= 19:
            m = m * 10 + digit
            if in_fraction:
                x -= 1
        else:
            if not in_fraction:
                x += 1
            if significant == 20:
                twentieth = digit
            elif digit != 0:
                beyond_twentieth_nonzero = True
    assert m < TWO_64

    # Step 3: the 20th significant digit rounds m.
    if twentieth is not None:
        if twentieth > 5 \
                or (twentieth == 5 and beyond_twentieth_nonzero) \
                or (twentieth == 5 and m % 2 == 1):
            m += 1
    assert m < TWO_64

    # Step 4: zero, or an integer that needs no scaling.
    if m == 0:
        return 0.0
    if x == 0:
        return float(m)      # Python rounds int -> float to nearest, ties even

    # Step 5: scale by 10^K, 10^-d or their product.
    k = smallest_coarse_at_or_above(x)
    d = k - x
    assert 0 <= d <= 17
    if d == 0:
        scale = pow10(k)
    elif k == 0:
        scale = pow10(-d)
    else:
        scale = mul_normalised(pow10(k), pow10(-d))
    shift = 64 - m.bit_length()
    value = (m << shift, -shift)
    r, r_exp = mul_normalised(value, scale)

    # Step 6: round the 64 bits to 53: drop 11, round up when the highest
    # dropped bit is set, except on an exact half with an even kept part.
    kept = r >> 11
    dropped = r & 0x7FF
    highest_dropped = dropped >> 10
    exact_half = dropped == 0x400
    if highest_dropped and not (exact_half and kept % 2 == 0):
        kept += 1
    exponent = r_exp + 11
    if kept == 1 << 53:          # carried into a 54th bit
        kept >>= 1
        exponent += 1
    assert (1 << 52) <= kept < (1 << 53)
    # Texts of at most 255 bytes stay far inside the normal range, so this
    # is exact.
    result = math.ldexp(kept, exponent)
    assert Fraction(result) == Fraction(kept) * Fraction(2) ** exponent
    return result


def read_field_value(text: bytes) -> float:
    """The field reading rule: ReadAmount of the normalised text when the
    text is an amount text, 0 otherwise."""
    if is_amount_text(text):
        return read_amount(normalise_separator(text))
    return 0.0


# ---------------------------------------------------------------------------
# Writing an amount

def _nearest_double_to_log10_2() -> float:
    with decimal.localcontext() as ctx:
        ctx.prec = 60
        text = str(decimal.Decimal(2).log10())
    return float(text)       # correctly rounded from 60 digits


LOG10_2 = _nearest_double_to_log10_2()

MAX_TEXT = 255


def _round_up(digits: str, p: int) -> tuple[str, int]:
    """Adds 1 to the last digit of `digits` with carry to the left. Digits
    that carried over to 0 are dropped; a carry out of the first digit (or an
    empty string) gives "1" and P + 1."""
    i = len(digits) - 1
    while i >= 0 and digits[i] == "9":
        i -= 1
    if i < 0:
        return "1", p + 1
    return digits[:i] + str(int(digits[i]) + 1), p


def _round_at(digits: str, p: int, r: int) -> tuple[str, int]:
    """Keeps r digits of D by the decimal rounding rule (r >= 0)."""
    if r >= len(digits):
        return digits, p
    c = int(digits[r])
    up = c >= 5
    if c == 4 and len(digits) >= r + 4 and digits[-2] in "89" \
            and all(ch == "9" for ch in digits[r + 1:len(digits) - 2]):
        up = True
    if up:
        return _round_up(digits[:r], p)
    return digits[:r], p


def significant_digits(bits: int) -> tuple[str, int]:
    """Step 2: the digit string D (at most 17 digits) and the point position
    P of the magnitude of the double with these bits: the value 0.D x 10^P."""
    biased = (bits >> 52) & 0x7FF
    fraction = bits & ((1 << 52) - 1)
    assert biased != 0x7FF, "infinities and NaNs are never written"

    # a. Zero.
    if biased == 0 and fraction == 0:
        return "", 1

    # b. f x 2^e with 2^63 <= f < 2^64, subnormals normalised the same way.
    if biased == 0:
        mant, e2 = fraction, -1074
    else:
        mant, e2 = fraction | (1 << 52), biased - 1075
    shift = 64 - mant.bit_length()
    f, e = mant << shift, e2 - shift
    assert TWO_63 <= f < TWO_64
    assert Fraction(f) * Fraction(2) ** e == abs(Fraction(double_of(bits)))

    # c./d. w, an exact binary number q x 2^s, and K.
    if -61 <= e <= 0:
        q, s, k_big = f, e, 0
    else:
        product = float(-61 - e) * LOG10_2           # one double multiply
        k = int(product)                             # truncates toward 0
        if product > 0 and product != k:
            k += 1
        if k <= COARSE_MIN:
            k_big = COARSE_MIN
        elif k > COARSE_MAX:
            k_big = COARSE_MAX
        else:
            k_big = smallest_coarse_at_or_above(k)
        big_m, big_e = pow10(k_big)
        q = (f * big_m + TWO_63) // TWO_64            # not normalised
        s = e + big_e + 64
    w = Fraction(q) * Fraction(2) ** s

    # e. Digits of w: its whole integer part, then fraction digits while
    # fewer than 18 digits exist and the fraction is not used up.
    integer_part = math.floor(w)
    rest = w - integer_part
    produced = str(integer_part) if integer_part > 0 else ""
    p = len(produced) - k_big
    while len(produced) < 18 and rest != 0:
        rest *= 10
        digit = math.floor(rest)
        rest -= digit
        produced += str(digit)

    # f./g. More than 17 digits: round to 17, ties to even on w's full
    # expansion (the later produced digits and whatever fraction is left).
    if len(produced) > 17:
        kept = produced[:17]
        nxt = int(produced[17])
        further_nonzero = any(ch != "0" for ch in produced[18:]) or rest != 0
        if nxt > 5 or (nxt == 5 and (int(kept[-1]) % 2 == 1
                                     or further_nonzero)):
            return _round_up(kept, p)
        return kept, p
    return produced, p


def format_amount_bits(bits: int, decimals: int) -> str:
    """The text written for the double with these bits, with `decimals`
    digits after the point."""
    n = decimals
    assert n >= 0

    # 1. The sign bit alone decides the "-".
    negative = bool(bits >> 63)

    # 2. D and P.
    digits, p = significant_digits(bits)

    # 3. Round to n decimals.
    r = p + n
    if r < 0:
        digits = ""
    else:
        digits, p = _round_at(digits, p, r)

    # 4. Layout.
    text = "-" if negative else ""
    if p <= 0 or digits == "":
        text += "0"
        rest = digits
    else:
        text += digits[:p] + "0" * max(0, p - len(digits))
        rest = digits[p:]
    if n > 0:
        fraction = ""
        if p < 0:
            fraction += "0" * min(-p, n)
        fraction += rest
        assert len(fraction) <= n
        fraction += "0" * (n - len(fraction))
        text += "." + fraction

    # 5. Too long: the exponent form, two digits rounded by the rule of 3.
    if len(text) > MAX_TEXT:
        digits, p = _round_at(digits, p, 2)
        first = digits[0]
        second = digits[1] if len(digits) > 1 else "0"
        power = p - 1
        text = ("-" if negative else " ") + first + "." + second + "E" \
            + ("+" if power >= 0 else "-") + f"{abs(power):03d}"
    return text


def format_amount(value: float, decimals: int) -> str:
    return format_amount_bits(bits_of(value), decimals)
