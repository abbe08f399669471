#!/usr/bin/python3
"""The web page's speed, in headless Chromium on this machine (a benchmark, not a test).

    bench/web/web-bench.py [--folder build-web] [--frames-seconds S] [--runs N]

Measures
- the download: the files the service worker caches (web/service-worker.js), as they are and
  compressed with gzip -9 and brotli (what a server sends with Content-Encoding);
- start-up: from the navigation to the game's first frame (Module.framesDrawn), on a first
  visit (nothing cached) and on a second one (the service worker's cache);
- the frame time of a two-player match (tapped open as a player would): the page's own frame
  loop (requestAnimationFrame) timed over S seconds, as milliseconds a frame and frames a
  second, with the number of pieces on screen then (the page has no way yet to put 60 there).

The page is served from the folder by tools/web-serve.py's handler and drawn with SwiftShader
(no GPU here), at the phone viewport the tests use (390 x 844 at pixel ratio 3).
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--folder", default=os.path.join(here, "..", "..", "build-web"))
    parser.add_argument("--frames-seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=3)
    arguments = parser.parse_args()
    tool = load_browser_tool()

    raw, gz, br = download_sizes(arguments.folder)
    mb = lambda size: f"{size / 1e6:.2f} MB"
    print(f"download: {mb(raw)} as served, {mb(gz)} gzip -9" + (f", {mb(br)} brotli -q 11" if br else ""))

    server = tool.start_server(arguments.folder)
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    starts = {"first visit": [], "second visit": []}
    frame_ms = []
    pieces_seen = []
    for run in range(arguments.runs):
        browser = tool.Browser(390, 844, 3)
        try:
            page = browser.open(time.monotonic() + 60)
            for visit in ("first visit", "second visit"):
                page.evaluate("window.replacedPage = true")
                began = time.monotonic()
                page.call("Page.navigate", url=base)
                while True:
                    frames = page.evaluate("window.replacedPage ? 0 : (window.Module && Module.framesDrawn) || 0")
                    if frames >= 1:
                        break
                    if time.monotonic() - began > 60:
                        sys.exit(f"web-bench: no first frame in 60 s ({visit})")
                    time.sleep(0.005)
                starts[visit].append(time.monotonic() - began)
            # A finger on "Two players" (the third start asks for a rating first: "Not now").
            time.sleep(2)
            for point in ((195, 495), (195, 338)):
                page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": point[0], "y": point[1]}])
                time.sleep(0.1)
                page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
                time.sleep(1.5)
            state = json.loads(page.evaluate("JSON.stringify(Module.dumpState('bench'))"))
            if state.get("gameMode") != "TwoPlayer":
                sys.exit(f"web-bench: the taps started no two-player match ({state.get('gameMode')})")
            pieces_seen.append(len([item for item in state.get("itemsInScene", []) if item.get("alive")]))
            page.call("Runtime.disable")  # the console's lines are not streamed while timed
            times = page.evaluate(FRAME_CLOCK % int(arguments.frames_seconds * 1000))
            gaps = [later - earlier for earlier, later in zip(times, times[1:])]
            frame_ms.append(sum(gaps) / len(gaps))
        finally:
            browser.close()
    server.shutdown()

    def summary(values, unit, scale=1.0):
        values = sorted(value * scale for value in values)
        return f"median {values[len(values) // 2]:.2f} {unit} (of {len(values)}: {', '.join(f'{v:.2f}' for v in values)})"
    for visit, values in starts.items():
        print(f"first frame, {visit}: {summary(values, 's')}")
    print(f"frame time of a two-player match with {min(pieces_seen)} piece(s): {summary(frame_ms, 'ms')}; "
          f"{1000 / sorted(frame_ms)[len(frame_ms) // 2]:.1f} frames a second")
    return 0


if __name__ == "__main__":
    sys.exit(main())
