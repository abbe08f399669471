#!/usr/bin/python3
"""Opens the web build in Debian's headless Chromium, as a phone would, and reports on it.

    tools/web-browser.py (URL | --serve FOLDER [--offline-visit]) [--screenshot FILE] [--width 390 --height 844 --scale 3]
                             [--wait-frames N] [--timeout S] [--visits N] [--tap X,Y ...]
                             [--print-folder PATH ...] [--touch-script FILE]

With --serve the page's folder is served here (as tools/web-serve.py does, on a free port) and
--offline-visit opens the page once more after that server has stopped, as a phone without a
network: the service worker's cache must then start the game.

Starts chromium with remote debugging on a free port, emulates the phone's viewport (CSS
pixels and device pixel ratio) and touch, loads URL, waits until the game has drawn N frames
(Module.framesDrawn, counted by the web frame loop) and writes a screenshot. With --visits the
page is opened that many times in the same browser profile, as a player coming back; after each
visit the game's settings file, as the page's file system holds it, is printed as
"settings: ..." (null when there is none). Each --tap (CSS pixels from the top-left corner)
is a one-finger touch on the last visit's page, as the browser delivers a phone's, after which
the game draws --wait-frames more frames; the state of the game's sound output is printed
before and after the taps as "audio: STATE ..." (the browser allows sound only after a gesture,
as a phone's does). A --touch-script then plays a JSON list of steps on
that page: {"touch": "start"|"move"|"end", "points": [[x, y], ...]} (the fingers on the screen
after the step, CSS pixels; ids by position), {"wait": seconds}, {"dump": "label"}, which
prints the game's state (Module.dumpState, the scripted runner's dump) as "dump: {...}",
{"until": {FIELD: VALUE, ...}, "timeout": S, "label": L} (waits for the state's fields, dotted
paths such as "screens.playScreen", then
dumps it as L; a time-out fails the run) and {"screenshot": FILE}. At the end each --print-folder's files (a folder of
the page's file system) are printed as "file: PATH: CONTENT" (the content as a JSON string). Every console line of the page goes to standard
output as "console: ...". Exit status 0 when every visit ran its frames with no uncaught error,
1 otherwise (the reason on standard error).

Talks the DevTools protocol over a WebSocket (Debian's python3-websocket).
"""
import argparse
import base64
import functools
import http.server
import importlib.util
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket


# The settings store's file in the page (engine/platform/Settings.h, the folder web/pre.js keeps).
SETTINGS_READ = """(() => {
  try { return FS.readFile("/home/web_user/.config/binquake/settings.json", {encoding: "utf8"}); }
  catch (error) { return null; }
})()"""


# The state of the game's sound output (SDL's AudioContext): "running", "suspended" or "none".
AUDIO_STATE = "(Module.SDL2 && Module.SDL2.audioContext) ? Module.SDL2.audioContext.state : 'none'"

# Every file under a folder of the page's file system: [[path, text], ...].
FOLDER_READ = """((top) => {
  const found = [];
  const walk = (folder) => {
    let names = [];
    try { names = FS.readdir(folder); } catch (error) { return; }
    for (const name of names) {
      if (name === "." || name === "..") continue;
      const path = folder + "/" + name;
      if (FS.isDir(FS.stat(path).mode)) walk(path);
      else found.push([path, FS.readFile(path, {encoding: "utf8"})]);
    }
  };
  walk(top);
  return found;
})(%s)"""


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


CALL_SECONDS = 30


class DevTools:
    """One page's DevTools session: commands by method name, events kept as they arrive."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=60)
        self.next_id = 0
        self.events = []
        self.printed = 0  # events already shown as console lines

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        # Events keep arriving while an answer is awaited: the wait has a limit of its own.
        give_up = time.monotonic() + CALL_SECONDS
        while True:
            if time.monotonic() > give_up:
                raise RuntimeError(f"{method}: no answer from the browser in {CALL_SECONDS} s")
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})
            self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def drain(self):
        """Reads what events arrived while nothing was asked."""
        self.socket.settimeout(0.05)
        try:
            while True:
                self.events.append(json.loads(self.socket.recv()))
        except (websocket.WebSocketTimeoutException, TimeoutError):
            pass
        finally:
            self.socket.settimeout(60)


def console_lines(events, printed):
    """The page's console lines and uncaught errors not printed yet."""
    lines = []
    for event in events[printed:]:
        method = event.get("method")
        params = event.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", []))
            lines.append(("console", f"{params.get('type')}: {text}"))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            text = details.get("exception", {}).get("description") or details.get("text")
            lines.append(("error", f"uncaught: {text}"))
    return lines


