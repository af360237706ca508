#!/usr/bin/env python3
"""Runs the window kit script examples of README.md in the programs they are written for, headless
and (when the kit has its windowed backend) in windows on Qt's offscreen platform:

- every script line the README quotes with a real window or question name (a line such as
  `mouse "Graventa" left 0.5 0.5`; lines with <placeholders> only show the form) is run in its
  program, and must be taken without the script stopping the program;
- the README's own example block (the periodic table's click on iron) is run as written;
- the example job with the answers that `make example` gives it (examples/run-example) is run in
  windows too: it must end by itself with exit status 0.

The windowed runs save screenshots (KIT_SCREENSHOT_DIR); every one must carry its window's title,
which must be neither the application's generic name "suite" nor cut short.

Usage: readme_scripts_test.py <source folder> <work folder> <kaltrix> <vorsel> <graventa> <windowed 0|1>
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

VERBS = "message|dialog|open|save|colour|print|line|command|timer|mouse|close"
# The command of the plotting program that asks a dialog the README answers.
GRAVENTA_COMMANDS = {"Enter X and Y shift values:": 23}
TIMEOUT = 300

failures = []


def fail(text):
    print("FAIL: " + text)
    failures.append(text)


def readme_script_lines(readme):
    """The script lines quoted in the README (in backquotes) that name a real window or question."""
    text = readme.replace("\n", " ")
    lines = []
    for quoted in re.findall(r"`([^`]+)`", text):
        quoted = re.sub(r"\s+", " ", quoted).strip()
        if re.match(r'^(%s) "[^"<>]+"' % VERBS, quoted) and quoted not in lines:
            lines.append(quoted)
    return lines


def readme_example_block(readme, program):
    """The README's indented example block whose commands run `program` with a script."""
    blocks = re.findall(r"((?:\n    [^\n]+)+)", readme)
    for block in blocks:
        if "KIT_SCRIPT=" in block and re.search(r"\b%s\b" % program, block):
            return [line[4:].split("#")[0].rstrip() for line in block.strip("\n").split("\n")]
    return None


def png_texts(path):
    """The text chunks of a PNG file."""
    texts = {}
    with open(path, "rb") as f:
        data = f.read()
    at = 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"tEXt":
            key, _, value = body.partition(b"\0")
            texts[key.decode("latin-1")] = value.decode("latin-1")
        elif kind == b"zTXt":
            key, _, value = body.partition(b"\0")
            texts[key.decode("latin-1")] = zlib.decompress(value[1:]).decode("latin-1")
        elif kind == b"iTXt":
            key, _, rest = body.partition(b"\0")
            compressed, rest = rest[0], rest[2:]
            _language, _, rest = rest.partition(b"\0")
            _translated, _, value = rest.partition(b"\0")
            texts[key.decode("latin-1")] = (zlib.decompress(value) if compressed else value).decode("utf-8")
    return texts


def check_screenshots(folder, what):
    shots = sorted(f for f in os.listdir(folder) if f.endswith(".png")) if os.path.isdir(folder) else []
    if not shots:
        fail("%s: no screenshot in %s" % (what, folder))
    for shot in shots:
        texts = png_texts(os.path.join(folder, shot))
        title = texts.get("Title")
        if title is None:
            fail("%s: screenshot %s holds no title" % (what, shot))
        elif title.strip() in ("", "suite") or title != title.strip():
            fail("%s: screenshot %s is titled \"%s\"" % (what, shot, title))
        if "Title cut" in texts:
            fail("%s: screenshot %s shows its title cut: \"%s\"" % (what, shot, texts["Title cut"]))
    return shots


