#!/usr/bin/env python3
"""Writes every image and cursor of the resource bundle.

SVG glyphs go to src/resources/img/<folder>/<name>.svg and
src/resources/res/mainRes/<name>.svg; the few pictures that readers need at a
fixed pixel size are drawn as SVG too and rendered to PNG with rsvg-convert
(src/resources/img/..., src/resources/cursor/...). The two QR codes take their
module matrix from qrencode.

Every glyph is drawn on a 24-unit grid (other grids where the widget is not
square) for the dark theme: white strokes on the panels (#282C30, #24282C)
and the view (#1A1E27), the accent #FF3A3A for pressed, checked and active
states. The same name always gives the same bytes: no dates, no tool names,
attributes in a fixed order.

    python3 tools/resources/gen_images.py [--check]

--check renders into a temporary folder and compares with the committed files
instead of writing them.
"""

import os
import subprocess
import tempfile

from generator import run, write_text

WHITE = "#FFFFFF"
ACCENT = "#FF3A3A"
BLUE = "#55BEF0"
GREEN = "#27AE60"
RED = "#EB5757"
GOLD = "#FFC53D"
VIEW_BG = "#1A1E27"

# Glyph colours per button state: stroke colour, stroke opacity and an
# optional rounded backdrop (colour, opacity) that marks hover and press.
STATES = {
    "default": (WHITE, 0.72, None),
    "hover": (WHITE, 1.0, (WHITE, 0.10)),
    "press": (ACCENT, 1.0, (ACCENT, 0.16)),
    "active": (ACCENT, 1.0, None),
    "disable": (WHITE, 0.28, None),
}


def num(v):
    """Short, stable number text."""
    if abs(v - round(v)) < 1e-9:
        return str(int(round(v)))
    return ("%.3f" % v).rstrip("0").rstrip(".")


class Pen:
    """Stroke and fill colours of one drawing."""

    def __init__(self, color=WHITE, opacity=1.0, width=1.75):
        self.color = color
        self.opacity = opacity
        self.width = width

    def op(self, scale=1.0):
        v = self.opacity * scale
        return "" if v >= 0.999 else ' stroke-opacity="%s"' % num(v)

    def fop(self, scale=1.0):
        v = self.opacity * scale
        return "" if v >= 0.999 else ' fill-opacity="%s"' % num(v)

    def stroke(self, d, width=None):
        w = self.width if width is None else width
        return ('<path d="%s" fill="none" stroke="%s"%s stroke-width="%s" '
                'stroke-linecap="round" stroke-linejoin="round"/>' % (d, self.color, self.op(), num(w)))

    def fill(self, d, scale=1.0, color=None):
        return '<path d="%s" fill="%s"%s/>' % (d, color or self.color, self.fop(scale))

    def circle(self, cx, cy, r, filled=False, width=None, scale=1.0):
        if filled:
            return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s/>' % (num(cx), num(cy), num(r), self.color,
                                                                      self.fop(scale))
        w = self.width if width is None else width
        return ('<circle cx="%s" cy="%s" r="%s" fill="none" stroke="%s"%s stroke-width="%s"/>'
                % (num(cx), num(cy), num(r), self.color, self.op(scale), num(w)))

    def rect(self, x, y, w, h, rx, filled=False, width=None, scale=1.0):
        if filled:
            return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"%s/>' % (
                num(x), num(y), num(w), num(h), num(rx), self.color, self.fop(scale))
        sw = self.width if width is None else width
        return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="none" stroke="%s"%s '
                'stroke-width="%s"/>' % (num(x), num(y), num(w), num(h), num(rx), self.color,
                                         self.op(scale), num(sw)))


def svg(width, height, body, view=None):
    vw, vh = view if view else (width, height)
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">\n%s\n</svg>\n'
            % (num(width), num(height), num(vw), num(vh), "\n".join(body)))


def backdrop(state, view=(24, 24)):
    bg = STATES[state][2]
    if not bg:
        return []
    color, opacity = bg
    return ['<rect x="0" y="0" width="%s" height="%s" rx="%s" fill="%s" fill-opacity="%s"/>'
            % (num(view[0]), num(view[1]), num(min(view) * 0.2), color, num(opacity))]


# ---------------------------------------------------------------- glyphs
# Each takes a Pen and returns SVG elements on a 24 x 24 grid.

def g_close(p):
    return [p.stroke("M6.5 6.5L17.5 17.5M17.5 6.5L6.5 17.5")]


def g_plus(p):
    return [p.stroke("M12 5V19M5 12H19")]


def g_check(p):
    return [p.stroke("M5 12.5L10 17.5L19 7")]


def g_chevron_down(p):
    return [p.stroke("M7 9.5L12 14.5L17 9.5")]


def g_chevron_up(p):
    return [p.stroke("M7 14.5L12 9.5L17 14.5")]


def g_play(p):
    return [p.fill("M8 5.2C8 4.4 8.9 3.9 9.6 4.4L19 11.1C19.6 11.5 19.6 12.5 19 12.9L9.6 19.6"
                   "C8.9 20.1 8 19.6 8 18.8Z")]


