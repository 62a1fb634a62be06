#!/usr/bin/python3
"""The page that scvc html makes, in headless Chromium: its 25 rows against the terminal viewer's screen
(read through the terminal emulator by web_reference) after the same keys, cell by cell and colour by
colour, for a long document, a menu of three documents and a document with HyperText; an entry's tune
against the authoring program's speaker calls; boxes for entries that start programs; a damaged page's
WARNING; and no request leaving the page. One browser session serves every case."""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    from selenium import webdriver
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:
    sys.exit("page_test: python3-selenium is missing (./build.sh deps installs it with chromium)")

KEYS = {"Enter": Keys.ENTER, "Esc": Keys.ESCAPE, "Up": Keys.UP, "Down": Keys.DOWN, "Home": Keys.HOME,
        "End": Keys.END, "PgUp": Keys.PAGE_UP, "PgDn": Keys.PAGE_DOWN, "F1": Keys.F1,
        "Backspace": Keys.BACKSPACE}

# Records every oscillator the page makes: its wave, frequency, start and stop.
RECORD_AUDIO = """
window.__oscillators = [];
const make = AudioContext.prototype.createOscillator;
AudioContext.prototype.createOscillator = function () {
  const osc = make.call(this);
  const rec = {};
  window.__oscillators.push(rec);
  const set = osc.frequency.setValueAtTime.bind(osc.frequency);
  osc.frequency.setValueAtTime = (v, t) => { rec.hz = v; return set(v, t); };
  const start = osc.start.bind(osc);
  osc.start = (t) => { rec.type = osc.type; rec.start = t; return start(t); };
  const stop = osc.stop.bind(osc);
  osc.stop = (t) => { rec.stop = t; return stop(t); };
  return osc;
};
"""

READ_PAGE = """
const rows = [];
for (const row of document.querySelectorAll('#scv-screen .row')) {
  let text = '', fg = '', bg = '';
  for (const span of row.children) {
    const f = /\\bf(\\d+)\\b/.exec(span.className), b = /\\bb(\\d+)\\b/.exec(span.className);
    for (const ch of span.textContent) {
      text += ch;
      fg += Number(f[1]).toString(16);
      bg += Number(b[1]).toString(16);
    }
  }
  rows.push([text, fg, bg]);
}
return rows;
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


class Page:
    def __init__(self):
        options = webdriver.ChromeOptions()
        for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,900",
                  "--autoplay-policy=no-user-gesture-required"]:
            options.add_argument(a)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        self.driver = webdriver.Chrome(options=options)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_AUDIO})
        self.urls = []

    def open(self, path):
        url = "file://" + os.path.abspath(path)
        self.urls.append(url)
        self.driver.get(url)
        self.settle()

    def settle(self, timeout=5.0):
        end = time.time() + timeout
        while time.time() < end:
            state = self.driver.execute_script(
                "return [document.documentElement.dataset.waiting, document.documentElement.dataset.state]")
            if state[0] == "key" or state[1] == "warning":
                return
            time.sleep(0.01)
        raise RuntimeError(f"the page did not come to rest: {self.driver.get_log('browser')}")

    def step(self, step):
        body = self.driver.find_element(By.TAG_NAME, "body")
        if step.startswith("key:"):
            body.send_keys(KEYS[step[4:]])
        elif step.startswith("text:"):
            body.send_keys(step[5:])
        elif step.startswith("alt:"):
            ActionChains(self.driver).key_down(Keys.ALT).send_keys(step[4:]).key_up(Keys.ALT).perform()
        else:
            raise ValueError(step)
        self.settle()

    def screen(self):
        return self.driver.execute_script(READ_PAGE)

    def row(self, n):
        return self.screen()[n - 1][0]


def compare(name, page, exe, steps):
    """The page's rows after each snap of `steps` against the terminal viewer's."""
    reference = json.loads(run([args.reference, "screens", exe] + steps))
    page.open(exe[:-4] + ".html")
    snap = 0
    for i, step in enumerate(steps):
        if step != "snap":
            page.step(step)
            continue
        got, want = page.screen(), reference[snap]
        where = f"{name}, screen {snap + 1} (after {' '.join(steps[:i]) or 'start'})"
        for r in range(25):
            for part, label in ((0, "text"), (1, "foreground"), (2, "background")):
                if got[r][part] != want[r][part]:
                    check(False, f"{where}: row {r + 1} {label}\n  page:     {got[r][part]!r}\n"
                                 f"  terminal: {want[r][part]!r}")
                    break
        snap += 1


def music_table(tune):
    """The authoring program's notes: (hz, start ms, stop ms) from its speaker calls."""
    notes, t, current = [], 0, None
    for call in json.loads(run([args.reference, "music", tune])):
        verb, _, value = call.partition(" ")
        if verb == "Sound":
            current = [int(value), t]
        elif verb == "Wait":
            t += int(value)
        elif verb == "NoSound" and current:
            notes.append((current[0], current[1], t))
            current = None
    return notes


