#!/usr/bin/env python3
"""Checks the include graph between the folders of src/: core includes no other folder, and no
two folders include each other, directly or around a longer loop. Prints the graph.

A folder is src/<name>, or src/<name>/widgets for a subsystem's widgets (a layer of its own,
above every subsystem)."""
import os
import re
import sys

top = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
src = os.path.join(top, 'src')
include = re.compile(r'^\s*#\s*include\s+"([a-z]+)/(widgets/)?[^"]*"', re.M)


def folder_of(rel):
    parts = rel.split(os.sep)
    return parts[0] + ('/widgets' if len(parts) > 2 and parts[1] == 'widgets' else '')


edges = {}
for root, _, files in os.walk(src):
    for name in files:
        if not name.endswith(('.h', '.cpp')):
            continue
        path = os.path.join(root, name)
        here = folder_of(os.path.relpath(path, src))
        with open(path, encoding='utf-8', errors='replace') as f:
            for m in include.finditer(f.read()):
                there = m.group(1) + ('/widgets' if m.group(2) else '')
                if there != here:
                    edges.setdefault(here, {}).setdefault(there, 0)
                    edges[here][there] += 1

failed = False
for node in sorted(edges):
    print(f'{node:22} -> ' + ', '.join(f'{t} ({n})' for t, n in sorted(edges[node].items())))
if edges.get('core'):
    print('core includes other folders: ' + ', '.join(sorted(edges['core'])))
    failed = True

# Depth-first search for a loop.
state = {}
def visit(node, stack):
    global failed
    state[node] = 'open'
    for nxt in edges.get(node, {}):
        if state.get(nxt) == 'open':
            print('include cycle: ' + ' -> '.join(stack[stack.index(nxt):] + [nxt]))
            failed = True
        elif nxt not in state:
            visit(nxt, stack + [nxt])
    state[node] = 'done'

for node in sorted(edges):
    if node not in state:
        visit(node, [node])
print('layers: ' + ('FAILED' if failed else 'no cycles, core stands alone'))
sys.exit(1 if failed else 0)