def g_pause(p):
    return [p.rect(6.5, 5, 3.6, 14, 1.2, filled=True), p.rect(13.9, 5, 3.6, 14, 1.2, filled=True)]


def g_stop(p):
    return [p.rect(6, 6, 12, 12, 2, filled=True)]


def g_undo(p):
    return [p.stroke("M8.5 5L4.5 9L8.5 13"), p.stroke("M4.5 9H14.5A5 5 0 0 1 14.5 19H9")]


def g_redo(p):
    return [p.stroke("M15.5 5L19.5 9L15.5 13"), p.stroke("M19.5 9H9.5A5 5 0 0 0 9.5 19H15")]


def g_loop(p):
    return [p.stroke("M16.5 3.5L19.5 6.5L16.5 9.5"), p.stroke("M4.5 11.5V10.5A4 4 0 0 1 8.5 6.5H19.5"),
            p.stroke("M7.5 20.5L4.5 17.5L7.5 14.5"), p.stroke("M19.5 12.5V13.5A4 4 0 0 1 15.5 17.5H4.5")]


def g_flag(p):
    return [p.fill("M6.5 4.5H18L15.5 8.75L18 13H6.5Z", scale=0.3),
            p.stroke("M6.5 4.5H18L15.5 8.75L18 13H6.5"), p.stroke("M6.5 4V20.5")]


def g_metronome(p):
    return [p.stroke("M9.5 3.5H14.5L18.5 20.5H5.5Z"), p.stroke("M7.5 15.5H16.5"),
            p.stroke("M12 15.5L17 6"), p.circle(16.2, 7.5, 1.6, filled=True)]


def g_metronome_small(p):
    return [p.stroke("M9.5 3H14.5L18.5 21H5.5Z", 2.4), p.stroke("M12 16L17 6", 2.4)]


def g_clock(p):
    return [p.circle(12, 12, 8.5, width=2.4), p.stroke("M12 7V12L15.5 14", 2.4)]


def g_note(p):
    return ['<ellipse cx="10" cy="18" rx="3.8" ry="2.8" transform="rotate(-20 10 18)" fill="%s"%s/>'
            % (p.color, p.fop()),
            p.stroke("M13.4 17V4"), p.stroke("M13.4 4C14.2 7.5 18.5 7.8 18.5 11.5")]


def g_chat(p):
    return [p.stroke("M5.5 4.5H18.5A2 2 0 0 1 20.5 6.5V15A2 2 0 0 1 18.5 17H11L6.5 20.5V17H5.5"
                     "A2 2 0 0 1 3.5 15V6.5A2 2 0 0 1 5.5 4.5Z"),
            p.circle(8.5, 10.75, 1.1, filled=True), p.circle(12, 10.75, 1.1, filled=True),
            p.circle(15.5, 10.75, 1.1, filled=True)]


def g_dock_left(p):
    return [p.rect(3.5, 4.5, 17, 15, 2), p.stroke("M9 4.5V19.5"), p.stroke("M16 9L13 12L16 15")]


def g_pen(p):
    return [p.stroke("M4.5 19.5L5.5 15L15.3 5.2A2 2 0 0 1 18.1 5.2L18.8 5.9A2 2 0 0 1 18.8 8.7L9 18.5Z"),
            p.stroke("M13.5 7L17 10.5")]


def g_eraser(p):
    return [p.stroke("M10 19.5L4.6 14.1A1.6 1.6 0 0 1 4.6 11.9L12.2 4.3A1.6 1.6 0 0 1 14.4 4.3L19.7 9.6"
                     "A1.6 1.6 0 0 1 19.7 11.8L12 19.5Z"),
            p.fill("M10 19.5L4.6 14.1A1.6 1.6 0 0 1 4.6 11.9L8.3 8.2L15.8 15.7L12 19.5Z", scale=0.45),
            p.stroke("M8.3 8.2L15.8 15.7"), p.stroke("M12 19.5H20")]


def g_scissors(p):
    return [p.circle(6.5, 17.5, 2.8), p.circle(17.5, 17.5, 2.8),
            p.stroke("M8.5 15.4L17.5 3.5"), p.stroke("M15.5 15.4L6.5 3.5")]


def g_pointer(p):
    return [p.stroke("M6.5 3.5V18.5L10.3 14.9L13 20.6L15.6 19.4L12.9 13.7H18Z")]


def g_speaker(p):
    return [p.stroke("M4 9.5H7.5L12 5.5V18.5L7.5 14.5H4Z")]


def g_mute(p):
    return g_speaker(p) + [p.stroke("M15.5 9.5L20.5 14.5M20.5 9.5L15.5 14.5")]


def g_volume(p, waves=2):
    out = g_speaker(p) + [p.stroke("M15.5 9A4 4 0 0 1 15.5 15")]
    if waves > 1:
        out.append(p.stroke("M18 6.5A7.5 7.5 0 0 1 18 17.5"))
    return out


def g_anchor(p):
    return [p.stroke("M3 18C7 18 8.5 8 12 8S17 18 21 18"), p.stroke("M6.5 8H17.5", 1.2),
            p.circle(6.5, 8, 1.5, filled=True), p.circle(17.5, 8, 1.5, filled=True),
            p.rect(10, 6, 4, 4, 0.6, filled=True)]


