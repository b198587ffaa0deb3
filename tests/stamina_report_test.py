#!/usr/bin/env python3
"""Tests of scripts/stamina_report: the page's data for logs written by hand, its errors,
and the page rendered in headless Chromium (the charts in the DOM, and a screenshot).

    stamina_report_test.py [-v] [--coach BIN --practice BIN] [TEST ...]
                                                e.g. PageData.test_hand_written_log
The tests of a practice match's log (CoachLog, Chromium.test_a_practice_match_rendered) run
the coach binary against the practice server: ctest passes both.

ctest runs each case on its own. The Chromium cases exit with status 77 (skipped) and one
line when no Chromium is installed; scripts/setup installs Debian's chromium for CI.
"""

import contextlib
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
REPORT = os.path.join(HERE, "..", "scripts", "stamina_report")
SKIPPED = 77

HEADER = ("# tavoraskel stamina log 1\n"
          "# p CYCLE STOPPED SIDE UNUM TYPE STAMINA STAMINA_LO STAMINA_HI EFFORT EFFORT_LO "
          "EFFORT_HI RECOVERY RECOVERY_LO RECOVERY_HI SOURCE TIRED\n")

# Two players over a few cycles: a repeated cycle of a stopped clock, reported values, a
# tired spell ended by a substitution, play modes, and lines a reader must pass over.
HAND_LOG = HEADER + """\
m 0 0 before_kick_off
p 0 0 l 7 3 8000.0 8000.0 8000.0 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 reported 0
p 0 0 r 3 -1 8000.0 7000.0 8000.0 1.0000 0.8000 1.0000 1.0000 1.0000 1.0000 estimated 0
p 0 1 l 7 3 8000.0 8000.0 8000.0 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 reported 0
m 1 0 play_on
p 1 0 l 7 3 2350.5 2300.0 2400.0 0.9950 0.9900 1.0000 0.9980 0.9960 0.9980 estimated 1
p 1 0 r 3 5 7955.0 7900.0 8000.0 1.0000 0.9000 1.0000 1.0000 1.0000 1.0000 estimated 0 future
x 1 0 a record of a later version
p 1 0 q 7 3 1.0 1.0 1.0 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 estimated 0
p 2 0 l 7 3 nan 2300.0 2400.0 0.9950 0.9900 1.0000 0.9980 0.9960 0.9980 estimated 1
m 2 0 kick_in_l
p 2 0 l 7 3 2200.0 2150.0 2250.0 0.9900 0.9850 0.9950 0.9960 0.9940 0.9960 estimated 1
s 2 0 l 7 11
p 3 0 l 7 11 8000.0 8000.0 8000.0 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 reported 0
# a comment
p 3 0 r 3 5 7910.0 7800.0 8000.0 1.0000 0.9000 1.0000 1.0000 1.0000 1.0000 estimated 0
"""

HAND_PLAYERS = [
    {"id": "l7", "side": "l", "unum": 7,
     "t": [0, 0, 1, 2, 3],
     "stamina": [8000.0, 8000.0, 2350.5, 2200.0, 8000.0],
     "stamina_lo": [8000.0, 8000.0, 2300.0, 2150.0, 8000.0],
     "stamina_hi": [8000.0, 8000.0, 2400.0, 2250.0, 8000.0],
     "recovery": [[0, 1.0, 1.0, 1.0], [1, 0.998, 0.996, 0.998], [2, 0.996, 0.994, 0.996],
                  [3, 1.0, 1.0, 1.0]],
     "effort": [[0, 1.0, 1.0, 1.0], [1, 0.995, 0.99, 1.0], [2, 0.99, 0.985, 0.995],
                [3, 1.0, 1.0, 1.0]],
     "types": [[0, 3], [3, 11]],
     "reported": [[0, 8000.0], [0, 8000.0], [3, 8000.0]],
     "tired": [[1, 2]],
     "subs": [[2, 11]]},
    {"id": "r3", "side": "r", "unum": 3,
     "t": [0, 1, 3],
     "stamina": [8000.0, 7955.0, 7910.0],
     "stamina_lo": [7000.0, 7900.0, 7800.0],
     "stamina_hi": [8000.0, 8000.0, 8000.0],
     "recovery": [[0, 1.0, 1.0, 1.0]],
     "effort": [[0, 1.0, 0.8, 1.0], [1, 1.0, 0.9, 1.0]],
     "types": [[0, -1], [1, 5]],
     "reported": [], "tired": [], "subs": []},
]


