#!/usr/bin/python3
"""The page of a full menu file (250 documents of 790 lines of 80 characters) in headless Chromium: its
size beside the executable text file's document part, the time to its first paint, and the time each key
takes, from its event to the screen's rows laid out anew. Several series, each a fresh load of the page;
the figures are given as median, lowest and highest over the series.
    bench/web_page_bench.py BUILD-DIR [SERIES]"""

import os
import random
import statistics
import subprocess
import sys
import tempfile

from selenium import webdriver

build = sys.argv[1] if len(sys.argv) > 1 else sys.exit(__doc__)
series = int(sys.argv[2]) if len(sys.argv) > 2 else 5
scvc = os.path.abspath(os.path.join(build, "bin", "scvc"))
examples = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples")

# Words of the example documents in small letters, drawn with falling odds as in prose; each document
# different. (Mixed case and punctuation could code a full document to more than 50000 bytes.)
words = []
for name in sorted(os.listdir(examples)):
    if name.endswith(".txt"):
        with open(os.path.join(examples, name), encoding="utf-8", errors="replace") as f:
            for w in "".join(c.lower() if c.isalpha() else " " for c in f.read()).split():
                if w not in words:
                    words.append(w)
weights = [1 / (i + 1) for i in range(len(words))]
cumulative = [sum(weights[:i + 1]) for i in range(len(weights))]

# One key: sent as the browser sends it, timed to the end of the layout of the rows it changed.
TIME_KEY = """
const [key, code, done] = arguments;
const t0 = performance.now();
document.dispatchEvent(new KeyboardEvent("keydown", {key, code, bubbles: true}));
Promise.resolve().then(() => setTimeout(() => {
  document.getElementById("scv-screen").getBoundingClientRect();
  done(performance.now() - t0);
}, 0));
"""

KEYS = ([("ArrowDown", "ArrowDown")] * 20 + [("PageDown", "PageDown")] * 3 + [("End", "End"), ("Home", "Home"),
        ("Enter", "Enter")] + [("PageDown", "PageDown")] * 10 + [("ArrowDown", "ArrowDown")] * 10 +
        [("End", "End"), ("Home", "Home"), ("g", "KeyG"), ("4", "Digit4"), ("0", "Digit0"), ("0", "Digit0"),
         ("Enter", "Enter"), ("f", "KeyF"), ("g", "KeyG"), ("a", "KeyA"), ("u", "KeyU"), ("Enter", "Enter"),
         ("n", "KeyN"), ("F1", "F1"), ("Escape", "Escape"), ("q", "KeyQ"), ("ArrowDown", "ArrowDown"),
         ("Enter", "Enter"), ("End", "End"), ("q", "KeyQ")])


def spread(values):
    return f"median {statistics.median(values):.1f}, lowest {min(values):.1f}, highest {max(values):.1f}"


with tempfile.TemporaryDirectory(prefix="scv-web-bench-") as d:
    rng = random.Random(7)
    with open(f"{d}/all.lst", "w", newline="\r\n") as lst:
        for n in range(1, 251):
            with open(f"{d}/doc{n:03d}.txt", "w", newline="\r\n") as f:
                for _ in range(790):
                    line = ""
                    while len(line) < 80:
                        line += " ".join(rng.choices(words, cum_weights=cumulative, k=16)) + " "
                    f.write(line[:80].rstrip() + "\n")
            lst.write(f"/MDocument {n} /Fdoc{n:03d}.txt /Y\n")
    subprocess.run([scvc, "list", "all.lst", "-o", "all.EXE", "--title", "Two hundred and fifty"], cwd=d, check=True)
    subprocess.run([scvc, "html", "all.EXE", "-o", "all.html"], cwd=d, check=True)
    # The document part: everything behind the viewer image.
    check = subprocess.run([scvc, "check", "all.EXE"], cwd=d, capture_output=True, text=True).stdout.strip()
    with open(f"{d}/all.EXE", "rb") as f:
        exe = f.read()
    viewer = int.from_bytes(exe[exe.index(b"#SCVSEALOWN#") + 12:][:4], "little")
    part = len(exe) - viewer
    page_size = os.path.getsize(f"{d}/all.html")
    print(check)
    print(f"document part {part} bytes, page {page_size} bytes: {page_size / part:.3f} x (at most 1.4)")

    options = webdriver.ChromeOptions()
    for a in ["--headless=new", "--no-sandbox", "--disable-gpu", "--window-size=1280,900"]:
        options.add_argument(a)
    driver = webdriver.Chrome(options=options)
    paints, firsts, worst, medians = [], [], [], []
    try:
        for _ in range(series):
            driver.get("about:blank")
            driver.get("file://" + f"{d}/all.html")
            driver.set_script_timeout(30)
            driver.execute_async_script(
                "const done = arguments[0]; (function wait() { document.documentElement.dataset.waiting ? done() "
                ": setTimeout(wait, 5); })();")
            # The paint entry comes once the frame is out, which may be after the script is at rest.
            paint = driver.execute_async_script(
                "const done = arguments[0]; new PerformanceObserver((list) => { for (const e of list.getEntries()) "
                "if (e.name === 'first-contentful-paint') done(e.startTime); }).observe({type: 'paint', buffered: true});")
            first = driver.execute_script("return performance.getEntriesByName('scv-first-screen')[0].startTime")
            times = [driver.execute_async_script(TIME_KEY, key, code) for key, code in KEYS]
            paints.append(paint)
            firsts.append(first)
            worst.append(max(times))
            medians.append(statistics.median(times))
    finally:
        driver.quit()
    print(f"{series} series, each a fresh load and {len(KEYS)} keys (milliseconds)")
    print(f"first contentful paint:  {spread(paints)} (at most 300)")
    print(f"first screen drawn:      {spread(firsts)}")
    print(f"slowest key of a series: {spread(worst)} (at most 16)")
    print(f"median key of a series:  {spread(medians)}")