def g_vibrato(p):
    return [p.stroke("M2.5 12C3.8 8.5 5 8.5 6.2 12S8.6 15.5 9.8 12S12.2 8.5 13.4 12S15.8 15.5 17 12"
                     "S19.4 8.5 20.6 12"), p.stroke("M2.5 19.5H21.5", 1.2)]


def g_fader(p):
    return [p.fill("M3.5 19.5C9 18.5 15 12 20.5 5V19.5Z", scale=0.3),
            p.stroke("M3.5 19.5C9 18.5 15 12 20.5 5"), p.stroke("M3.5 19.5H20.5")]


def g_magnet(p):
    return [p.stroke("M5.5 4.5H9.5V12A2.5 2.5 0 0 0 14.5 12V4.5H18.5V12A6.5 6.5 0 0 1 5.5 12Z"),
            p.stroke("M5.5 8.5H9.5M14.5 8.5H18.5")]


def g_expand(p):
    return [p.stroke("M4.5 9.5V4.5H9.5M14.5 4.5H19.5V9.5M19.5 14.5V19.5H14.5M9.5 19.5H4.5V14.5"),
            p.stroke("M8 8L10.5 10.5M16 8L13.5 10.5M16 16L13.5 13.5M8 16L10.5 13.5", 1.4)]


def g_sliders(p):
    return [p.stroke("M4 7H20M4 12H20M4 17H20", 1.5),
            p.circle(9, 7, 2.2, filled=True), p.circle(15.5, 12, 2.2, filled=True),
            p.circle(10.5, 17, 2.2, filled=True)]


def g_sliders_vertical(p):
    return [p.stroke("M7 4V20M12 4V20M17 4V20", 1.5),
            p.rect(4.75, 12, 4.5, 3, 1, filled=True), p.rect(9.75, 6.5, 4.5, 3, 1, filled=True),
            p.rect(14.75, 14.5, 4.5, 3, 1, filled=True)]


def g_phone(p):
    # A syllable cut into its phones: a short, low consonant and a long vowel,
    # with the boundary between them.
    return [p.stroke("M4 10.5V13.5M7 9V15M10 10V14"), p.stroke("M12.5 4V20", 1.1),
            p.stroke("M15 7V17M18 5V19M21 8V16")]


def g_pitch(p):
    return [p.stroke("M3 17C5.5 17 6.5 8 9.5 8S12.5 14.5 14.5 14.5S18 6.5 21 6.5"),
            p.circle(3, 17, 1.4, filled=True), p.circle(21, 6.5, 1.4, filled=True)]


def g_headphones(p):
    return [p.stroke("M4.5 15.5V12A7.5 7.5 0 0 1 19.5 12V15.5"),
            p.rect(3.5, 13.5, 4, 6.5, 1.5, filled=True), p.rect(16.5, 13.5, 4, 6.5, 1.5, filled=True)]


def g_swap(p):
    return [p.stroke("M4.5 8.5H19.5M16 5L19.5 8.5L16 12"), p.stroke("M19.5 15.5H4.5M8 12L4.5 15.5L8 19")]


def g_plus_box(p):
    return [p.rect(4, 4, 16, 16, 3), p.stroke("M12 8.5V15.5M8.5 12H15.5")]


def g_bolt(p):
    return [p.stroke("M13.5 3L6 13.5H11.5L10.5 21L18 10.5H12.5Z")]


def g_search(p):
    return [p.circle(10.5, 10.5, 6), p.stroke("M15 15L20 20")]


def g_folder(p):
    return [p.stroke("M3.5 7V17.5A1.5 1.5 0 0 0 5 19H19A1.5 1.5 0 0 0 20.5 17.5V9.5A1.5 1.5 0 0 0 19 8"
                     "H11.5L9.5 5.5H5A1.5 1.5 0 0 0 3.5 7Z", 2.2)]


def g_send(p):
    return [p.stroke("M3.5 11L20.5 3.5L13 20.5L11 13Z"), p.stroke("M11 13L20.5 3.5")]


def g_up_down(p):
    return [p.stroke("M8 9.5L12 5.5L16 9.5M8 14.5L12 18.5L16 14.5", 2)]


def g_refresh(p):
    return [p.stroke("M19.5 12A7.5 7.5 0 1 1 17.3 6.7"), p.stroke("M18.5 3.5V7.5H14.5")]


def g_hourglass(p):
    return [p.stroke("M7 3.5H17M7 20.5H17"),
            p.stroke("M8 3.5C8 8.5 11.5 10 11.5 12S8 15.5 8 20.5M16 3.5C16 8.5 12.5 10 12.5 12S16 15.5 16 20.5"),
            p.fill("M9.2 19.5C9.5 17 11 16 12 15.5C13 16 14.5 17 14.8 19.5Z", scale=0.8)]


def g_progress(p):
    return [p.circle(12, 12, 8.5, scale=0.3), p.stroke("M12 3.5A8.5 8.5 0 1 1 3.5 12"),
            p.stroke("M12 8V15.5M9 12.5L12 15.5L15 12.5")]