def write(directory, name, text):
    path = os.path.join(directory, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def run_report(*args):
    return subprocess.run([REPORT, *args], capture_output=True, text=True,
                          timeout=60)


def page_data(page):
    m = re.search(r'<script id="stamina-data" type="application/json">(.*?)</script>', page,
                  re.S)
    assert m, "no data in the page"
    return json.loads(m.group(1))


def match_log(cycles):
    """A whole match's log, both teams: runners that tire and a substitution at 2/3."""
    lines = [HEADER, "m 0 0 before_kick_off\n", "m 1 0 play_on\n"]
    for c in range(cycles):
        if c == cycles // 3:
            lines.append("m %d 0 kick_in_r\n" % c)
        if c == cycles // 3 + 5:
            lines.append("m %d 0 play_on\n" % c)
        for side in "lr":
            for unum in range(1, 12):
                runner = unum % 3 == 0
                sub = runner and c >= 2 * cycles // 3
                age = c - 2 * cycles // 3 if sub else c
                st = max(0.0, 8000.0 - (60.0 if runner else 5.0) * age)
                rec = 1.0 if st > 2400 else max(0.5, 1.0 - 0.002 * (2400 - st) / 60.0)
                tired = 1 if rec < 0.998 else 0
                lines.append("p %d 0 %s %d %d %.1f %.1f %.1f 1.0000 0.9000 1.0000 %.4f %.4f "
                             "%.4f %s %d\n" % (c, side, unum, unum, st, max(0.0, st - 300),
                                               min(8000.0, st + 300), rec, rec - 0.002, rec,
                                               "reported" if c % 5 == 0 and side == "l"
                                               else "estimated", tired))
                if sub and age == 0:
                    lines.append("s %d 0 %s %d %d\n" % (c, side, unum, unum + 6))
    return "".join(lines)


class PageData(unittest.TestCase):
    def test_hand_written_log(self):
        with tempfile.TemporaryDirectory() as d:
            result = run_report(write(d, "Team-coach.stamina", HAND_LOG))
        self.assertEqual(result.returncode, 0, result.stderr)
        # The two broken records (a side 'q', a stamina 'nan') in one line.
        self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
        self.assertIn("skipped 2 malformed line(s)", result.stderr)
        self.assertIn("the first at line 11", result.stderr)
        data = page_data(result.stdout)
        self.assertEqual(data["players"], HAND_PLAYERS)
        self.assertEqual(data["modes"], [[0, "before_kick_off"], [1, "play_on"],
                                         [2, "kick_in_l"]])
        self.assertEqual(data["cycles"], [0, 3])
        self.assertEqual(data["stamina_max"], 8000.0)
        self.assertEqual(data["skipped"], 2)
        self.assertEqual(data["tired"], [{"id": "l7", "from": [1, 0], "to": [2, 0], "views": 2,
                                          "recovery": 0.998, "substituted": 2}])

    def test_a_spell_per_stretch_of_tired_views(self):
        # Tired, not tired, tired again: two spells; the substitution closes the second.
        log = HEADER + "".join(
            "p %d 0 r 9 2 2000.0 1900.0 2100.0 0.9 0.9 0.9 %s 0.99 0.99 estimated %d\n"
            % (c, "0.9900", t) for c, t in [(10, 1), (11, 1), (12, 0), (13, 1)]) + \
            "s 14 0 r 9 -1\np 14 0 r 9 -1 8000.0 8000.0 8000.0 1 1 1 1 1 1 estimated 1\n"
        with tempfile.TemporaryDirectory() as d:
            data = page_data(run_report(write(d, "log", log)).stdout)
        spells = [(s["from"][0], s["to"][0], s["views"], s["substituted"]) for s in data["tired"]]
        self.assertEqual(spells, [(10, 11, 2, 14), (13, 13, 1, 14), (14, 14, 1, None)])
        self.assertEqual(data["players"][0]["tired"], [[10, 11], [13, 13], [14, 14]])
        self.assertEqual(data["players"][0]["subs"], [[14, -1]])

    def test_text_from_the_log_cannot_leave_the_data(self):
        log = HEADER + "m 5 0 </script><b>x</b>\nm 6 0 free_kick_l\n"
        with tempfile.TemporaryDirectory() as d:
            path = write(d, "a<b>&.stamina", log)
            result = run_report(path)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.count("</script>"), 2)  # the data's and the code's
        self.assertNotIn("<b>", result.stdout)
        self.assertEqual(page_data(result.stdout)["modes"], [[6, "free_kick_l"]])


