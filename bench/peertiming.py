"""Command line shared by the peer scripts beside the benchmark programs.

  peer_<area>.py make-input DIR   writes the inputs both sides read
  peer_<area>.py time DIR         prints {case: seconds per run} as JSON
"""
import json
import sys
import timeit


def run(make_input, cases_for):
    """make_input(folder) writes the inputs; cases_for(folder) returns {case: callable}."""
    command, folder = sys.argv[1], sys.argv[2]
    if command == 'make-input':
        make_input(folder)
        return
    result = {}
    for name, case in cases_for(folder).items():
        runs, total = timeit.Timer(case).autorange()
        result[name] = total / runs
    json.dump(result, sys.stdout)