def g_badge(color, mark):
    """A filled circle with a white mark: the toast and result icons."""
    p = Pen(WHITE, 1.0, 2)
    body = ['<circle cx="12" cy="12" r="10" fill="%s"/>' % color]
    if mark == "check":
        body.append(p.stroke("M7.5 12.5L10.5 15.5L16.5 9"))
    elif mark == "cross":
        body.append(p.stroke("M8.5 8.5L15.5 15.5M15.5 8.5L8.5 15.5"))
    elif mark == "bang":
        body += [p.stroke("M12 6.5V13.5"), p.circle(12, 17, 1.3, filled=True)]
    elif mark == "info":
        body += [p.circle(12, 7, 1.3, filled=True), p.stroke("M12 10.5V17.5")]
    return body


def g_person(p):
    return [p.circle(12, 8, 4), p.stroke("M4.5 20.5A7.5 7.5 0 0 1 19.5 20.5")]


def g_person_plus(p):
    return [p.circle(10, 8, 3.8), p.stroke("M3 20.5A7 7 0 0 1 15.5 16"), p.stroke("M18.5 13V20M15 16.5H22")]


def g_star(p, filled):
    d = ("M12 3.2L14.6 8.8L20.6 9.5L16.1 13.6L17.3 19.6L12 16.6L6.7 19.6L7.9 13.6L3.4 9.5L9.4 8.8Z")
    if filled:
        return [p.fill(d), p.stroke(d, 1.2)]
    return [p.stroke(d)]


def g_logout(p):
    return [p.stroke("M10 4.5H6.5A2 2 0 0 0 4.5 6.5V17.5A2 2 0 0 0 6.5 19.5H10"),
            p.stroke("M15.5 8L19.5 12L15.5 16M19.5 12H9.5")]


GLYPHS = {
    "close": g_close, "plus": g_plus, "check": g_check, "chevron_down": g_chevron_down,
    "chevron_up": g_chevron_up, "play": g_play, "pause": g_pause, "stop": g_stop, "undo": g_undo,
    "redo": g_redo, "loop": g_loop, "flag": g_flag, "metronome": g_metronome, "chat": g_chat,
    "dock_left": g_dock_left, "pen": g_pen, "eraser": g_eraser, "scissors": g_scissors,
    "pointer": g_pointer, "mute": g_mute, "anchor": g_anchor, "vibrato": g_vibrato, "fader": g_fader,
    "magnet": g_magnet, "expand": g_expand, "sliders": g_sliders, "phone": g_phone, "pitch": g_pitch,
    "headphones": g_headphones, "swap": g_swap, "plus_box": g_plus_box, "search": g_search,
    "folder": g_folder, "send": g_send, "up_down": g_up_down, "refresh": g_refresh,
    "sliders_vertical": g_sliders_vertical, "person_plus": g_person_plus,
}


def state_icon(glyph, state, size=20):
    color, opacity, _ = STATES[state]
    pen = Pen(color, opacity)
    return svg(size, size, backdrop(state) + GLYPHS[glyph](pen), view=(24, 24))


def plain_icon(glyph, size, color=WHITE, opacity=1.0, width=1.75):
    return svg(size, size, GLYPHS[glyph](Pen(color, opacity, width)), view=(24, 24))


# ------------------------------------------------------------ special images

def check_box(kind):
    """16 x 16 check-box indicators."""
    if kind == "checked":
        p = Pen(WHITE, 1.0, 1.8)
        body = ['<rect x="1" y="1" width="14" height="14" rx="3" fill="%s"/>' % ACCENT,
                p.stroke("M4.5 8.2L7 10.7L11.7 5.6")]
    else:
        opacity = 0.6 if kind == "default" else 0.35
        body = [Pen(WHITE, opacity, 1.2).rect(1.6, 1.6, 12.8, 12.8, 2.6)]
    return svg(16, 16, body)


def radio(checked):
    if checked:
        body = [Pen(ACCENT, 1.0, 1.4).circle(8, 8, 6.8), Pen(ACCENT).circle(8, 8, 3.6, filled=True)]
    else:
        body = [Pen(WHITE, 0.55, 1.2).circle(8, 8, 6.8)]
    return svg(16, 16, body)


def letter_toggle(letter, on, on_color):
    """24 x 18 track-header switches showing M (mute) or S (solo)."""
    paths = {
        "M": "M7.6 13V5.2L12 10.2L16.4 5.2V13",
        "S": ("M15.2 6.4C14.5 5.6 13.4 5.2 12.1 5.2C10.4 5.2 9.1 6 9.1 7.3C9.1 10.3 15.3 8.7 15.3 11.5"
              "C15.3 12.8 13.9 13.6 12.1 13.6C10.7 13.6 9.4 13.1 8.6 12.2"),
    }
    if on:
        body = ['<rect x="2" y="1.5" width="20" height="15" rx="3" fill="%s"/>' % on_color,
                Pen(VIEW_BG, 1.0, 1.7).stroke(paths[letter])]
    else:
        body = [Pen(WHITE, 0.35, 1).rect(2.5, 2, 19, 14, 2.6), Pen(WHITE, 0.75, 1.7).stroke(paths[letter])]
    return svg(24, 18, body)


