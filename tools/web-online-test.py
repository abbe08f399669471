#!/usr/bin/python3
"""Online from the browser, end to end: a real binquake-roomd with its WebSocket door, the browser
game in headless Chromium (WebSocket) and a desktop headless game (ENet) meet in one room and play
to a game over; both must show the same scores.

    tools/web-online-test.py --page build-web --roomd PROGRAM --game PROGRAM --work FOLDER

The page is told the service and the door by its link (?room-service=127.0.0.1:PORT&ws-port=N).
Its player taps "Play online" and "Create room"; the desktop game joins that room by its name
(scripted presses and typing, as a person would), as the second player. The browser's player
begins: taps the hand-over, drags the piece into the bin. Then the desktop player's piece is
dragged out beside the bin and spills: the desktop player loses, and both devices show the game
over with 1:0. Exit status 0 when they do, 1 otherwise (the reason on standard error); the room
service's, the desktop game's and the page's logs are left in the work folder.
"""
import argparse
import importlib.util
import json
import os
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, path):
    found = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


browser_tool = load("web_browser", os.path.join(HERE, "web-browser.py"))
touches = load("make_touch_scripts", os.path.join(HERE, "..", "tests", "web", "make-touch-scripts.py"))

# CSS pixels of the phone viewport: the home screen's "Play online", the lobby's "Create room".
PLAY_ONLINE = (195, 398)
CREATE_ROOM = (195, 423)
# World units: the spawn point and a place in the loss zone beside the bin.
SPAWN = [0, 2.9]
OUTSIDE = [-2.2, 0.0]


def free_ports(count):
    probes = [socket.socket() for _ in range(count)]
    for probe in probes:
        probe.bind(("127.0.0.1", 0))
    ports = [probe.getsockname()[1] for probe in probes]
    for probe in probes:
        probe.close()
    return ports


def wait_for_port(port, seconds):
    give_up = time.monotonic() + seconds
    while time.monotonic() < give_up:
        with socket.socket() as probe:
            if probe.connect_ex(("127.0.0.1", port)) == 0:
                return True
        time.sleep(0.1)
    return False


def desktop_script(room_name):
    """Joins the room by name, then, whenever it is its turn, taps the hand-over and drags the
    piece out of the bin (presses and drags that find no usable control or piece do nothing);
    a dump every second."""
    steps = [{"t": 0.3, "press": "PlayOnline"}, {"t": 0.6, "type": "nickname", "text": "Desk"},
             {"t": 0.8, "type": "roomName", "text": room_name}, {"t": 1.0, "press": "JoinOrCreateRoom"}]
    t = 4.0
    while t < 80:
        steps.append({"t": round(t, 2), "press": "ContineuNextPlayer"})
        steps.append({"t": round(t + 0.6, 2), "drag": {"id": 0, "from": SPAWN, "to": OUTSIDE, "seconds": 0.35}})
        t += 1.5
    steps += [{"t": float(second), "dump": f"second-{second}"} for second in range(2, 82)]
    return steps + [{"t": 82.0, "quit": True}]