def make_fixtures(d):
    long = [f"Line {n:03d} of the long guide, about the rain gauge and its stand." for n in range(1, 791)]
    long[611] = "Line 612 tells where the Needle of the gauge is kept."
    long[699] = "Line 700: the needle again, in small letters."
    with open(f"{d}/long.txt", "w", newline="\r\n") as f:
        f.write("\n".join(long) + "\n")
    run([args.scvc, "one", "long.txt", "-o", "LONG.EXE"], cwd=d)

    for name in ("guide.txt", "newsletter.txt", "recipe.txt", "guides.lst"):
        shutil.copy(os.path.join(args.examples, name), d)
    # Written as three.EXE: every compile puts the extension in capitals.
    run([args.scvc, "list", "guides.lst", "-o", "three.exe", "--title", "Three guides"], cwd=d)

    doc = ["The HyperText guide", "", "See |Printing| first,", "then the |Stand|; press H for a button",
           "such as the |Program|", "or the |Tune|.", "After a |Pause|,", "a word |nowhere| defined.",
           "x~|y|z stays as typed, a|b has no button."]
    doc += [f"Line {n} of the HyperText guide." for n in range(7, 61)]
    with open(f"{d}/hyper.txt", "w", newline="\r\n") as f:
        f.write("\n".join(doc) + "\n")
    with open(f"{d}/words.hys", "w", newline="\r\n") as f:
        f.write("Printing\n The printer prints the lines you see.\n\n Press Alt-P for all of them.\n\n"
                "Stand\n The stand holds the gauge upright.\n\n"
                "Tune\n #Ptune\n\nProgram\n #Zdemo,/a\n\nPause\n #D0.5\n #Zdemo\n\n")
    with open(f"{d}/tune.mus", "w") as f:
        f.write(TUNE + "\n")
    run([args.scvc, "hyp", "words.hys", "-o", "words.hyp"], cwd=d)
    run([args.scvc, "one", "hyper.txt", "-o", "HYPER.EXE", "--hypertext", "words.hyp"], cwd=d)
    # Every byte but the line ends, the end of file and the line end mark; "~" in many places.
    every = bytes(b for b in range(1, 256) if b not in (9, 10, 13, 26, 234))
    with open(f"{d}/bytes.txt", "wb") as f:
        for n in range(40):
            f.write(every[n * 7 % len(every):][:76] + b"~~" * (n % 3) + b"\r\n")
        f.write(b"\r\n" * 3 + b"last")
    run([args.scvc, "one", "bytes.txt", "-o", "BYTES.EXE"], cwd=d)
    for exe in ("LONG.EXE", "three.EXE", "HYPER.EXE", "BYTES.EXE"):
        run([args.scvc, "html", exe, "-o", exe[:-4] + ".html"], cwd=d)


TUNE = "T150o3cde+f-P*gSSab2o+c*@P2cO2d"

parser = argparse.ArgumentParser()
parser.add_argument("--scvc", required=True)
parser.add_argument("--reference", required=True)
parser.add_argument("--examples", required=True)
args = parser.parse_args()