def reverb_switch(on):
    """16 x 13 on/off switch of a track's reverb."""
    if on:
        body = ['<rect x="1" y="2.5" width="14" height="8" rx="4" fill="%s"/>' % ACCENT,
                '<circle cx="11" cy="6.5" r="2.8" fill="%s"/>' % WHITE]
    else:
        body = [Pen(WHITE, 0.45, 1).rect(1.5, 3, 13, 7, 3.5),
                '<circle cx="5" cy="6.5" r="2.5" fill="%s" fill-opacity="0.75"/>' % WHITE]
    return svg(16, 13, body)


def reverb_menu(opened):
    p = Pen(ACCENT if opened else WHITE, 1.0 if opened else 0.72, 1.4)
    d = "M3.5 8L6.5 5L9.5 8" if opened else "M3.5 5L6.5 8L9.5 5"
    return svg(13, 13, [p.stroke(d)])


def menu_indicator(opacity):
    """Menu indicator of the parameter-kind buttons: a small down triangle."""
    return svg(10, 10, ['<path d="M2 3.5H8L5 7Z" fill="%s" fill-opacity="%s"/>' % (WHITE, num(opacity))])


def level_pair(kind, high):
    """16 x 16 marks of the upper and lower end of a parameter scale."""
    p = Pen(WHITE, 0.9 if high else 0.55, 1.75)
    if kind == "power":
        body = g_bolt(p)
        if high:
            body = [p.fill("M13.5 3L6 13.5H11.5L10.5 21L18 10.5H12.5Z", scale=0.5)] + body
    else:
        body = g_volume(p, waves=2 if high else 0)
    return svg(16, 16, body, view=(24, 24))


def round_button(apply):
    """Apply and cancel of the anchor editing: a filled circle with a mark."""
    p = Pen(WHITE, 1.0, 2)
    if apply:
        body = ['<circle cx="12" cy="12" r="11" fill="%s"/>' % ACCENT, p.stroke("M7.5 12.5L10.5 15.5L16.5 9")]
    else:
        body = ['<circle cx="12" cy="12" r="11" fill="%s"/>' % "#4A4F57",
                p.stroke("M8.5 8.5L15.5 15.5M15.5 8.5L8.5 15.5")]
    return svg(20, 20, body, view=(24, 24))


def star(state, size):
    if state == "checked":
        return svg(size, size, g_star(Pen(GOLD, 1.0, 1.5), True), view=(24, 24))
    if state == "hover":
        return svg(size, size, g_star(Pen(WHITE, 1.0, 1.5), False), view=(24, 24))
    return svg(size, size, g_star(Pen(WHITE, 0.5, 1.5), False), view=(24, 24))


def singer_group_tag():
    """9 x 14 indicator of the singer-library switch: a microphone."""
    p = Pen(WHITE, 1.0, 1.1)
    body = [p.rect(2.6, 1, 3.8, 6.6, 1.9, filled=True), p.stroke("M1.2 5.8A3.3 3.3 0 0 0 7.8 5.8"),
            p.stroke("M4.5 9.2V12.4M2.5 12.6H6.5")]
    return svg(9, 14, body)


def menu_right_arrow():
    return svg(8, 12, [Pen(WHITE, 0.8, 1.4).stroke("M2.5 2.5L6 6L2.5 9.5")])


def menu_check_indicator():
    return svg(14, 14, [Pen(WHITE, 1.0, 1.6).stroke("M2.5 7.3L5.6 10.3L11.5 3.8")])


def item_unchecked_hover():
    return svg(18, 18, [Pen(WHITE, 0.35, 1.2).circle(9, 9, 6.5)])


def tool_bar_small(glyph_fn):
    """12 x 12 field marks of the top toolbar (time, bar/beat, tempo)."""
    return svg(12, 12, glyph_fn(Pen(WHITE, 0.64, 2.4)), view=(24, 24))


def logo_mark():
    """The application mark: a red rounded square with a V that ends in a wave."""
    p = Pen(WHITE, 1.0, 4.2)
    return svg(48, 48, [
        '<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#FF6A5A"/><stop offset="1" stop-color="#E0243A"/></linearGradient></defs>',
        '<rect x="0" y="0" width="48" height="48" rx="11" fill="url(#g)"/>',
        p.stroke("M12 13L21 35L30 13"),
        Pen(WHITE, 0.85, 2.6).stroke("M30 24C32 19 34 19 35 24S38 29 40 24"),
    ])


# The name beside the logo is two pictures, the red "V" and "ynoa", laid
# 4 units apart by the home page. They read as one word when the gap between
# them is the gap between the letters: the "V" reaches its picture's right
# edge, the "y" starts at its picture's left edge, and the letters of "ynoa"
# stand 4 units apart too.


def logo_v():
    return svg(15, 32, [Pen(ACCENT, 1.0, 2.6).stroke("M2.7 9L8.2 23L13.7 9")])