def run(command, folder, env, what, shell=False):
    try:
        done = subprocess.run(command, cwd=folder, env=env, shell=shell, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        fail("%s: still running after %d s" % (what, TIMEOUT))
        return None
    output = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        fail("%s: exit status %d\n%s" % (what, done.returncode, output[-2000:]))
        return None
    return output


def environment(windowed, folder, extra=None):
    env = dict(os.environ)
    for name in ("KIT_HEADLESS", "KIT_SCRIPT", "KIT_SCREENSHOT_DIR", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    if windowed:
        env["QT_QPA_PLATFORM"] = "offscreen"
        env["KIT_SCREENSHOT_DIR"] = os.path.join(folder, "shots")
        # Under `make sanitize`, LeakSanitizer's own tracer crashes at the exit of a program that
        # ran Qt's threads; the leak check stays on for the terminal runs.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] += ":detect_leaks=0"
    else:
        env.pop("QT_QPA_PLATFORM", None)
        env["KIT_HEADLESS"] = "1"
    env.update(extra or {})
    return env


def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def main():
    source, work, kaltrix, vorsel, graventa, windowed = sys.argv[1:7]
    kaltrix, vorsel, graventa = (os.path.abspath(p) for p in (kaltrix, vorsel, graventa))
    backends = ["headless"] + (["windowed"] if windowed == "1" else [])
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        readme = f.read()

    lines = readme_script_lines(readme)
    vorsel_lines = [l for l in lines if "My neutron periodic table" in l]
    graventa_lines = [l for l in lines if '"Graventa"' in l or any(t in l for t in GRAVENTA_COMMANDS)]
    for line in lines:
        if line not in vorsel_lines and line not in graventa_lines:
            fail("README script line without a program to run it in: " + line)
    if not vorsel_lines or not graventa_lines:
        fail("the README quotes no script line for vorsel or for graventa")
    print("README script lines: " + "; ".join(lines))

    block = readme_example_block(readme, "vorsel")
    if block is None:
        fail("the README's example block that runs vorsel with a script is missing")

    for backend in backends:
        is_windowed = backend == "windowed"

        # The periodic table: the README's quoted lines, then its example block as written.
        folder = fresh(os.path.join(work, backend, "vorsel"))
        with open(os.path.join(folder, "answers"), "w") as f:
            f.write("\n".join(vorsel_lines) + "\n")
        output = run([vorsel], folder, environment(is_windowed, folder, {"KIT_SCRIPT": "answers"}),
                     "vorsel (%s) with the README's lines" % backend)
        if output is not None and not is_windowed and "Iron" not in output and "Fe" not in output:
            fail("vorsel (headless): no element details after the README's click:\n" + output[-1500:])
        if block is not None:
            folder = fresh(os.path.join(work, backend, "vorsel-block"))
            env = environment(is_windowed, folder)
            env["PATH"] = os.path.dirname(os.path.abspath(vorsel)) + os.pathsep + env.get("PATH", "")
            commands = [c if not is_windowed else c.replace("KIT_HEADLESS=1 ", "") for c in block]
            output = run("set -e\n" + "\n".join(commands), folder, env,
                         "the README's vorsel block (%s)" % backend, shell=True)
            if output is not None and not is_windowed and "Iron" not in output and "Fe" not in output:
                fail("the README's vorsel block (headless) shows no details of iron:\n" + output[-1500:])
            if is_windowed:
                shots = check_screenshots(os.path.join(folder, "shots"), "the README's vorsel block")
                if not any(s.startswith("My_neutron") for s in shots) or not any(s.startswith("vorsel") for s in shots):
                    fail("the README's vorsel block (windowed): the table and iron's details were not "
                         "both shown: " + ", ".join(shots))

        # The plotting program: its quoted lines, each dialog after the command that asks it.
        folder = fresh(os.path.join(work, backend, "graventa"))
        script = []
        for line in graventa_lines:
            for title, command in GRAVENTA_COMMANDS.items():
                if line.startswith('dialog "%s"' % title):
                    script.append("command %d" % command)
            script.append(line)
        with open(os.path.join(folder, "answers"), "w") as f:
            f.write("\n".join(script) + "\n")
        run([graventa], folder, environment(is_windowed, folder, {"KIT_SCRIPT": "answers", "GRAVENTA": folder}),
            "graventa (%s) with the README's lines:\n  %s" % (backend, "\n  ".join(script)))
        if is_windowed:
            check_screenshots(os.path.join(folder, "shots"), "graventa")

    # The example job with the answers of `make example`, in windows.
    if windowed == "1":
        with open(os.path.join(source, "examples", "run-example"), encoding="utf-8") as f:
            answers = re.search(r"<<'ANSWERS'\n(.*?)\nANSWERS\n", f.read(), re.S)
        if answers is None:
            fail("examples/run-example holds no answers")
        else:
            folder = fresh(os.path.join(work, "windowed", "rutile"))
            for name in ("rutile.pcr", "rutile.dat"):
                shutil.copy(os.path.join(source, "examples", "rutile", name), folder)
            with open(os.path.join(folder, "answers"), "w") as f:
                f.write(answers.group(1) + "\n")
            env = environment(True, folder, {"KIT_SCRIPT": "answers"})
            if run([kaltrix, "rutile", "rutile"], folder, env, "the rutile example in windows") is not None:
                if not os.path.exists(os.path.join(folder, "rutile.sum")):
                    fail("the rutile example in windows wrote no rutile.sum")
                shots = check_screenshots(os.path.join(folder, "shots"), "the rutile example in windows")
                print("rutile example in windows: screenshots " + ", ".join(shots))

    if failures:
        print("%d failure(s)" % len(failures))
        return 1
    print("every README script example ran in: " + ", ".join(backends))
    return 0


if __name__ == "__main__":
    sys.exit(main())
