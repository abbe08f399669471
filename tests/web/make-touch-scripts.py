#!/usr/bin/python3
"""Writes the browser check's touch scripts (tests/web/*.json) for tools/web-browser.py.

    python3 tests/web/make-touch-scripts.py

Points are CSS pixels of the 390 x 844 phone viewport, from its top-left corner: the 540 x 960
screen letterboxed into it (0.722 CSS pixels a screen pixel, 115 CSS pixels of border above).
The new piece waits at (195, 221); the hand-over's panel is at (195, 215).
"""
import json
import math
import os

SPAWN = (195, 221)
HAND_OVER = (195, 215)
STEP_SECONDS = 0.03


def drag(start, end, moves=10):
    """One finger takes the piece up at `start` and slides it to `end`."""
    steps = [{"touch": "start", "points": [list(start)]}, {"wait": 0.2}]
    for index in range(1, moves + 1):
        x = start[0] + (end[0] - start[0]) * index / moves
        y = start[1] + (end[1] - start[1]) * index / moves
        steps += [{"touch": "move", "points": [[round(x, 2), round(y, 2)]]}, {"wait": STEP_SECONDS}]
    return steps


def twist(pivot, degrees, radius=40, moves=16):
    """A second finger goes down `radius` right of the first and turns about it by `degrees`
    (counter-clockwise on the screen); the first finger stays."""
    place = lambda angle: [round(pivot[0] + radius * math.cos(math.radians(angle)), 2),
                           round(pivot[1] - radius * math.sin(math.radians(angle)), 2)]
    steps = [{"touch": "start", "points": [list(pivot), place(0)]}, {"wait": 0.1}]
    for index in range(1, moves + 1):
        steps += [{"touch": "move", "points": [list(pivot), place(degrees * index / moves)]}, {"wait": STEP_SECONDS}]
    return steps + [{"wait": 0.3}]


def let_go():
    return [{"touch": "end", "points": []}]


def tap(point):
    return [{"touch": "start", "points": [list(point)]}, {"wait": 0.1}, {"touch": "end", "points": []}]


def hand_over(next_player, label):
    """The pile at rest, the next player taps the hand-over panel and has the new piece."""
    return [{"until": {"screens.btnTapIfReady": True}, "timeout": 30, "label": label + "-rests"},
            {"wait": 0.3}] + tap(HAND_OVER) + [
           {"until": {"currentPlayer": next_player, "isTochControlActive": True, "screens.btnTapIfReady": False},
            "timeout": 10},
           {"wait": 0.5}]


def drag_twist_drop():
    """The first piece: dragged, turned by a 60 degree twist, let go into the bin."""
    end = (215, 251)
    return ([{"dump": "start"}] + drag(SPAWN, end) + [{"dump": "dragged"}] + twist(end, -60) +
            [{"dump": "twisted"}] + let_go() + [{"wait": 4}, {"dump": "dropped"}])


def two_player_match():
    """Three turns: Player1 and Player2 each drop a piece into the bin (drag, twist, let go), the
    turn handed over by a tap each time; then Player1 lets the third piece go beside the bin, it
    spills, and the game is over with Player2 one point up."""
    steps = [{"dump": "start"}]
    steps += drag(SPAWN, (200, 240)) + twist((200, 240), 45) + let_go() + [{"dump": "turn1"}]
    steps += hand_over("Player2", "turn1")
    steps += drag(SPAWN, (185, 240)) + twist((185, 240), -45) + let_go() + [{"dump": "turn2"}]
    steps += hand_over("Player1", "turn2")
    steps += drag(SPAWN, (350, 250), moves=14) + let_go() + [{"dump": "turn3"}]
    steps += [{"until": {"gameState": "GameOver"}, "timeout": 30, "label": "gameover"}, {"wait": 1.5}]
    return steps + [{"dump": "final"}]


def main():
    folder = os.path.dirname(os.path.abspath(__file__))
    for name, steps in (("drag-twist-drop", drag_twist_drop()), ("two-player-match", two_player_match())):
        with open(os.path.join(folder, name + ".json"), "w") as out:
            out.write("[" + ",\n ".join(json.dumps(step) for step in steps) + "]\n")


if __name__ == "__main__":
    main()