BINARIES = {}  # "coach" and "practice": given on the command line by ctest


def practice_match_log(directory):
    """A synchronous practice match of 2 x 300 cycles whose players say nothing, our coach
    writing its stamina log: (the log's text, the practice server's record)."""
    server = subprocess.Popen(
        [BINARIES["practice"], "--port", "0", "--quiet", "--synch", "on", "--half_time", "30",
         "--kick_off_wait", "20", "--game_over_wait", "5", "--players_say", "off",
         "--record", os.path.join(directory, "match.jsonl")],
        stdout=subprocess.PIPE, text=True)
    try:
        port = int(server.stdout.readline().split()[1])
        coach = subprocess.run(
            [BINARIES["coach"], "--host", "127.0.0.1", "--port", str(port),
             "--server_wait_seconds", "2", "--log_dir", directory, "--stamina_log", "on"],
            capture_output=True, text=True, timeout=120)
        assert coach.returncode == 0, coach.stderr
        server.wait(timeout=30)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()
        server.stdout.close()
    with open(os.path.join(directory, "Tavoraskel-coach.stamina")) as f:
        log = f.read()
    with open(os.path.join(directory, "match.jsonl")) as f:
        record = [json.loads(line) for line in f]
    return log, record


class CoachLog(unittest.TestCase):
    def test_the_page_of_a_practice_match(self):
        with tempfile.TemporaryDirectory() as d:
            log, record = practice_match_log(d)
            result = run_report(os.path.join(d, "Tavoraskel-coach.stamina"))
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        data = page_data(result.stdout)
        self.assertEqual([p["id"] for p in data["players"]],
                         ["l%d" % u for u in range(1, 12)] + ["r%d" % u for u in range(1, 12)])
        views = sum(1 for line in log.splitlines() if line.startswith("p "))
        self.assertEqual(sum(len(p["t"]) for p in data["players"]), views)
        # Our substitutions as the server made them, drawn on the right charts.
        made = sorted((e["unum"], e["t"]) for e in record if e.get("event") == "type_change"
                      and e["by"] == "coach" and e["substitution"])
        drawn = sorted((p["unum"], s[0]) for p in data["players"] if p["side"] == "l"
                       for s in p["subs"])
        self.assertTrue(made)
        self.assertEqual([u for u, _ in drawn], [u for u, _ in made])
        for (_, at_drawn), (_, at_made) in zip(drawn, made):
            self.assertLessEqual(abs(at_drawn - at_made), 1)
        # Each substituted player had been judged tired before it, in the table.
        for unum, cycle in drawn:
            self.assertTrue(any(s["id"] == "l%d" % unum and s["from"][0] <= cycle
                                for s in data["tired"]), unum)

def report_module():
    """scripts/stamina_report as a module, to drive its reader in process."""
    import importlib.machinery
    import importlib.util
    loader = importlib.machinery.SourceFileLoader("stamina_report", REPORT)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