def start_server(folder):
    """The page's folder served on a free port of 127.0.0.1, with tools/web-serve.py's headers."""
    found = importlib.util.spec_from_file_location("web_serve", os.path.join(os.path.dirname(__file__), "web-serve.py"))
    web_serve = importlib.util.module_from_spec(found)
    found.loader.exec_module(web_serve)

    class QuietHandler(web_serve.IsolatedHandler):
        def log_message(self, *_):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# While the fingers play, the page's console is not streamed: the game writes a line per physics
# step while a piece is dragged, and sending each one over the DevTools connection slows the
# page's frames, which then take more steps and write more lines. Uncaught errors are collected
# in the page meanwhile.
QUIET_START = """window.quietErrors = [];
window.addEventListener("error", (event) => quietErrors.push(String(event.error || event.message)));
window.addEventListener("unhandledrejection", (event) => quietErrors.push(String(event.reason)));"""


def begin_quiet(page):
    page.evaluate(QUIET_START)
    page.call("Runtime.disable")


def end_quiet(page):
    """The first error the page had while quiet, or None; the console streams again."""
    errors = page.evaluate("window.quietErrors || []")
    page.call("Runtime.enable")
    page.drain()
    page.printed = len(page.events)  # the console lines of the quiet time are not shown
    return f"uncaught: {errors[0]}" if errors else None


def field(state, path):
    """A field of the state by its dotted path ("screens.playScreen"); None when it is not there."""
    for name in path.split("."):
        state = state.get(name) if isinstance(state, dict) else None
    return state


def play_touch_script(page, steps):
    """Plays the steps; the first uncaught error of the page meanwhile, or None."""
    kinds = {"start": "touchStart", "move": "touchMove", "end": "touchEnd"}
    for step in steps:
        if "touch" in step:
            points = [{"x": x, "y": y, "id": index} for index, (x, y) in enumerate(step.get("points", []))]
            page.call("Input.dispatchTouchEvent", type=kinds[step["touch"]], touchPoints=points)
        elif "wait" in step:
            time.sleep(step["wait"])
        elif "dump" in step:
            state = page.evaluate(f"JSON.stringify(Module.dumpState({json.dumps(step['dump'])}))")
            print(f"dump: {state}", flush=True)
        elif "until" in step:
            # Waits until the state's top fields have the given values (a turn handed over, the
            # game over), up to "timeout" seconds; the state then is dumped under "label".
            wanted = step["until"]
            give_up = time.monotonic() + step.get("timeout", 30)
            while True:
                state = json.loads(page.evaluate("JSON.stringify(Module.dumpState('until'))") or "null") or {}
                if all(field(state, key) == value for key, value in wanted.items()):
                    break
                if time.monotonic() > give_up:
                    shown = {key: field(state, key) for key in wanted}
                    return f"uncaught: waited {step.get('timeout', 30)} s for {wanted}, the game has {shown}"
                time.sleep(0.2)
            if "label" in step:
                state["dump"] = step["label"]
                print(f"dump: {json.dumps(state)}", flush=True)
        elif "screenshot" in step:
            shot = page.call("Page.captureScreenshot", format="png")
            with open(step["screenshot"], "wb") as out:
                out.write(base64.b64decode(shot["data"]))
        else:
            raise ValueError(f"unknown touch-script step {step}")
        page.drain()
        for kind, line in console_lines(page.events, page.printed):
            print(f"{kind}: {line}", flush=True)
            if kind == "error":
                return line
        page.printed = len(page.events)
    return None


def wait_for_frames(page, wanted, deadline):
    """Prints the page's console meanwhile; (frames drawn, the first uncaught error or None)."""
    frames = 0
    while time.monotonic() < deadline:
        time.sleep(0.25)
        page.drain()
        for kind, line in console_lines(page.events, page.printed):
            print(f"{kind}: {line}", flush=True)
            if kind == "error":
                return frames, line
        page.printed = len(page.events)
        try:
            frames = page.evaluate("window.replacedPage ? 0 : (window.Module && Module.framesDrawn) || 0")
        except RuntimeError:
            frames = 0
        if frames >= wanted:
            return frames, None
    return frames, None


