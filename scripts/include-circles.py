#!/usr/bin/env python3
"""Lists include circles under the source tree, between files and between folders.

A class's .h and .cpp count as one file: MainComponent.cpp including
DSPEditorWIndow.h while DSPEditorWIndow.cpp includes MainComponent.h is a
circle. Includes resolve against the including file's folder, then the
libraries' roots (source/core, source/ui). Exits 1 when there is a circle.

    scripts/include-circles.py [SOURCE_DIR]"""
import os, re, sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

def units(source_root, include_roots):
    files = []
    for dirpath, _, names in os.walk(source_root):
        for n in names:
            if n.endswith(('.h', '.cpp', '.hpp')):
                files.append(os.path.join(dirpath, n))
    graph = defaultdict(set)
    for f in files:
        unit = os.path.splitext(os.path.relpath(f, source_root))[0]
        graph[unit]
        text = open(f, encoding='utf-8', errors='replace').read()
        for inc in INCLUDE.findall(text):
            for base in [os.path.dirname(f)] + include_roots:
                target = os.path.normpath(os.path.join(base, inc))
                if os.path.isfile(target) and target.startswith(source_root):
                    other = os.path.splitext(os.path.relpath(target, source_root))[0]
                    if other != unit:
                        graph[unit].add(other)
                    break
    return graph

def strongly_connected(graph):
    index, low, stack, on, out = {}, {}, [], set(), []
    counter = [0]
    sys.setrecursionlimit(10000)
    def visit(v):
        index[v] = low[v] = counter[0]; counter[0] += 1
        stack.append(v); on.add(v)
        for w in graph.get(v, ()):
            if w not in index:
                visit(w); low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop(); on.discard(w); comp.append(w)
                if w == v: break
            if len(comp) > 1:
                out.append(sorted(comp))
    for v in list(graph):
        if v not in index:
            visit(v)
    return out

def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..', 'source'))
    include_roots = [os.path.join(root, d) for d in ('core', 'ui')]
    include_roots = [d for d in include_roots if os.path.isdir(d)] or [root]
    graph = units(root, include_roots)
    folders = defaultdict(set)
    for u, deps in graph.items():
        for d in deps:
            a, b = os.path.dirname(u), os.path.dirname(d)
            if a != b:
                folders[a].add(b)
    file_circles = strongly_connected(graph)
    folder_circles = strongly_connected(folders)
    for c in file_circles:
        print('file circle:   ' + ' <-> '.join(c))
    for c in folder_circles:
        print('folder circle: ' + ' <-> '.join(c))
    if file_circles or folder_circles:
        return 1
    all_folders = {os.path.dirname(u) for u in graph}
    print('no include circles among %d classes in %d folders' % (len(graph), len(all_folders)))
    return 0

if __name__ == '__main__':
    sys.exit(main())