def logo_n():
    """The rest of the name beside logo_v, lower-case, drawn as strokes."""
    p = Pen(WHITE, 1.0, 2.4)
    return svg(68, 32, [
        p.stroke("M1.2 13L6.7 23M12.2 13L4.2 29"),      # y
        p.stroke("M18.6 23V13M18.6 17.5A4.5 4.5 0 0 1 27.6 17.5V23"),  # n
        p.circle(39.1, 18, 5.1),                          # o
        p.circle(55.7, 18, 5.1), p.stroke("M60.8 13V23"),  # a
    ])


def init_tip():
    """Shown by the template list while it has no templates."""
    p = Pen(WHITE, 0.64, 1.2)
    return svg(340, 20, [
        p.circle(112, 10, 6.5), '<circle cx="112" cy="7" r="0.9" fill="#FFFFFF" fill-opacity="0.64"/>',
        p.stroke("M112 9.5V13.5"),
        '<text x="124" y="14.2" font-family="WenQuanYi Micro Hei, Noto Sans CJK SC, Microsoft YaHei, sans-serif"'
        ' font-size="12" fill="#FFFFFF" fill-opacity="0.64">暂无模板作品</text>',
    ])


def avatar_default():
    """The default head image of the account (drawn round by its users)."""
    return svg(64, 64, [
        '<circle cx="32" cy="32" r="32" fill="#3A3F47"/>',
        '<circle cx="32" cy="25" r="10" fill="#9AA0A8"/>',
        '<path d="M13 53C16 43 23 39 32 39S48 43 51 53A29 29 0 0 1 13 53Z" fill="#9AA0A8"/>',
    ])


def logout_overlay():
    return svg(30, 30, ['<circle cx="15" cy="15" r="15" fill="#000000" fill-opacity="0.55"/>']
               + ['<g transform="translate(5 5) scale(0.8333)">'] + g_logout(Pen(WHITE, 1.0, 2)) + ['</g>'])


def start_creation():
    p = Pen(WHITE, 1.0, 3)
    return svg(40, 40, ['<circle cx="20" cy="20" r="19" fill="%s"/>' % ACCENT, p.stroke("M20 11V29M11 20H29")])


def audio_head():
    """Avatar of an audio track: a waveform on a blue square."""
    bars = [14, 26, 40, 58, 44, 72, 52, 34, 60, 42, 24, 16]
    body = ['<defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#3B8EEA"/><stop offset="1" stop-color="#2A5BD7"/></linearGradient></defs>',
            '<rect x="0" y="0" width="129" height="128" rx="18" fill="url(#g)"/>']
    x = 22.5
    for h in bars:
        body.append('<rect x="%s" y="%s" width="5" height="%s" rx="2.5" fill="#FFFFFF"/>'
                    % (num(x), num(64 - h / 2), num(h)))
        x += 7.7
    return svg(129, 128, body)


def singer_default():
    """Image of a singer without a picture of its own."""
    return svg(120, 120, [
        '<defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#4A4F5A"/><stop offset="1" stop-color="#2B2F36"/></linearGradient></defs>',
        '<rect x="0" y="0" width="120" height="120" fill="url(#g)"/>',
        '<circle cx="60" cy="46" r="20" fill="#A7ADB6"/>',
        '<path d="M22 120C24 94 40 80 60 80S96 94 98 120Z" fill="#A7ADB6"/>',
        '<rect x="88" y="56" width="12" height="22" rx="6" fill="%s"/>' % ACCENT,
        '<path d="M85 70A9 9 0 0 0 103 70M94 79V86" fill="none" stroke="%s" stroke-width="2.5" '
        'stroke-linecap="round"/>' % ACCENT,
    ])


# Cursors: a white glyph with a dark outline so it shows on the light notes
# and on the dark view alike.
def cursor(glyph_d_list, width, height, view):
    outline = [Pen(VIEW_BG, 0.85, 4.2).stroke(d) for d in glyph_d_list]
    fill = [Pen(WHITE, 1.0, 1.9).stroke(d) for d in glyph_d_list]
    return svg(width, height, outline + fill, view=view)


def cursors():
    return {
        "cursor_pen": cursor(["M4.5 19.5L5.5 15L15.3 5.2A2 2 0 0 1 18.1 5.2L18.8 5.9A2 2 0 0 1 18.8 8.7L9 18.5Z",
                              "M13.5 7L17 10.5"], 48, 48, (24, 24)),
        "cursor_eraser": cursor(["M10 19.5L4.6 14.1A1.6 1.6 0 0 1 4.6 11.9L12.2 4.3A1.6 1.6 0 0 1 14.4 4.3"
                                 "L19.7 9.6A1.6 1.6 0 0 1 19.7 11.8L12 19.5Z", "M8.3 8.2L15.8 15.7",
                                 "M12 19.5H20"], 48, 48, (24, 24)),
        "cursor_cut": cursor(["M9.3 17.5A2.8 2.8 0 1 1 3.7 17.5A2.8 2.8 0 1 1 9.3 17.5Z",
                              "M20.3 17.5A2.8 2.8 0 1 1 14.7 17.5A2.8 2.8 0 1 1 20.3 17.5Z",
                              "M8.5 15.4L17.5 3.5", "M15.5 15.4L6.5 3.5"], 48, 48, (24, 24)),
        "cursor_move_vertical": cursor(["M8.5 3V24", "M4.5 7L8.5 3L12.5 7", "M4.5 20L8.5 24L12.5 20"],
                                       34, 54, (17, 27)),
    }


