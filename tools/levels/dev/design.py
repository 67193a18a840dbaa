#!/usr/bin/env python3
"""Development aid for designing the game's levels: makes candidate rooms by
playing pulls backwards from a solved position, finds short solutions with a
push-level breadth-first search, and prints the rooms that meet a difficulty
as level-source blocks. The shipped levels are checked by the level tool
through the game's own board, not by this script.

    design.py <seed> <count> <width> <height> <boxes> <min pushes> [max states [beyond]]
"""
import random
import sys
from collections import deque

DIRS = {'u': (0, -1), 'r': (1, 0), 'd': (0, 1), 'l': (-1, 0)}


def carve(rng, w, h, density):
    grid = [['#'] * w for _ in range(h)]
    for y in range(1, h - 1):
        for x in range(1, w - 1):
            grid[y][x] = ' '
    inner = [(x, y) for y in range(1, h - 1) for x in range(1, w - 1)]
    for _ in range(int(len(inner) * density)):
        x, y = rng.choice(inner)
        grid[y][x] = '#'
        if rng.random() < 0.3:
            dx, dy = rng.choice(list(DIRS.values()))
            if 0 < x + dx < w - 1 and 0 < y + dy < h - 1:
                grid[y + dy][x + dx] = '#'
    floors = [(x, y) for (x, y) in inner if grid[y][x] == ' ']
    if not floors:
        return None
    seen = flood(grid, floors[0], set())
    if len(seen) != len(floors) or len(floors) < 8:
        return None
    return grid


def flood(grid, start, blocked):
    seen = {start}
    todo = [start]
    while todo:
        x, y = todo.pop()
        for dx, dy in DIRS.values():
            n = (x + dx, y + dy)
            if n not in seen and n not in blocked and grid[n[1]][n[0]] != '#':
                seen.add(n)
                todo.append(n)
    return seen


def reverse_play(rng, grid, goals, steps):
    boxes = set(goals)
    floors = [(x, y) for y in range(len(grid)) for x in range(len(grid[0]))
              if grid[y][x] == ' ' and (x, y) not in boxes]
    player = rng.choice(floors)
    moves = []
    for _ in range(steps):
        name = rng.choice('urdl')
        dx, dy = DIRS[name]
        back = (player[0] - dx, player[1] - dy)
        if grid[back[1]][back[0]] == '#' or back in boxes:
            continue
        front = (player[0] + dx, player[1] + dy)
        if front in boxes and rng.random() < 0.8:
            boxes.remove(front)
            boxes.add(player)
            # forward: push toward the front cell from the back cell
            moves.append(name.upper())
        else:
            moves.append(name)
        player = back
    return player, boxes, ''.join(reversed(moves))


def pushes_of(player, moves):
    """The (stand, direction) pushes of a move string played from player."""
    pushes = []
    for name in moves:
        dx, dy = DIRS[name.lower()]
        if name.isupper():
            pushes.append((player, name.lower()))
        player = (player[0] + dx, player[1] + dy)
    return pushes


def solve(grid, player, boxes, goals, limit):
    goals = frozenset(goals)
    start = (frozenset(boxes), min(flood(grid, player, boxes)))
    parents = {start: None}
    queue = deque([start])
    while queue:
        state = queue.popleft()
        bx, norm = state
        if bx == goals:
            path = []
            while parents[state]:
                state, push = parents[state]
                path.append(push)
            return list(reversed(path))
        if len(parents) > limit:
            return None
        reach = flood(grid, norm, bx)
        for b in bx:
            for name, (dx, dy) in DIRS.items():
                stand = (b[0] - dx, b[1] - dy)
                to = (b[0] + dx, b[1] + dy)
                if stand not in reach or grid[to[1]][to[0]] == '#' or to in bx:
                    continue
                if dead(grid, to, goals):
                    continue
                nb = (bx - {b}) | {to}
                nxt = (nb, min(flood(grid, b, nb)))
                if nxt not in parents:
                    parents[nxt] = (state, (stand, name))
                    queue.append(nxt)
    return None


def dead(grid, cell, goals):
    if cell in goals:
        return False
    x, y = cell
    wall = lambda a, b: grid[b][a] == '#'
    return (wall(x - 1, y) or wall(x + 1, y)) and (wall(x, y - 1) or wall(x, y + 1))


def walk(grid, start, goal, boxes):
    prev = {start: None}
    todo = deque([start])
    while todo:
        c = todo.popleft()
        if c == goal:
            break
        for name, (dx, dy) in DIRS.items():
            n = (c[0] + dx, c[1] + dy)
            if n not in prev and n not in boxes and grid[n[1]][n[0]] != '#':
                prev[n] = (c, name)
                todo.append(n)
    path = []
    c = goal
    while prev[c]:
        c, name = prev[c]
        path.append(name)
    return ''.join(reversed(path))


def expand(grid, player, boxes, pushes):
    boxes = set(boxes)
    text = ''
    for stand, name in pushes:
        text += walk(grid, player, stand, boxes)
        dx, dy = DIRS[name]
        box = (stand[0] + dx, stand[1] + dy)
        boxes.remove(box)
        boxes.add((box[0] + dx, box[1] + dy))
        player = box
        text += name.upper()
    return text


def render(grid, player, boxes, goals):
    h, w = len(grid), len(grid[0])
    rows = []
    for y in range(h):
        row = ''
        for x in range(w):
            c = grid[y][x]
            if c == '#':
                near = any(0 <= x + a < w and 0 <= y + b < h and grid[y + b][x + a] != '#'
                           for a in (-1, 0, 1) for b in (-1, 0, 1))
                row += '#' if near else ' '
                continue
            cell = (x, y)
            goal = cell in goals
            if cell in boxes:
                row += '*' if goal else '$'
            elif cell == player:
                row += '+' if goal else '@'
            else:
                row += '.' if goal else ' '
        rows.append(row.rstrip())
    while rows and not rows[0].strip():
        rows.pop(0)
    while rows and not rows[-1].strip():
        rows.pop()
    return rows


def main():
    seed, count, w, h, nboxes, minimum = (int(a) for a in sys.argv[1:7])
    limit = int(sys.argv[7]) if len(sys.argv) > 7 else 300000
    # "beyond": keep only rooms whose search exceeds the limit.
    beyond = len(sys.argv) > 8 and sys.argv[8] == 'beyond'
    rng = random.Random(seed)
    found = 0
    while found < count:
        grid = carve(rng, w, h, rng.uniform(0.08, 0.22))
        if not grid:
            continue
        floors = [(x, y) for y in range(h) for x in range(w) if grid[y][x] == ' ']
        goals = set(rng.sample(floors, nboxes))
        player, boxes, moves = reverse_play(rng, grid, goals, rng.randint(80, 400))
        if len(boxes & goals) > nboxes // 3:
            continue
        pushes = solve(grid, player, boxes, goals, limit)
        if pushes is None and beyond:
            # Too many positions for the search: keep the pulls' own pushes.
            pushes = pushes_of(player, moves)
        elif beyond:
            continue
        if not pushes or len(pushes) < minimum:
            continue
        solution = expand(grid, player, boxes, pushes)
        found += 1
        print(f'# pushes {len(pushes)} moves {len(solution)}')
        print('map')
        print('\n'.join(render(grid, player, boxes, goals)))
        print('end')
        print(f'solution {solution}\n', flush=True)


if __name__ == '__main__':
    main()
