#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets, fuzz/corpus/TARGET/, from the real-server
captures in tests/fixtures/ and the built-in logo src/team_logo.xpm.

  message_reader  single messages of every kind the server sent: views with 0 to 22 players
                  and with kick, tackle, card and pointing flags, look replies, the three
                  parameter lists of protocol 13 and 19, hears, notices, replies
  coach_agent     a session byte (B % 3 the capture: 0 rcss19-ht200 left, 1 opp-s101 right,
                  2 init-v13; B / 3 % 2 the logo: 0 the built-in one, 1 a small file; it must
                  match the fuzzer's table) and a run of consecutive datagrams of that
                  match, NUL-separated: before kick-off, kick-off, stoppages, substitutions,
                  half time, late play with our players' stamina and recovery says
  team_graphic    the built-in logo in each of the three ways in, and small images with
                  padding, transparency, several characters per pixel, comments and escapes
  cmd_line        command lines of start scripts, NUL-separated

Every file is named by the SHA-1 of its content, as libFuzzer names what it adds, and the
old seeds are removed first, so the output depends only on the inputs. Python 3, standard
library only.

Usage: fuzz/make_corpus.py [--output DIR]   (default: fuzz/corpus of this repository)
"""

import argparse
import gzip
import hashlib
import json
import os
import re
import shutil

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures")

# The coach_agent fuzzer's sessions, in its order: capture, our team.
SESSIONS = [
    ("rcss19-ht200.coach.jsonl.gz", "RecLeft"),
    ("opp-s101.right.coach.jsonl.gz", "DumbRight"),
    ("init-v13.coach.jsonl.gz", "RecLeft"),
]


def read_capture(name):
    """The capture's records: (t, msg) of every datagram the coach received."""
    records = []
    with gzip.open(os.path.join(FIXTURES, name), "rt", encoding="utf-8") as f:
        for line in f:
            if line.strip():
                r = json.loads(line)
                if r["dir"] == "in":
                    records.append((r["t"], r["msg"]))
    return records


def head(msg):
    words = msg[1:].split(" ", 2)
    if words[0] in ("ok", "warning", "error") and len(words) > 1:
        return words[0] + " " + words[1].rstrip(")")
    if words[0] == "hear" and len(words) > 2:
        return "hear " + ("referee" if words[2].startswith("referee") else "player")
    return words[0].rstrip(")")


def message_reader_seeds():
    seeds = []
    seen_heads = {}
    for name in sorted(os.listdir(FIXTURES)):
        if not name.endswith(".coach.jsonl.gz"):
            continue
        view_kinds = set()
        for _, msg in read_capture(name):
            h = head(msg)
            if h in ("see_global", "ok look"):
                players = msg.count("((p ")
                flags = tuple(sorted(set(re.findall(r" ([ktfyr])\)", msg))))
                pointing = bool(re.search(r"\) -?[\d.e+-]+( -?[\d.e+-]+){6}\)", msg))
                kind = (h, players, flags, pointing)
                if kind not in view_kinds:
                    view_kinds.add(kind)
                    seeds.append(msg)
                continue
            # Parameter lists differ by version: one of each per capture. Everything else:
            # the first two of each kind over all captures.
            key = (h, name) if h in ("server_param", "player_param", "player_type") else h
            if seen_heads.get(key, 0) < (1 if key != h else 2):
                seen_heads[key] = seen_heads.get(key, 0) + 1
                seeds.append(msg)
    return [s.encode() for s in seeds]


def say(cycle, team, unum, text):
    return '(hear %d (p "%s" %d) "%s")' % (cycle, team, unum, text)


def coach_agent_seeds():
    seeds = []
    for index, (capture, team) in enumerate(SESSIONS):
        records = read_capture(capture)
        first_view = next(i for i, (_, m) in enumerate(records) if m.startswith("(see_global "))
        body = records[first_view:]

        def window(start, count=12, extra=(), logo=1):
            msgs = [m for _, m in body[start:start + count]] + list(extra)
            seeds.append(bytes([index + 3 * logo]) + b"\0".join(m.encode() for m in msgs))

        # The views before kick-off, long enough for the first substitution (stopped > 10),
        # and for the upload of the whole built-in logo.
        window(0, 30, logo=0)
        # Around the first of each play mode, change notice and reply the coach got.
        marked = set()
        for i, (_, m) in enumerate(body):
            h = head(m)
            if h == "hear referee":
                key = re.sub(r"_[lr]$", "", m.split(" ")[3].rstrip(")"))
            elif h == "change_player_type" or m.startswith(("(ok ", "(warning ", "(error ")):
                key = h
            else:
                continue
            if key not in marked:
                marked.add(key)
                window(max(0, i - 4))
        # Late in the match at a stoppage, with our players saying stamina and recovery:
        # the tired-player substitution.
        late = [i for i, (t, m) in enumerate(body)
                if t is not None and t > 3500 and head(m) == "hear referee" and "play_on" not in m]
        if late:
            i = late[0]
            cycle = body[i][0]
            says = [say(cycle, team, u, "r/G" if u % 2 else "sKer/Q") for u in range(2, 12)]
            window(max(0, i - 6), 12, says)
    # Parameters that change under the coach: more types and a looser pt_max before its
    # first substitution; a short match with extra time before its late substitutions; a
    # type redefined in play.
    ht200 = read_capture(SESSIONS[0][0])
    first = next(i for i, (_, m) in enumerate(ht200) if m.startswith("(see_global "))
    early = [m for _, m in ht200[first:first + 24]]
    seeds.append(bytes([3]) + b"\0".join(m.encode() for m in [
        "(player_param (allow_mult_default_type 1)(player_types 20)(pt_max 3)(subs_max 5))",
        "(player_type (id 18)(player_speed_max 1.2)(stamina_inc_max 60)(player_decay 0.5)"
        "(dash_power_rate 0.007)(effort_max 1)(effort_min 0.5))"] + early))
    stoppage = next(i for i, (t, m) in enumerate(ht200)
                    if t is not None and t > 1000 and head(m) == "hear referee" and
                    "play_on" not in m)
    cycle = ht200[stoppage][0]
    late = [m for _, m in ht200[stoppage - 6:stoppage + 6]]
    says = [say(cycle, "RecLeft", u, "r/G") for u in range(2, 12)]
    seeds.append(bytes([3]) + b"\0".join(m.encode() for m in [
        "(server_param (extra_half_time 20)(half_time 60)(nr_extra_halfs 2)(nr_normal_halfs 2))",
        "(player_type (id 3)(player_speed_max 1)(stamina_inc_max 40)(player_decay 0.6))"] +
        late + says))
    # Extremes: parameters at and past the integer limits, a clock at the ends of a long.
    view0 = early[0]

    def at(t):
        return view0.replace("(see_global 0 ", "(see_global %d " % t, 1)

    big = 9223372036854775807
    extremes = [
        ["(server_param (half_time -1)(nr_normal_halfs -2147483648)(nr_extra_halfs 2147483647)"
         "(extra_half_time 2147483647)(simulator_step -100)(say_coach_msg_size -1)"
         "(say_coach_cnt_max 2147483647)(freeform_wait_period -2147483648)"
         "(freeform_send_period 2147483647)(stamina_max 0)(recover_dec_thr 1e+308))",
         at(0), "(hear 0 referee kick_off_l)", at(1), "(hear 1 referee kick_in_l)", at(2),
         say(2, "RecLeft", 3, "r/G"), at(3)],
        ["(server_param (half_time 0)(nr_normal_halfs 0)(simulator_step 0)(max_dash_power 0))",
         "(player_param (player_types 0)(pt_max 0)(subs_max -1))", at(0),
         "(hear 0 referee kick_off_l)", at(1), "(hear 1 referee kick_in_l)", at(2)],
        ["(hear 0 referee kick_off_l)", at(1), at(big), "(hear %d referee play_on)" % big,
         at(big), say(big, "RecLeft", 3, "r/Gskc"), "(change_player_type 4)",
         "(hear %d referee kick_in_l)" % big, at(big), "(ok say)", at(big)],
        [at(-5), "(hear -5 referee kick_off_l)", at(-4),
         "(hear -9223372036854775808 (p \"RecLeft\" 3) \"r/G\")", at(-3)],
    ]
    for msgs in extremes:
        seeds.append(bytes([3]) + b"\0".join(m.encode() for m in msgs))
    # Says of every kind, with a view before and after, in a stoppage.
    records = read_capture(SESSIONS[0][0])
    views = [m for t, m in records if t == 0 and m.startswith("(see_global ")]
    kinds = ["b0000000"[:7], "p9TRk", "i94", "g0000", "k0000000", "o00", "d00", "w", "h000",
             "D0000", "G000000000", "10000", "200000000", "3000000000", "m000000", "t10000",
             "e00000", "B000000000", "skc", "r/Q", "skcr/Qi94w", "s  ", "x", "r///"]
    msgs = [views[0]] + [say(0, "RecLeft", 1 + k % 11, text) for k, text in enumerate(kinds)]
    msgs += [say(0, "DumbRight", 3, "skc"), views[1]]
    seeds.append(bytes([0]) + b"\0".join(m.encode() for m in msgs))
    return seeds


def xpm_strings(path):
    """The quoted strings of an XPM source file, in order (the logo has no escapes)."""
    with open(path, encoding="ascii") as f:
        return re.findall(r'"([^"\\]*)"', f.read())


def team_graphic_seeds():
    logo_path = os.path.join(ROOT, "src", "team_logo.xpm")
    with open(logo_path, "rb") as f:
        logo_file = f.read()
    logo = xpm_strings(logo_path)
    small = [
        # 9 x 9: padded to 16 x 16, four tiles.
        ["9 9 2 1", ". c None", "# c #FF0000"] + ["#.#.#.#.#"] * 9,
        # Two characters a pixel, a symbolic and a grey colour, a hotspot.
        ["8 8 3 2 0 0", "aa c #000000", "bb s background c None", "cc g #808080 c #FFFFFF"] +
        ["aabbccaabbccaabb"] * 8,
        # 16 x 8 of 65 colours: one tile uses all 64 keys.
        ["16 8 65 2"] + ["%02d c #%06X" % (i, i * 4) for i in range(65)] +
        ["".join("%02d" % ((r * 16 + c) % 65) for c in range(16)) for r in range(8)],
    ]
    seeds = [bytes([2]) + logo_file,
             bytes([0]) + "\n".join(logo).encode(),
             bytes([1]) + "\n".join(logo).encode()]
    for strings in small:
        seeds.append(bytes([0]) + "\n".join(strings).encode())
        c_file = "/* XPM */\nstatic char *x[] = {\n/* a comment */\n" + ",\n".join(
            '"%s"' % s for s in strings) + "};\n"
        seeds.append(bytes([2]) + c_file.encode())
    # Adjacent literals and escapes in a file.
    seeds.append(bytes([2]) + b'/* XPM */\nstatic const char* e[] = {"1 1 1 1", "a c " "#00FF00",'
                 b' "\\x61"};\n')
    return seeds


def cmd_line_seeds():
    lines = [
        ["-t", "Tavoraskel", "-h", "localhost", "-p", "6002"],
        ["--team_name=RecLeft", "--version", "13", "--use_freeform", "off"],
        ["--team_graphic_file", "logo.xpm", "--server_wait_seconds", "2.5", "--log_dir", "/tmp"],
        ["--debug", "--debug_server_logging", "on", "--offline_logging", "true",
         "--offline_client_mode", "0"],
        ["--help"],
        ["--port", "-1", "stray", "--unknown", "-g", "--version=19.5"],
        ["-t", "a_name_that_is_far_too_long", "--use_team_graphic", "maybe", "-f", "433"],
    ]
    return ["\0".join(words).encode() for words in lines]


def sparring_seeds():
    # What rcssserver 19.0.0 sends a protocol-19 player and an online coach, one datagram
    # per NUL, in a seed of a cycle or two.
    init = "(init l 4 before_kick_off)"
    params = ("(server_param (half_time 30)(nr_normal_halfs 2)(simulator_step 100)"
              "(stamina_max 8000)(recover_dec_thr 0.3))")
    player_param = "(player_param (player_types 18)(subs_max 3)(pt_max 1))"
    body = ("(sense_body %d (view_mode high normal) (stamina %s 0.881954 %s) (speed 0 0) "
            "(head_angle 0) (kick 0) (dash 0) (turn 0) (say 0) (arm (movable 0) (expires 0) "
            "(target 0 0) (count 0)) (focus (target none) (count 0)) (collision none) "
            "(foul (charged 0) (card none)) (focus_point 0 0))")
    see = ("(see %d ((f c) 10 0 0 0) ((f r t) 70.8 -29) ((g r) 62.8 0) ((g l) 40 170) "
           "((p \"Sparring\" 3) 20.1 -4 0 0 0 0) ((b) %s 0 0) ((l r) 62.8 90))")
    cycles = [
        [init, params, player_param, body % (0, "8000", "130600"), "(think)",
         "(hear 0 referee kick_off_l)"],
        [body % (41, "2430", "99955"), see % (41, "0.7 30"), "(think)",
         "(hear 41 referee play_on)"],
        ["(hear 430 referee kick_in_r)", "(change_player_type 4 12)", "(change_player_type 7)",
         see % (430, "12 -3"), body % (431, "8000", "130600")],
        ["(hear 200 referee goal_l_1)", "(hear 201 referee before_kick_off)",
         "(init r ok)", "(hear 600 referee time_over)"],
    ]
    return ["\0".join(c).encode() for c in cycles]


def write(out_dir, target, seeds):
    directory = os.path.join(out_dir, target)
    shutil.rmtree(directory, ignore_errors=True)
    os.makedirs(directory)
    for seed in seeds:
        with open(os.path.join(directory, hashlib.sha1(seed).hexdigest()), "wb") as f:
            f.write(seed)
    total = sum(len(s) for s in seeds)
    print("%s: %d seeds, %d bytes" % (target, len(set(seeds)), total))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--output", default=os.path.join(ROOT, "fuzz", "corpus"))
    args = parser.parse_args()
    write(args.output, "message_reader", message_reader_seeds())
    write(args.output, "coach_agent", coach_agent_seeds())
    write(args.output, "team_graphic", team_graphic_seeds())
    write(args.output, "cmd_line", cmd_line_seeds())
    write(args.output, "sparring", sparring_seeds())


if __name__ == "__main__":
    main()