with tempfile.TemporaryDirectory(prefix="scv-page-") as d:
    make_fixtures(d)
    page = Page()
    try:
        compare("790 lines", page, f"{d}/LONG.EXE",
                ["snap", "key:PgDn", "snap", "key:PgDn", "key:PgDn", "snap", "text:g", "text:400", "snap",
                 "key:Enter", "snap", "text:f", "text:NEEDLE", "key:Enter", "snap", "text:n", "snap", "key:End",
                 "snap", "key:Home", "snap", "key:F1", "snap", "key:Esc", "text:m", "snap", "key:Up", "snap"])
        compare("three documents", page, f"{d}/three.EXE",
                ["snap", "key:Down", "snap", "key:Enter", "snap", "key:PgDn", "snap", "text:q", "snap",
                 "text:h", "snap", "key:Enter", "snap", "key:End", "snap", "key:Esc", "key:End", "snap"])
        compare("HyperText", page, f"{d}/HYPER.EXE",
                ["snap", "text:h", "snap", "key:Enter", "snap", "key:Esc", "snap", "key:Down", "key:Enter", "snap",
                 "key:Esc", "key:End", "snap", "key:Enter", "snap", "key:Enter", "snap", "key:PgDn", "snap",
                 "key:F1", "snap", "key:Esc", "text:g", "text:-5", "key:Enter", "snap"])

        # Printing and saving: Alt-P puts the whole document into the print area, 58 lines a page, and Alt-D
        # saves it as text; for a document the author would not let out, neither happens and the print style
        # sheet prints nothing.
        downloads = f"{d}/downloads"
        os.mkdir(downloads)
        page.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        page.open(f"{d}/three.html")
        page.step("key:Enter")
        page.step("alt:p")
        glyphs = page.driver.execute_script("return JSON.parse(document.getElementById('scv-config').textContent).glyphs")
        lines = ["".join(glyphs[ord(c)] for c in line) for line in page.driver.execute_script(
            "return scvDocumentLines()[0]")]
        pages = page.driver.execute_script("return Array.from(document.querySelectorAll('#scv-print .page'), "
                                           "p => p.textContent)")
        check(pages == ["\n".join(lines[i:i + 58]) for i in range(0, len(lines), 58)],
              f"Alt-P prints {len(pages)} pages of the document's {len(lines)} lines")
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        shown = page.driver.execute_script(
            "return ['body', '#scv-screen', '#scv-print'].map(s => getComputedStyle(document.querySelector(s)).display)")
        check(shown == ["block", "none", "block"], f"printing shows {shown}")
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        page.step("alt:d")
        saved = f"{downloads}/three-1.txt"
        for _ in range(100):
            if os.path.exists(saved):
                break
            time.sleep(0.05)
        with open(saved, encoding="utf-8", newline="") as f:
            check(f.read() == "".join(line + "\r\n" for line in lines), "Alt-D saves the document's lines")
        page.step("text:q")
        page.step("key:End")
        page.step("key:Enter")
        page.step("alt:p")
        page.step("alt:d")
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        check(page.driver.execute_script("return getComputedStyle(document.body).display") == "none",
              "a document that may not be printed prints nothing")
        page.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        time.sleep(0.3)
        check(os.listdir(downloads) == ["three-1.txt"], f"downloads: {os.listdir(downloads)}")

        # The page's codec against ours, on every stream of the three files and on one that holds every
        # character the code page has but the line end, escaped or not.
        for exe in ("LONG.EXE", "three.EXE", "HYPER.EXE", "BYTES.EXE"):
            page.open(f"{d}/{exe[:-4]}.html")
            check(page.driver.execute_script("return scvDocumentLines()") ==
                  json.loads(run([args.reference, "lines", f"{d}/{exe}"])), f"{exe}: the page expands other lines")

        # A click on a button explains it, as H and Enter on it would.
        page.open(f"{d}/HYPER.html")
        rows = page.driver.find_elements(By.CSS_SELECTOR, "#scv-screen .row")
        box = page.driver.find_element(By.ID, "scv-screen").rect
        cell_w, cell_h = box["width"] / 80, box["height"] / 25
        ActionChains(page.driver).move_to_element_with_offset(
            rows[2], int(cell_w * 8.5 - rows[2].rect["width"] / 2), 0).click().perform()
        page.settle()
        check(any("The printer prints the lines you see." in r[0] for r in page.screen()),
              "a click on |Printing| shows its entry")
        page.step("key:Esc")

        # Without a keyboard: a click on a key's name in the information bar presses it, and one on a pick
        # of the menu opens it.
        def click(col, row):
            rows = page.driver.find_elements(By.CSS_SELECTOR, "#scv-screen .row")
            width = rows[row - 1].rect["width"]
            ActionChains(page.driver).move_to_element_with_offset(
                rows[row - 1], int(width / 80 * (col - 0.5) - width / 2), 0).click().perform()
            page.settle()
        click(page.row(25).index("PgDn") + 2, 25)
        check(page.row(25).startswith(" Top= 25/"), f"a click on PgDn: {page.row(25)!r}")
        page.open(f"{d}/three.html")
        click(40, 9)
        check(page.row(25).startswith(" Top= 1/66 "), f"a click on the second pick: {page.row(25)!r}")
        click(page.row(25).index("<Q>uit") + 2, 25)
        check("Esc to Quit." in page.row(25), f"a click on <Q>uit: {page.row(25)!r}")
        page.open(f"{d}/HYPER.html")

        # The tune of a #P entry: a square wave at the authoring program's pitches and times.
        page.step("text:h")
        page.step("text:t")
        page.driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ENTER)
        time.sleep(0.2)
        played = page.driver.execute_script("return window.__oscillators")
        want = music_table(TUNE)
        check(len(played) == len(want) and len(want) > 5,
              f"the tune has {len(want)} notes in the authoring program, {len(played)} in the page")
        if played and want:
            t0 = played[0]["start"] * 1000 - want[0][1]
            for got, (hz, start, stop) in zip(played, want):
                check(got["type"] == "square" and got["hz"] == hz and abs(got["start"] * 1000 - t0 - start) < 0.5
                      and abs(got["stop"] * 1000 - t0 - stop) < 0.5,
                      f"note {got} against {(hz, start, stop)} ms")
        page.settle(timeout=20)
        # An entry that starts a program says so.
        starts = "This explanation starts a program in the terminal version of this guide."
        for _ in range(3):
            page.step("text:p")
        page.step("key:Enter")
        check(any(starts in r[0] for r in page.screen()), "the #Z entry shows its box")
        # A pause, then the box: the page waits on the clock first.
        page.step("key:Esc")
        page.step("text:p")
        page.driver.find_element(By.TAG_NAME, "body").send_keys(Keys.ENTER)
        waiting = page.driver.execute_script("return document.documentElement.dataset.waiting")
        shown_at_once = any(starts in r[0] for r in page.screen())
        page.settle()
        check(waiting == "time" and not shown_at_once and any(starts in r[0] for r in page.screen()),
              f"the #D entry waits ({waiting}, box at once: {shown_at_once})")

        # A page damaged on its way to the reader shows the viewer's warning.
        with open(f"{d}/LONG.html") as f:
            text = f.read()
        at = text.index('id="scv-data">') + 2000
        damaged = text[:at] + ("A" if text[at] != "A" else "B") + text[at + 1:]
        with open(f"{d}/DAMAGED.html", "w") as f:
            f.write(damaged)
        # So does one cut short, and one whose carried bytes are no base64 any more.
        with open(f"{d}/CUT.html", "w") as f:
            f.write(text[:len(text) * 2 // 3])
        with open(f"{d}/GARBLED.html", "w") as f:
            f.write(text[:at] + "*" + text[at + 1:])
        for name in ("DAMAGED", "CUT", "GARBLED"):
            page.open(f"{d}/{name}.html")
            check(" WARNING!!! " in page.row(8) and "LONG has failed the self-verification test!!" in page.row(10),
                  f"the {name} page shows: {page.row(8)!r} / {page.row(10)!r}")

        # Nothing was asked of the network, and no script failed.
        requests = [json.loads(e["message"])["message"] for e in page.driver.get_log("performance")]
        sent = [m["params"]["request"]["url"] for m in requests if m["method"] == "Network.requestWillBeSent"]
        check(all(url in page.urls for url in sent), f"requests left the page: {sorted(set(sent) - set(page.urls))}")
        errors = [e for e in page.driver.get_log("browser") if e["level"] == "SEVERE"]
        check(not errors, f"script errors: {errors}")
    finally:
        page.driver.quit()

if failures:
    print(f"{len(failures)} checks failed")
    sys.exit(1)
print("the pages match the viewer")
