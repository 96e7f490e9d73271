"""The show's module read as note data, in play order: what a listener reads
from the score rather than hears. Used by measure.py.

Channels are those of tools/music/show.score: 0 kick, 1 snare, 2 hat, 3 bass,
4-6 pad, 7 lead, 8 echo, 9 arp, 10 bell, 11-12 stab, 13 fx.
"""
import struct

KICK, SNARE, BASS, LEAD, ECHO, ARP, BELL = 0, 1, 3, 7, 8, 9, 10
PADS, STABS = (4, 5, 6), (11, 12)
MELODY = (LEAD, BELL)
ACCOMPANIMENT = (BASS,) + PADS + STABS + (ARP,)
# How many rows a one-shot instrument sounds before it has died away (the
# looped pad and lead sound until the next note or a cut): instrument number
# (1 kick .. 9 stab) -> rows at 112.6 ms a row.
RING_ROWS = {4: 14, 7: 19, 9: 7}
NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"]


def note_name(midi):
    return f"{NAMES[midi % 12]}{midi // 12 - 1}"


class Module:
    """Cells of the song in play order: cells[order][row][channel] is None or
    (note, instrument, volume, command, param) as stored, None for absent parts."""

    def __init__(self, path):
        b = open(path, "rb").read()
        u16 = lambda at: struct.unpack_from("<H", b, at)[0]
        n_orders, n_ins, n_pat = u16(0x20), u16(0x22), u16(0x24)
        order_list = list(b[0x60:0x60 + n_orders])
        ins_ptr = [u16(0x60 + n_orders + 2 * i) * 16 for i in range(n_ins)]
        pat_ptr = [u16(0x60 + n_orders + 2 * n_ins + 2 * p) * 16 for p in range(n_pat)]
        self.default_volume = [b[at + 0x1C] for at in ins_ptr]
        # Module note C-4 plays the sample at its C2 speed; every instrument of
        # the show is tuned so that the note byte maps to a sounding MIDI pitch
        # by a fixed offset, given by the generator's table (instruments.cpp).
        self.patterns = [self._unpack(b, at) for at in pat_ptr]
        self.orders = []
        for p in order_list:
            if p >= 254:
                if p == 255:
                    break
                continue
            self.orders.append(p)
        self.cells = [self.patterns[p] for p in self.orders]

    @staticmethod
    def _unpack(b, at):
        rows = [[None] * 32 for _ in range(64)]
        i, row = at + 2, 0
        while row < 64:
            mask = b[i]
            i += 1
            if mask == 0:
                row += 1
                continue
            note = ins = vol = cmd = par = None
            if mask & 0x20:
                note, ins = b[i], b[i + 1]
                i += 2
            if mask & 0x40:
                vol = b[i]
                i += 1
            if mask & 0x80:
                cmd, par = b[i], b[i + 1]
                i += 2
            rows[row][mask & 31] = (note, ins, vol, cmd, par)
        return rows

    def volume_of(self, cell):
        """The volume a struck note starts at: its own, else its instrument's."""
        note, ins, vol, _, _ = cell
        if vol is not None:
            return vol
        return self.default_volume[ins - 1] if ins else 64


# Sounding MIDI pitch of module note n (octave * 12 + semitone) for each
# instrument: tools/music/instruments.cpp's (native note, base MIDI) pairs.
NATIVE = {1: (72, 60), 2: (72, 72), 3: (72, 72), 4: (48, 36), 5: (48, 48), 6: (72, 72),
          7: (60, 72), 8: (72, 72), 9: (60, 60)}


def midi_of(note_byte, instrument):
    n = (note_byte >> 4) * 12 + (note_byte & 15)
    native, base = NATIVE[instrument]
    return base + n - native