# ------------------------------------------------------------------ QR codes

def qr_matrix(text):
    out = subprocess.run(["qrencode", "-t", "ASCII", "-m", "0", "-l", "M", text],
                         check=True, capture_output=True, text=True).stdout
    rows = [line for line in out.split("\n") if line]
    return [[row[i] == "#" for i in range(0, len(row), 2)] for row in rows]


def qr_svg(text, size, dark, light, margin=2):
    matrix = qr_matrix(text)
    n = len(matrix) + 2 * margin
    cells = []
    for y, row in enumerate(matrix):
        x = 0
        while x < len(row):
            if row[x]:
                start = x
                while x < len(row) and row[x]:
                    x += 1
                cells.append("M%d %dh%dv1h-%dZ" % (start + margin, y + margin, x - start, x - start))
            else:
                x += 1
    body = ['<rect x="0" y="0" width="%d" height="%d" fill="%s"/>' % (n, n, light),
            '<path d="%s" fill="%s"/>' % ("".join(cells), dark)]
    return svg(size, size, body, view=(n, n))


# Where the support page is; the QR code of the contact picture leads there.
SUPPORT_URL = "https://vynoa.kestrine.com/support"
# Any text: the faded code only shows that a code will appear there.
PLACEHOLDER_QR_TEXT = "vynoa-login"


# ------------------------------------------------------------- entry table

def toolbar_states(prefix, glyph, states, names=None):
    out = {}
    for state in states:
        name = (names or {}).get(state, "%s_%s" % (prefix, state))
        out[name] = state_icon(glyph, state)
    return out


