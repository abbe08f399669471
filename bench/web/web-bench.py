#!/usr/bin/python3
"""The web page's speed, in headless Chromium on this machine (a benchmark, not a test).

    bench/web/web-bench.py [--folder build-web] [--frames-seconds S] [--runs N]

Measures
- the download: the files the service worker caches (web/service-worker.js), as they are and
  compressed with gzip -9 and brotli (what a server sends with Content-Encoding);
- start-up: from the navigation to the game's first frame (Module.framesDrawn), on a first
  visit (nothing cached) and on a second one (the service worker's cache);
- the frame time of a two-player match (tapped open as a player would): the page's own frame
  loop (requestAnimationFrame) timed over S seconds, as the median, 95th percentile and mean of
  the milliseconds between frames, with the one piece the match has on screen then;
- the same with P more pieces: the page opened as "?bench-pieces=P" lays the measuring shelf
  out (scenes/PieceShelf.h: P copies of the pieces turning in place, drawn and stepped each frame).

    bench/web/web-bench.py [--pieces P] [--scale R] [--folder-label NAME=FOLDER ...]

The page is served from the folder by tools/web-serve.py's handler and drawn with SwiftShader
(no GPU here), at the phone viewport the tests use (390 x 844 at pixel ratio 3; --scale R for
another ratio). With --folder-label the runs go through several builds in turn (one run of each,
then the next round), so each is measured in the same minutes of a loaded machine.
"""
import argparse
import gzip
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys
import time