class Damaged(unittest.TestCase):
    def test_damaged_logs_make_a_page_or_one_line(self):
        # Seeded damage to real-looking logs: bytes, tokens and lines cut, repeated, swapped
        # or replaced by hostile values. Every variant gives a page whose data parses, or the
        # one-line refusal of a file that is no stamina log; never an exception.
        import random
        report = report_module()
        rng = random.Random(13)
        hostile = ["-1", "1e400", "nan", "-0", "99999999999999999999", "", "l", "x" * 300,
                   "\x00", "0x1f", "1_0", "\u0661", "</script>", "reported", "12"]
        bases = [HAND_LOG, match_log(20)]
        with tempfile.TemporaryDirectory() as d:
            for i in range(300):
                lines = rng.choice(bases).split("\n")
                for _ in range(rng.randint(1, 6)):
                    k = rng.randrange(len(lines))
                    words = lines[k].split(" ")
                    op = rng.randrange(5)
                    if op == 0:
                        words[rng.randrange(len(words))] = rng.choice(hostile)
                    elif op == 1:
                        del words[rng.randrange(len(words)):]
                    elif op == 2:
                        words.insert(rng.randrange(len(words) + 1), rng.choice(hostile))
                    elif op == 3:
                        lines.insert(k, lines[rng.randrange(len(lines))])
                    else:
                        cut = rng.randrange(len(lines[k]) + 1)
                        words = [lines[k][:cut] + chr(rng.randrange(1, 0x3000)) + lines[k][cut:]]
                    lines[k] = " ".join(words)
                path = write(d, "log%d" % i, "\n".join(lines))
                with self.subTest(variant=i), contextlib.redirect_stderr(io.StringIO()):
                    try:
                        page = report.render(report.read_log(path))
                    except report.LogError as e:
                        self.assertNotIn("\n", str(e))
                        continue
                    page_data(page)


class Errors(unittest.TestCase):
    def test_one_line_and_status_2(self):
        with tempfile.TemporaryDirectory() as d:
            cases = [
                ([], "usage"),
                (["a", "b"], "usage"),
                ([os.path.join(d, "missing")], "cannot read"),
                ([write(d, "empty", "")], "not a stamina log"),
                ([write(d, "other", "# something else\np 1 0 l 1 0\n")], "not a stamina log"),
                ([write(d, "v0", "# tavoraskel stamina log 0\n")], "not a stamina log"),
                ([write(d, "binary", "\x00\xff\xfe garbage")], "not a stamina log"),
                ([d], "cannot read"),
            ]
            for args, words in cases:
                with self.subTest(args=args):
                    result = run_report(*args)
                    self.assertEqual(result.returncode, 2)
                    self.assertEqual(result.stdout, "")
                    self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                    self.assertIn(words, result.stderr)

    def test_a_later_version_and_an_empty_log_still_make_a_page(self):
        with tempfile.TemporaryDirectory() as d:
            for text in [HEADER, "# tavoraskel stamina log 2\np 3 0 l 2 1 7000 6900 7100 "
                                 "1 1 1 1 1 1 estimated 0 0.5 more\n"]:
                result = run_report(write(d, "log", text))
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertTrue(result.stdout.startswith("<!DOCTYPE html>"))


def chromium():
    return os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which(
        "chromium-browser")


def run_chromium(page_path, *args):
    with tempfile.TemporaryDirectory() as profile:
        command = [chromium(), "--headless", "--disable-gpu", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + profile, *args,
                   "file://" + page_path]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError("chromium failed: " + result.stderr[-2000:])
    return result.stdout


def rendered(log_text, directory, *args):
    page = run_report(write(directory, "match.stamina", log_text))
    assert page.returncode == 0, page.stderr
    return run_chromium(write(directory, "report.html", page.stdout), *args)