def notes(mod, channels):
    """Every struck note on the given channels: (start row, end row, channel,
    MIDI pitch, volume), rows counted from the song's start. A note ends at the
    next note, cut, SCx or volume 0 on its channel, or when it has died away."""
    out = []
    total = 64 * len(mod.cells)
    for ch in channels:
        cur = None
        ins_of_channel = 0
        for a in range(total):
            cell = mod.cells[a // 64][a % 64][ch]
            if cell is None:
                continue
            note, ins, vol, cmd, par = cell
            if ins:
                ins_of_channel = ins
            ends = note is not None or vol == 0 or (cmd == 19 and par is not None and par >> 4 == 0xC)
            if cur is not None and ends:
                cur[1] = min(cur[1], a + (1 if note is None and vol != 0 else 0))
                out.append(tuple(cur))
                cur = None
            if note is not None and note < 254 and ins_of_channel:
                v = mod.volume_of((note, ins_of_channel, vol, cmd, par))
                if v > 0:
                    ring = RING_ROWS.get(ins_of_channel, total)
                    cur = [a, min(total, a + ring), ch, midi_of(note, ins_of_channel), v]
        if cur is not None:
            out.append(tuple(cur))
    out.sort()
    return out


def clashes(mod):
    """Minor seconds (and their compounds, minor ninths...) between a melody
    note (lead or bell) longer than two rows and an accompanying note (bass,
    pads, stabs, arpeggio) that sounds at the same time: one entry per pair,
    (row where they meet, melody note, other note, other channel)."""
    melody = [n for n in notes(mod, MELODY) if n[1] - n[0] > 2]
    others = notes(mod, ACCOMPANIMENT)
    found = []
    for m0, m1, _, mp, _ in melody:
        for o0, o1, och, op, _ in others:
            if o0 >= m1:
                break
            if o1 <= m0:
                continue
            if abs(mp - op) % 12 == 1:
                found.append((max(m0, o0), mp, op, och))
    return found


def lead_motion(mod, first_order, last_order):
    """Steps (1-2 semitones) and leaps (3 and more) between successive lead notes
    in the orders given (inclusive); repeated notes count as neither."""
    lead = [n for n in notes(mod, (LEAD,)) if first_order * 64 <= n[0] < (last_order + 1) * 64]
    steps = leaps = 0
    for a, b in zip(lead, lead[1:]):
        d = abs(b[3] - a[3])
        if 1 <= d <= 2:
            steps += 1
        elif d >= 3:
            leaps += 1
    return steps, leaps


# The call's head: A5-E5-F5-D5 in rhythm 6-2-4(-4): a fall of a fourth, a step
# up, a fall of a third, over those lengths.
def head_orders(mod):
    """Orders in which the lead or the bell states the hook's head: four notes
    whose first three last 6, 2 and 4 rows (or twice, or half that: the head
    augmented or diminished), falling a fourth or fifth, rising a step, falling
    a third, in any key."""
    found = set()
    for ch in MELODY:
        ns = notes(mod, (ch,))
        for i in range(len(ns) - 3):
            a, b, c, d = ns[i:i + 4]
            lens = (b[0] - a[0], c[0] - b[0], d[0] - c[0])
            iv = (b[3] - a[3], c[3] - b[3], d[3] - c[3])
            rhythm = any(lens == (6 * k, 2 * k, 4 * k) for k in (1, 2)) or lens == (3, 1, 2)
            shape = iv[0] in (-5, -7) and iv[1] in (1, 2) and iv[2] in (-3, -4)
            if rhythm and shape:
                found.add(a[0] // 64)
    return sorted(found)


def drum_share_at_64(mod):
    """The share of kick and snare notes struck at volume 64."""
    drums = notes(mod, (KICK, SNARE))
    return sum(1 for n in drums if n[4] >= 64) / max(1, len(drums)), len(drums)


def fill_bars(mod):
    """Snare bars that fill: four or more notes in the bar's last eight rows,
    as (bar start row, the bar's notes); the bar grid is that of the row given
    (the song's bars start on row 1 of an order, the slides' on row 0)."""
    out = []
    total = 64 * len(mod.cells)
    hits = [a for a in range(total)
            if (c := mod.cells[a // 64][a % 64][SNARE]) is not None and c[0] is not None and c[0] < 254]
    for start in range(0, total, 16):
        for grid in (0, 1):
            s = start + grid
            in_bar = [a for a in hits if s <= a < s + 16]
            if sum(1 for a in in_bar if a >= s + 8) >= 4:
                bar = tuple((a - s, mod.cells[a // 64][a % 64][SNARE][2],
                             mod.cells[a // 64][a % 64][SNARE][3]) for a in in_bar)
                out.append((s, bar))
                break
    return out