def load_browser_tool():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "tools", "web-browser.py")
    found = importlib.util.spec_from_file_location("web_browser", path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def cached_files(folder):
    """The files the service worker caches, from its FILES list."""
    text = open(os.path.join(folder, "service-worker.js")).read()
    names = re.findall(r'"([^"]+)"', re.search(r"FILES\s*=\s*\[(.*?)\]", text, re.S).group(1))
    return [name for name in names if name != "./"]


def download_sizes(folder):
    raw = gz = br = 0
    have_brotli = shutil.which("brotli") is not None
    for name in cached_files(folder):
        data = open(os.path.join(folder, name), "rb").read()
        raw += len(data)
        gz += len(gzip.compress(data, 9))
        if have_brotli:
            br += len(subprocess.run(["brotli", "-c", "-q", "11"], input=data, capture_output=True, check=True).stdout)
    return raw, gz, br if have_brotli else None


FRAME_CLOCK = """new Promise((done) => {
  const times = [];
  const until = performance.now() + %d;
  const step = (now) => { times.push(now); if (now < until) requestAnimationFrame(step); else done(times); };
  requestAnimationFrame(step);
})"""


# A finger on the home screen's "Two players", CSS pixels (the match is timed on the second start
# of a profile and the shelf's on the first: the rating dialog, asked for at the third, is not up).
TWO_PLAYERS = (195, 338)


def open_page(page, url, visit):
    """Navigates and waits for the game's first frame; the seconds it took."""
    page.evaluate("window.replacedPage = true")
    began = time.monotonic()
    page.call("Page.navigate", url=url)
    while True:
        frames = page.evaluate("window.replacedPage ? 0 : (window.Module && Module.framesDrawn) || 0")
        if frames >= 1:
            return time.monotonic() - began
        if time.monotonic() - began > 60:
            sys.exit(f"web-bench: no first frame in 60 s ({visit})")
        time.sleep(0.005)


def time_match_frames(page, seconds):
    """Taps a two-player match open and times its frames: (gaps in ms, the game's state)."""
    time.sleep(2)
    page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": TWO_PLAYERS[0], "y": TWO_PLAYERS[1]}])
    time.sleep(0.1)
    page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
    time.sleep(1.5)
    state = json.loads(page.evaluate("JSON.stringify(Module.dumpState('bench'))"))
    if state.get("gameMode") != "TwoPlayer":
        sys.exit(f"web-bench: the tap on Two players started no two-player match ({state.get('gameMode')}, {state.get('screens')})")
    page.call("Runtime.disable")  # the console's lines are not streamed while timed
    times = page.evaluate(FRAME_CLOCK % int(seconds * 1000))
    page.call("Runtime.enable")
    return [later - earlier for earlier, later in zip(times, times[1:])], state


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def measure(tool, folder, arguments):
    """One run on one build: start-up times and the two frame timings."""
    server = tool.start_server(folder)
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    found = {}
    browser = tool.Browser(390, 844, arguments.scale)
    try:
        page = browser.open(time.monotonic() + 60)
        for visit in ("first visit", "second visit"):
            found[visit] = open_page(page, base, visit)
        gaps, state = time_match_frames(page, arguments.frames_seconds)
        pieces = len([item for item in state.get("itemsInScene", []) if item.get("alive")])
        found["match"] = (gaps, pieces)
    finally:
        browser.close()
    # The shelf in a profile of its own: a first start, so no rating dialog is in the way.
    if arguments.pieces > 0:
        browser = tool.Browser(390, 844, arguments.scale)
        try:
            page = browser.open(time.monotonic() + 60)
            open_page(page, f"{base}?bench-pieces={arguments.pieces}", "with the shelf")
            gaps, state = time_match_frames(page, arguments.frames_seconds)
            shelf = state.get("benchPieces", 0)
            if shelf != arguments.pieces:
                sys.exit(f"web-bench: the page laid out {shelf} shelf pieces, not {arguments.pieces}")
            found["shelf"] = (gaps, shelf + len([item for item in state.get("itemsInScene", []) if item.get("alive")]))
        finally:
            browser.close()
    server.shutdown()
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--folder", default=os.path.join(here, "..", "..", "build-web"))
    parser.add_argument("--folder-label", action="append", default=[], metavar="NAME=FOLDER",
                        help="Builds to measure in turn (instead of --folder)")
    parser.add_argument("--frames-seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--pieces", type=int, default=60, help="Pieces of the shelf (0: no shelf run)")
    parser.add_argument("--scale", type=float, default=3, help="The device pixel ratio")
    arguments = parser.parse_args()
    tool = load_browser_tool()
    builds = [label.split("=", 1) for label in arguments.folder_label] or [("page", arguments.folder)]

    results = {name: [] for name, _ in builds}
    for run in range(arguments.runs):
        for name, folder in builds:
            results[name].append(measure(tool, folder, arguments))

    def summary(values, unit):
        values = sorted(values)
        return f"median {values[len(values) // 2]:.2f} {unit} (of {len(values)}: {', '.join(f'{v:.2f}' for v in values)})"

    def frames(label, timings):
        # The browser's frames come at whole vsyncs (16.7, 33.3, 50 ms ...): the median and p95
        # move in those steps, the mean between them.
        medians = [percentile(gaps, 0.5) for gaps, _ in timings]
        p95s = [percentile(gaps, 0.95) for gaps, _ in timings]
        means = [sum(gaps) / len(gaps) for gaps, _ in timings]
        middle = sorted(means)[len(means) // 2]
        return (f"frame time of a two-player match with {min(pieces for _, pieces in timings)} piece(s){label}: "
                f"{summary(medians, 'ms')}, p95 {summary(p95s, 'ms')}, mean {summary(means, 'ms')}; "
                f"{1000 / middle:.1f} frames a second")

    for name, folder in builds:
        print(f"== {name} ({os.path.abspath(folder)}), pixel ratio {arguments.scale:g}")
        raw, gz, br = download_sizes(folder)
        mb = lambda size: f"{size / 1e6:.2f} MB"
        print(f"download: {mb(raw)} as served, {mb(gz)} gzip -9" + (f", {mb(br)} brotli -q 11" if br else ""))
        for visit in ("first visit", "second visit"):
            print(f"first frame, {visit}: {summary([found[visit] for found in results[name]], 's')}")
        print(frames("", [found["match"] for found in results[name]]))
        if arguments.pieces > 0:
            print(frames(" (the shelf's and the match's)", [found["shelf"] for found in results[name]]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