def png_pixels(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        blob = f.read()
    assert blob[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        chunk = blob[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "unexpected PNG format"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        prev = line
    return width, height, rows


class Chromium(unittest.TestCase):
    def test_a_practice_match_rendered(self):
        with tempfile.TemporaryDirectory() as d:
            log, _ = practice_match_log(d)
            dom = rendered(log, d, "--dump-dom")
        self.assertEqual(len(re.findall(r'<svg class="chart"', dom)), 22)
        self.assertEqual(len(re.findall(r'<polyline class="stamina" data-count="[1-9]', dom)), 22)

    def test_a_chart_per_player_in_the_dom(self):
        with tempfile.TemporaryDirectory() as d:
            dom = rendered(match_log(300), d, "--dump-dom")
        charts = re.findall(r'<svg class="chart"[^>]*data-player="([lr]\d+)"', dom)
        self.assertEqual(charts, ["l%d" % u for u in range(1, 12)] +
                         ["r%d" % u for u in range(1, 12)])
        # Every view of every player is a point of its stamina line.
        self.assertEqual(re.findall(r'<polyline class="stamina" data-count="(\d+)"', dom),
                         ["300"] * 22)
        self.assertEqual(len(re.findall(r'<polygon class="band"', dom)), 22)
        # The runners' substitutions at cycle 200, their tired spells, our reported values.
        self.assertEqual(len(re.findall(r'<line class="sub"[^>]*data-cycle="200"', dom)), 6)
        self.assertEqual(len(re.findall(r'<tr class="spell">', dom)), 12)
        self.assertEqual(len(re.findall(r'<circle class="reported"', dom)), 11 * 60)
        self.assertIn("22 players, cycles 0 to 299", dom)

    def test_the_hand_written_log_as_drawn(self):
        with tempfile.TemporaryDirectory() as d:
            dom = rendered(HAND_LOG, d, "--dump-dom")
        self.assertEqual(len(re.findall(r'<svg class="chart"', dom)), 2)
        self.assertEqual(re.findall(r'<rect class="tired"[^>]*data-from="(\d+)" data-to="(\d+)"',
                                    dom), [("1", "2")])
        self.assertEqual(re.findall(r'<circle class="reported"[^>]*data-cycle="(\d+)"', dom),
                         ["0", "0", "3"])
        rows = re.findall(r'<tr class="spell">(.*?)</tr>', dom)
        self.assertEqual([re.findall(r"<td>(.*?)</td>", r) for r in rows],
                         [["l7", "1, 0", "2, 0", "2", "0.9980", "2"]])
        self.assertIn("left 7, type 3 \u2192 11", dom)
        self.assertIn("right 3, type ? \u2192 5", dom)

    def test_a_screenshot_shows_the_charts(self):
        def stamina_pixels(log_text):
            with tempfile.TemporaryDirectory() as d:
                shot = os.path.join(d, "shot.png")
                rendered(log_text, d, "--hide-scrollbars", "--window-size=1240,1400",
                         "--screenshot=" + shot)
                width, height, rows = png_pixels(shot)
            self.assertEqual((width, height), (1240, 1400))
            # The stamina line's blue (#08519c), allowing for anti-aliasing.
            return sum(1 for row in rows for (r, g, b) in row
                       if r < 60 and 50 < g < 120 and b > 120)

        empty = stamina_pixels(HEADER)
        full = stamina_pixels(match_log(300))
        self.assertLess(empty, 100)  # the legend's swatch
        # 16 charts or more in view, each with a line about 400 pixels long.
        self.assertGreater(full, 16 * 250)


def main():
    args = sys.argv[1:]
    for name in ("coach", "practice"):
        if "--" + name in args:
            at = args.index("--" + name)
            BINARIES[name] = args[at + 1]
            del args[at:at + 2]
    names = [a for a in args if not a.startswith("-")]
    if any(n.startswith("CoachLog") or n.endswith("practice_match_rendered") for n in names) \
            and len(BINARIES) < 2:
        print("usage: a test of a practice match needs --coach BIN --practice BIN")
        return 2
    if any(n.startswith("Chromium") for n in names) and not chromium():
        print("chromium not found: the page is not rendered (skipped)")
        return SKIPPED
    program = unittest.main(exit=False, argv=[sys.argv[0]] + args)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