class Desktop:
    """The desktop game as a process; its dump lines kept as they arrive."""

    def __init__(self, program, work, room_service, script):
        os.makedirs(work, exist_ok=True)
        script_file = os.path.join(work, "desktop-script.json")
        with open(script_file, "w") as out:
            json.dump(script, out)
        arguments = [program, "--headless", "--realtime", "--seed", "5", "--script", script_file,
                     "--room-service", room_service, "--set", "withAds=false",
                     "--log-file", os.path.join(work, "desktop.log")]
        for name in ("settings", "data", "cache"):
            folder = os.path.join(work, "desktop-" + name)
            os.makedirs(folder, exist_ok=True)
            arguments += [f"--{name}-dir", folder]
        self.process = subprocess.Popen(arguments, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.dumps = []
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            if line.startswith("{"):
                try:
                    self.dumps.append(json.loads(line))
                except ValueError:
                    pass

    def wait_for(self, condition, seconds):
        give_up = time.monotonic() + seconds
        while time.monotonic() < give_up:
            for dump in list(self.dumps):
                if condition(dump):
                    return dump
            if self.process.poll() is not None and not self.reader.is_alive():
                return None
            time.sleep(0.2)
        return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()


def page_state(page):
    return json.loads(page.evaluate("JSON.stringify(Module.dumpState('online'))") or "null") or {}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--page", required=True)
    parser.add_argument("--roomd", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--work", required=True)
    arguments = parser.parse_args()
    os.makedirs(arguments.work, exist_ok=True)

    enet_port, ws_port = free_ports(2)
    roomd_log = open(os.path.join(arguments.work, "roomd.log"), "w")
    roomd = subprocess.Popen([arguments.roomd, "--bind", "127.0.0.1", "--port", str(enet_port), "--ws-port",
                              str(ws_port), "--regions", "eu", "--listeners", "1"],
                             stdout=roomd_log, stderr=subprocess.STDOUT)
    server = browser_tool.start_server(arguments.page)
    browser = browser_tool.Browser(390, 844, 3)
    desktop = None
    failure = None
    page_log = open(os.path.join(arguments.work, "page.log"), "w")
    saved_stdout = sys.stdout
    try:
        if not wait_for_port(ws_port, 10):
            raise RuntimeError("binquake-roomd opened no WebSocket door")
        page = browser.open(time.monotonic() + 60)
        if page is None:
            raise RuntimeError("chromium did not open its debugging port")
        url = f"http://127.0.0.1:{server.server_address[1]}/?room-service=127.0.0.1:{enet_port}&ws-port={ws_port}"
        sys.stdout = page_log  # the page's console and the touch player's dumps
        page.call("Page.navigate", url=url)
        frames, error = browser_tool.wait_for_frames(page, 60, time.monotonic() + 90)
        if error or frames < 60:
            raise RuntimeError(f"the page drew {frames} frames ({error})")
        browser_tool.begin_quiet(page)

        def play(steps):
            error = browser_tool.play_touch_script(page, steps)
            if error:
                raise RuntimeError(f"the page: {error}")

        play(touches.tap(PLAY_ONLINE) + [{"until": {"clientState": "JoinedLobby"}, "timeout": 30, "label": "lobby"},
                                         {"wait": 0.5}])
        play(touches.tap(CREATE_ROOM) + [{"until": {"isRoomJoined": True}, "timeout": 30, "label": "room"}])
        room_name = page_state(page).get("RoomName")
        if not isinstance(room_name, str) or len(room_name) != 6:
            raise RuntimeError(f"the page made no room: {room_name!r}")

        desktop = Desktop(arguments.game, arguments.work, f"127.0.0.1:{enet_port}", desktop_script(room_name))
        joined = desktop.wait_for(lambda dump: dump.get("roomName") == room_name and dump.get("scene") == 2, 40)
        if not joined:
            raise RuntimeError(f"the desktop game did not join room {room_name}")
        # The browser's player begins: the hand-over, then the piece into the bin.
        play([{"until": {"scene": 2, "screens.btnTapIfReady": True, "screens.btnTapIfReadyEnabled": True},
               "timeout": 30, "label": "handshake"}, {"wait": 0.5}] + touches.tap(touches.HAND_OVER) +
             [{"until": {"isTochControlActive": True}, "timeout": 15}, {"wait": 0.5}] +
             touches.drag(touches.SPAWN, (195, 300)) + touches.let_go() +
             [{"until": {"gameState": "GameOver"}, "timeout": 60, "label": "browser-gameover"}, {"wait": 1.0}])
        sys.stdout = saved_stdout
        browser_end = page_state(page)
        failure = end_state(page, browser_tool, browser_end, desktop)
    except (RuntimeError, browser_tool.websocket.WebSocketException) as error:
        failure = str(error)
    finally:
        sys.stdout = saved_stdout
        page_log.close()
        if desktop:
            desktop.stop()
        browser.close()
        server.shutdown()
        roomd.terminate()
        try:
            roomd.wait(timeout=15)
        except subprocess.TimeoutExpired:
            roomd.kill()
        roomd_log.close()
    if failure:
        print(f"web-online: {failure}", file=sys.stderr)
        return 1
    return 0


def end_state(page, tool, browser_end, desktop):
    """None when both devices show the game over with the same scores, 1:0; else why not."""
    desktop_end = desktop.wait_for(lambda dump: dump.get("gameState") == "GameOver", 20)
    if not desktop_end:
        last = desktop.dumps[-1] if desktop.dumps else {}
        return f"the desktop game is {last.get('gameState')} ({last.get('player1Score')}:{last.get('player2Score')})"
    scores = lambda dump: (dump.get("player1Score"), dump.get("player2Score"))
    print(f"web-online: browser {browser_end.get('myPlayerState')} {scores(browser_end)}, "
          f"desktop {desktop_end.get('myPlayerState')} {scores(desktop_end)}")
    if scores(browser_end) != scores(desktop_end):
        return f"the scores differ: browser {scores(browser_end)}, desktop {scores(desktop_end)}"
    if scores(browser_end) != (1, 0):
        return f"the desktop player spilled, yet the scores are {scores(browser_end)}, not (1, 0)"
    if browser_end.get("myPlayerState") != "Player1" or desktop_end.get("myPlayerState") != "Player2":
        return "the browser's player made the room and should be Player1, the desktop's Player2"
    print("web-online: the browser (WebSocket) and the desktop (ENet) game met in one room and agree on 1:0")
    return None


if __name__ == "__main__":
    sys.exit(main())