class Browser:
    """Debian's headless Chromium with a profile of its own, emulating a phone's viewport (CSS
    pixels, device pixel ratio, touch); open() gives its page's DevTools session."""

    def __init__(self, width=390, height=844, scale=3, chromium=None):
        self.width, self.height, self.scale = width, height, scale
        self.profile = tempfile.mkdtemp(prefix="binquake-web-browser-")
        self.port = free_port()
        self.process = subprocess.Popen(
            [chromium or shutil.which("chromium") or "chromium", "--headless=new", "--no-sandbox", "--no-first-run",
             "--mute-audio", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
             # As on a phone: sound only after the player's gesture.
             "--autoplay-policy=document-user-activation-required", f"--user-data-dir={self.profile}",
             f"--remote-debugging-port={self.port}", f"--window-size={width},{height}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def open(self, deadline):
        """The page's session once Chromium answers (None if it does not before the deadline)."""
        targets = None
        while time.monotonic() < deadline and targets is None:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list", timeout=2) as answer:
                    targets = [t for t in json.load(answer) if t.get("type") == "page"]
            except OSError:
                time.sleep(0.2)
        if not targets:
            return None
        page = DevTools(targets[0]["webSocketDebuggerUrl"])
        page.call("Runtime.enable")
        page.call("Page.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=self.width, height=self.height,
                  deviceScaleFactor=self.scale, mobile=True)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        return page

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("url", nargs="?")
    parser.add_argument("--serve", metavar="FOLDER")
    parser.add_argument("--offline-visit", action="store_true")
    parser.add_argument("--screenshot")
    parser.add_argument("--width", type=int, default=390)
    parser.add_argument("--height", type=int, default=844)
    parser.add_argument("--scale", type=float, default=3)
    parser.add_argument("--wait-frames", type=int, default=120)
    parser.add_argument("--timeout", type=float, default=60, help="for all visits together")
    parser.add_argument("--visits", type=int, default=1)
    parser.add_argument("--tap", action="append", default=[], help="X,Y in CSS pixels")
    parser.add_argument("--print-folder", action="append", default=[])
    parser.add_argument("--touch-script")
    parser.add_argument("--query", default="", help="added to the served page's URL, e.g. ?ws-port=5080")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    arguments = parser.parse_args()
    if (arguments.url is None) == (arguments.serve is None):
        parser.error("give the page's URL or --serve FOLDER")
    if arguments.offline_visit and not arguments.serve:
        parser.error("--offline-visit needs --serve")
    server = None
    if arguments.serve:
        server = start_server(arguments.serve)
        arguments.url = f"http://127.0.0.1:{server.server_address[1]}/{arguments.query}"

    failure = None
    browser = Browser(arguments.width, arguments.height, arguments.scale, arguments.chromium)
    try:
        deadline = time.monotonic() + arguments.timeout
        page = browser.open(deadline)
        if page is None:
            print("web-browser: chromium did not open its debugging port", file=sys.stderr)
            return 1
        visits = arguments.visits + (1 if arguments.offline_visit else 0)
        for visit in range(1, visits + 1):
            if arguments.offline_visit and visit == visits:
                server.shutdown()
                server.server_close()
                server = None
                print(f"web-browser: visit {visit} with the page's server stopped", flush=True)
            # Frames are counted on the new document only, not the one it replaces.
            page.evaluate("window.replacedPage = true")
            page.call("Page.navigate", url=arguments.url)
            frames, failure = wait_for_frames(page, arguments.wait_frames, deadline)
            print(f"web-browser: visit {visit}: {frames} frames drawn", flush=True)
            if not failure and frames < arguments.wait_frames:
                failure = f"visit {visit}: the game drew {frames} of {arguments.wait_frames} frames in time"
            if failure:
                break
            settings = page.evaluate(SETTINGS_READ)
            try:
                settings = json.dumps(json.loads(settings), sort_keys=True) if settings is not None else "null"
            except ValueError:
                settings = json.dumps(settings)  # not JSON: shown as the text it is
            print(f"settings: {settings}", flush=True)
        if not failure:
            print(f"audio: {page.evaluate(AUDIO_STATE)} before the taps", flush=True)
        for tap in arguments.tap if not failure else []:
            x, y = (float(value) for value in tap.split(","))
            drawn = page.evaluate("Module.framesDrawn")
            point = [{"x": x, "y": y, "id": 0}]
            page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=point)
            time.sleep(0.1)
            page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
            frames, failure = wait_for_frames(page, drawn + arguments.wait_frames, deadline)
            print(f"web-browser: tapped {x:g},{y:g}; {frames} frames drawn", flush=True)
            if not failure and frames < drawn + arguments.wait_frames:
                failure = f"after the tap at {x:g},{y:g} the game stopped drawing"
            if failure:
                break
        if arguments.tap and not failure:
            print(f"audio: {page.evaluate(AUDIO_STATE)} after the taps", flush=True)
        if arguments.touch_script and not failure:
            with open(arguments.touch_script) as script:
                steps = json.load(script)
            begin_quiet(page)
            failure = play_touch_script(page, steps)
            failure = end_quiet(page) or failure
        for folder in arguments.print_folder if not failure else []:
            for path, content in page.evaluate(FOLDER_READ % json.dumps(folder)):
                print(f"file: {path}: {json.dumps(content)}", flush=True)
        if arguments.screenshot:
            shot = page.call("Page.captureScreenshot", format="png")
            with open(arguments.screenshot, "wb") as out:
                out.write(base64.b64decode(shot["data"]))
    except (RuntimeError, websocket.WebSocketException) as error:
        failure = f"the browser session broke off: {error}"
    finally:
        if server:
            server.shutdown()
            server.server_close()
        browser.close()
    if failure:
        print(f"web-browser: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