def svg_entries():
    """(folder, name) -> SVG text, for every SVG entry of the bundle."""
    e = {}

    def put(folder, items):
        for name, text in items.items():
            e[(folder, name)] = text

    put("img/home", {
        "default_cbx": check_box("default"),
        "init_tip": init_tip(),
        "logo_n": logo_n(),
        "logo_v": logo_v(),
        "vynoa_logo": logo_mark(),
        "login_default": avatar_default(),
        "login_out": logout_overlay(),
    })

    put("img/tips", {
        "arrow_down1": plain_icon("chevron_down", 12, opacity=0.8, width=2.2),
        "export_audio1": svg(20, 20, g_hourglass(Pen(WHITE, 0.9)), view=(24, 24)),
        "export_audio2": svg(20, 20, g_progress(Pen(BLUE, 1.0)), view=(24, 24)),
        "export_audio3": svg(20, 20, g_badge(RED, "bang"), view=(24, 24)),
        "export_audio4": svg(20, 20, g_badge(GREEN, "check"), view=(24, 24)),
        "open_file": plain_icon("folder", 14, opacity=0.8),
        "radio_check1": radio(True),
        "radio_uncheck1": radio(False),
        "cb_checked_openmusic": check_box("checked"),
        "close": plain_icon("close", 20, opacity=0.8, width=1.6),
        "uncheck_fade1": check_box("fade"),
        "edit_send": plain_icon("send", 20, opacity=0.85),
        "up_down1": plain_icon("up_down", 16, opacity=0.8),
        "info": svg(20, 20, g_badge(BLUE, "info"), view=(24, 24)),
        "right": svg(20, 20, g_badge(GREEN, "check"), view=(24, 24)),
        "error": svg(20, 20, g_badge(RED, "cross"), view=(24, 24)),
        "refresh_static": plain_icon("refresh", 20, opacity=0.9),
    })

    put("img/menu", {name: plain_icon(glyph, 24, opacity=0.9) for name, glyph in [
        ("control_point", "anchor"), ("cut", "scissors"), ("eraser", "eraser"), ("fader", "fader"),
        ("mouse", "pointer"), ("mute", "mute"), ("pen", "pen"), ("vibrato", "vibrato")]})

    piano = {}
    piano.update(toolbar_states("adsorb", "magnet", ["default", "press"]))
    piano.update(toolbar_states("expend", "expand", ["default", "press"]))
    piano.update(toolbar_states("other", "sliders", ["default", "hover", "press"]))
    piano.update(toolbar_states("phone", "phone", ["default", "hover", "press"]))
    piano.update(toolbar_states("pitch", "pitch", ["default", "hover", "press"]))
    piano.update(toolbar_states("solo", "headphones", ["active", "default"]))
    piano.update(toolbar_states("tool_anchor", "anchor", ["default", "press"]))
    for tool, glyph in [("cut", "scissors"), ("eraser", "eraser"), ("mouse", "pointer"), ("pen", "pen")]:
        piano.update(toolbar_states("tool_" + tool, glyph, ["default", "hover", "press"]))
    piano.update(toolbar_states("tool_vibrato", "vibrato", ["default", "press"]))
    put("img/piano", piano)

    params = {}
    params.update(toolbar_states("add_params", "plus_box", ["default", "hover"]))
    params.update(toolbar_states("close_params", "close", ["default", "hover"]))
    params.update(toolbar_states("erase", "eraser", ["default", "press"]))
    params.update(toolbar_states("exchange", "swap", ["default", "hover"]))
    params.update(toolbar_states("fader", "fader", ["default", "hover", "press"]))
    params.update(toolbar_states("pen", "pen", ["default", "press"]))
    params.update({
        "apply_button": round_button(True),
        "cancel_button": round_button(False),
        "power_high": level_pair("power", True),
        "power_low": level_pair("power", False),
        "volume_high": level_pair("volume", True),
        "volume_low": level_pair("volume", False),
        "type_editing": menu_indicator(1.0),
        "type_preview": menu_indicator(0.6),
    })
    put("img/params", params)

    put("img/track", {
        "mute_off": letter_toggle("M", False, None),
        "mute_on": letter_toggle("M", True, "#FFA53A"),
        "solo_off": letter_toggle("S", False, None),
        "solo_on": letter_toggle("S", True, BLUE),
        "reverb_close": reverb_switch(False),
        "reverb_open": reverb_switch(True),
        "reverb_menu_close": reverb_menu(False),
        "reverb_menu_open": reverb_menu(True),
    })

    bar = {}
    bar.update(toolbar_states("chat_btn", "chat", ["default", "hover", "press"]))
    bar.update(toolbar_states("flag", "flag", ["active", "default", "disable", "hover"]))
    bar.update(toolbar_states("loop", "loop", ["active", "default", "disable", "hover"]))
    bar.update(toolbar_states("pause", "pause", ["default", "hover"]))
    bar.update(toolbar_states("redo", "redo", ["default", "disable", "hover"]))
    bar.update(toolbar_states("start", "play", ["default", "disable", "hover"]))
    bar.update(toolbar_states("stop", "stop", ["default", "disable", "hover"]))
    bar.update(toolbar_states("undo", "undo", ["default", "disable", "hover"],
                              names={"default": "undo_default_bar"}))
    for state in ["active", "default", "hover", "disable"]:
        color, opacity, _ = STATES[state]
        bar["metronome_" + state] = svg(24, 24, backdrop(state) + g_metronome(Pen(color, opacity, 1.6)))
    bar.update({
        "close_btn": plain_icon("close", 20, opacity=0.8),
        "dock_left": plain_icon("dock_left", 20, opacity=0.8),
        "time_icon": tool_bar_small(g_clock),
        "beat_icon": tool_bar_small(g_note),
        "bpm_icon": tool_bar_small(g_metronome_small),
    })
    put("img/tool_bar", bar)

    put("img/singer", {
        "add_singer_default": state_icon("person_plus", "default"),
        "add_singer_press": state_icon("person_plus", "press"),
        "item_checked": plain_icon("check", 18, width=2),
        "item_unchecked_hover": item_unchecked_hover(),
        "search_icon": plain_icon("search", 18, opacity=0.6, width=2),
        "singer_group_tag": singer_group_tag(),
        "star_checked": star("checked", 22),
        "star_hover": star("hover", 22),
        "star_unchecked": star("unchecked", 22),
        "star_small_checked": star("checked", 10),
        "star_small_unchecked": star("unchecked", 10),
    })

    put("img/control_area", {
        "add_btn_default": state_icon("plus_box", "default"),
        "control_area_default": state_icon("sliders_vertical", "default"),
        "control_area_press": state_icon("sliders_vertical", "press"),
    })

    put("res/mainRes", {
        "menu_right_arrow": menu_right_arrow(),
        "menu_check_indicator": menu_check_indicator(),
    })
    return e


def png_entries():
    """(folder, name) -> (SVG text, width, height): pictures shipped as PNG."""
    p = {
        ("img/home", "start_creation_default"): (start_creation(), 40, 40),
        ("img/tips", "contact_we_qr"): (qr_svg(SUPPORT_URL, 90, "#000000", "#FFFFFF"), 90, 90),
        ("img/tips", "fade_qr_code"): (qr_svg(PLACEHOLDER_QR_TEXT, 108, "#D5D7DA", "#FFFFFF"), 108, 108),
        ("img/track", "audio_head"): (audio_head(), 129, 128),
        ("img/singer", "default_normal"): (singer_default(), 120, 120),
    }
    for name, text in cursors().items():
        width = 34 if name == "cursor_move_vertical" else 48
        height = 54 if name == "cursor_move_vertical" else 48
        p[("cursor", name)] = (text, width, height)
    return p


def write(root):
    written = [write_text(root, os.path.join(folder, name + ".svg"), text)
               for (folder, name), text in sorted(svg_entries().items())]
    with tempfile.TemporaryDirectory() as tmp:
        for (folder, name), (text, width, height) in sorted(png_entries().items()):
            src = os.path.join(tmp, write_text(tmp, name + ".svg", text))
            rel = os.path.join(folder, name + ".png")
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-f", "png",
                            "-o", os.path.join(root, rel), src], check=True)
            written.append(rel)
    return written


if __name__ == "__main__":
    run(__doc__, write, tools=[("rsvg-convert", "librsvg2-bin"), ("qrencode", "qrencode")])
