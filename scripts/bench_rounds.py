#!/usr/bin/env python3
"""Runs the built benchmarks in alternating rounds and prints their ratios.

Each round runs every benchmark program once (the second round in the
reverse order of the first, the sides of a program interleaved at random),
each comparison's figure being the median over the repetitions of the
application's side divided by the median of its baseline (real time, or
the peak memory json_memory prints). A comparison prints the minimum,
median and maximum of its rounds' ratios. Probes with no baseline print
their slowest case's median time instead; a program measured against a
user's history prints each case, said in words, at 100 and at 1,000 papers
of history over the same case with none; a program the table below does
not know prints its benchmarks' medians.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

# program -> (repetitions, [(application side, baseline, what it compares)])
COMPARISONS = {
    "json_decode": (5, [
        ("BM_Catalogue_StrictDecoder", "BM_Catalogue_RapidJsonDom",
         "1 MB reply, a decoder made for it (one-shot functions) / RapidJSON DOM"),
        ("BM_Catalogue_StrictDecoderReused", "BM_Catalogue_RapidJsonDom",
         "1 MB reply, the thread's kept decoder (HTTP replies) / RapidJSON DOM"),
        ("BM_Catalogue_RecursiveDescent", "BM_Catalogue_RapidJsonDom",
         "1 MB reply, the screens' JSONValue / RapidJSON DOM"),
        ("BM_Small_StrictDecoder", "BM_Small_RapidJsonDom",
         "small documents, a decoder made for each / RapidJSON DOM"),
    ]),
    "json_encode": (5, [
        ("BM_Catalogue_StrictEncoder", "BM_Catalogue_RapidJsonWriter",
         "1 MB reply written by the strict encoder / RapidJSON Writer"),
        ("BM_Catalogue_RecursiveDescentWriter", "BM_Catalogue_RapidJsonWriter",
         "1 MB reply written by JSONValue's writer / RapidJSON Writer"),
    ]),
    "book_list_parse": (5, [
        ("BM_BookListAndRows", "BM_JsonDecoderAlone", "1,000-bank list read into its rows / the decoder alone"),
    ]),
    "analytics_store": (3, [
        ("BM_Store", "BM_PlainLoop", "10,000 analytics events stored and uploaded / plain SQLite loop"),
    ]),
    "cache_clear": (3, [
        ("BM_SettingsTabMeasuresAndClears", "BM_DuAndFind", "20,000-file caches measured and cleared / du and find"),
    ]),
    "cold_start": (7, [
        ("BM_SecondStart", "BM_Baseline",
         "second start to its start sequence answered / libcurl making the same 7 requests"),
    ]),
    "question_open": (7, [
        ("BM_FirstVisit", "BM_FirstVisitBaseline",
         "200-question paper, first visit, with 100 papers of history / sqlite3 + scripts by hand"),
        ("BM_RepeatVisit", "BM_RepeatVisitBaseline",
         "200-question paper, repeat visit, with 100 papers of history / sqlite3 + scripts by hand"),
    ]),
    "package_download": (3, [
        ("BM_SignleDownLoad", "BM_CurlUnzip", "50 MB bank in 6 parts downloaded and unpacked / one curl + unzip"),
    ]),
    "operation_manager": (5, [
        ("BM_OperationManager", "BM_CurlMultiDecode",
         "1,000 GETs of 20 KB JSON, 8 in flight / libcurl multi + strict decoder"),
    ]),
    "pim_message_archive": (5, [
        ("BM_MessageArchiveRoundTrip", "BM_PlainLibplistRoundTrip",
         "10 MB Pim message archived and read back / plain libplist"),
    ]),
    "pim_package_check": (5, [
        ("BM_FolderCheck", "BM_DirectSecurityCallsReadingTheFiles",
         "2 MB script package checked / the same security calls reading the files"),
    ]),
    "sqlkit_read": (5, [
        ("BM_ResultSetByColumnName", "BM_PlainStepLoop", "100,000 rows read by column name / plain sqlite3 steps"),
    ]),
    "users_banks_rebuild": (5, [
        ("BM_TabRebuildsItsRows", "BM_SameQueriesAndReadsDirectly",
         "user's banks tab rebuilt for 200 banks / the same queries and reads directly"),
    ]),
}
# Probes of hostile inputs, which have no baseline.
PROBES = {
    "page_budget": "hostile page scripts against the page's 2 s budget",
    "property_list_hostile": "hostile property lists",
    "tag_markup_hostile": "hostile tag markup",
    "text_layout": "long texts laid out",
}
# Programs that compare the application with itself at sizes of a user's
# history, the first argument of each of their runs: each case at 100 and
# at 1,000 papers over the same case at 0, from the same round
# ("BM_HandIn/1000/1/0" over "BM_HandIn/0/1/0"). A case is named by its
# benchmark and its further arguments, and said in words here; the last
# argument of a hand-in, a list, a report or a look-up is the question
# table: 0 the downloaded papers', 1 the online papers'.
HISTORY = {
    "user_history": (3, [
        ("BM_FirstVisit", "200-question paper opened on the question screen, first visit (paper copied in)"),
        ("BM_RepeatVisit", "200-question paper opened on the question screen, repeat visit"),
        ("BM_Swipe", "one move to the next or previous question on the open screen"),
        ("BM_HandIn/0/0", "hand in 200 answers, downloaded paper"),
        ("BM_HandIn/0/1", "hand in 200 answers, online paper"),
        ("BM_HandIn/1/0", "hand in 200 answers of a revisit (wrong questions again), downloaded paper"),
        ("BM_HandIn/1/1", "hand in 200 answers of a revisit (wrong questions again), online paper"),
        ("BM_List/1/0", "wrong-question list of the bank, each paper's count, downloaded papers"),
        ("BM_List/1/1", "wrong-question list of the bank, each paper's count, online papers"),
        ("BM_List/2/0", "favourites list of the bank, each paper's count, downloaded papers"),
        ("BM_List/2/1", "favourites list of the bank, each paper's count, online papers"),
        ("BM_List/3/0", "results list of the bank, each paper's score, downloaded papers"),
        ("BM_List/3/1", "results list of the bank, each paper's score, online papers"),
        ("BM_TypeReport/0", "a paper's report by question type, downloaded paper"),
        ("BM_TypeReport/1", "a paper's report by question type, online paper"),
        ("BM_LookUp/0/0", "look up whether a question is a favourite, downloaded paper"),
        ("BM_LookUp/0/1", "look up whether a question is a favourite, online paper"),
        ("BM_LookUp/1/0", "look up a question's stored status (its mark), downloaded paper"),
        ("BM_LookUp/1/1", "look up a question's stored status (its mark), online paper"),
        ("BM_LookUp/2/0", "look up a question's stored row (answer, right or not, favourite, status), downloaded paper"),
        ("BM_LookUp/2/1", "look up a question's stored row (answer, right or not, favourite, status), online paper"),
        ("BM_LookUp/3/0", "look up a question's stored answer, downloaded paper"),
        ("BM_LookUp/3/1", "look up a question's stored answer, online paper"),
        ("BM_FirstOpenOfAnOlderFile", "user's database opened on a file written before its indexes"),
    ]),
}
# The history sizes read against none, with how the table writes them.
HISTORY_SIZES = (("100", "100"), ("1000", "1,000"))
MEMORY_PROGRAM = "json_memory"
MEMORY_REPETITIONS = "7"


def run_google_benchmark(path, repetitions):
    """The median real time (ms) of every benchmark of the program, and its context."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        out_path = out.name
    try:
        command = [path, f"--benchmark_repetitions={repetitions}", "--benchmark_report_aggregates_only=true",
                   "--benchmark_enable_random_interleaving=true", f"--benchmark_out={out_path}",
                   "--benchmark_out_format=json"]
        finished = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if finished.returncode != 0:
            raise RuntimeError(f"{os.path.basename(path)} exited with {finished.returncode}: {finished.stderr[-500:]}")
        with open(out_path) as f:
            report = json.load(f)
    finally:
        os.unlink(out_path)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    medians = {}
    for entry in report.get("benchmarks", []):
        if entry.get("error_occurred"):
            raise RuntimeError(f"{entry['name']}: {entry.get('error_message')}")
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry["real_time"] * scale[entry.get("time_unit", "ns")]
    return medians, report.get("context", {})


def run_memory(path):
    """json_memory's median peak growths (KiB) by parser."""
    output = subprocess.run([path, MEMORY_REPETITIONS], check=True, stdout=subprocess.PIPE, text=True).stdout
    figures = dict(re.findall(r"^(.+?)\s+median\s+(\d+) KiB", output, re.M))
    return {name.strip(): float(value) for name, value in figures.items()}


def named(medians, name):
    """The median of the benchmark of that name, whatever its run's suffixes ("/real_time")."""
    found = [value for run, value in medians.items() if run.split("/")[0] == name]
    if len(found) != 1:
        raise RuntimeError(f"{name}: {len(found)} runs of that name")
    return found[0]


def history_ratios(medians):
    """Each run at a size of HISTORY_SIZES over the same run at 0 papers, by
    (case, size): the case is the run's name without its size and without
    suffixes such as "iterations:5"."""
    ratios = {}
    sizes = [size for size, _ in HISTORY_SIZES]
    for run, value in medians.items():
        parts = run.split("/")
        if len(parts) > 1 and parts[1] in sizes:
            empty = "/".join([parts[0], "0"] + parts[2:])
            if empty in medians:
                case = "/".join([parts[0]] + [part for part in parts[2:] if part.isdigit()])
                ratios[(case, parts[1])] = value / medians[empty]
    return ratios


def spread(values):
    return min(values), statistics.median(values), max(values)


def print_history(program, ratios):
    """The program's rows, each described case in the table's order, then
    any case the table does not describe, under its run name."""
    measured = sorted({key[0] for owner, key in ratios if owner == program})
    described = dict(HISTORY[program][1])
    cases = [case for case, _ in HISTORY[program][1]] + [case for case in measured if case not in described]
    for case in cases:
        for size, written in HISTORY_SIZES:
            values = ratios.get((program, (case, size)))
            if values:
                low, mid, high = spread(values)
                what = described.get(case, case + " (not described)")
                print(f"{program + ', ' + written + ' papers of history / none':<44} {low:6.2f} {mid:7.2f} {high:6.2f}  "
                      f"{what}")


def main():
    args = sys.argv[1:]
    folder = args.pop(0)
    rounds = 3
    if args[:1] == ["--rounds"]:
        rounds = int(args[1])
        args = args[2:]
    programs = sorted(name[len("bench_"):] for name in os.listdir(folder)
                      if name.startswith("bench_") and os.access(os.path.join(folder, name), os.X_OK))
    if args:
        programs = [p for p in programs if p in args]

    ratios = {}   # (program, side) -> [ratio per round]
    probes = {}   # program -> [slowest median per round]
    unknown = {}  # (program, benchmark) -> [median per round]
    heap = None
    for round_number in range(rounds):
        order = programs if round_number % 2 == 0 else list(reversed(programs))
        for program in order:
            path = os.path.join(folder, "bench_" + program)
            print(f"round {round_number + 1}/{rounds}: {program}", file=sys.stderr, flush=True)
            if program == MEMORY_PROGRAM:
                kib = run_memory(path)
                ratios.setdefault((program, "memory"), []).append(kib["strict decoder"] / kib["RapidJSON DOM"])
                continue
            repetitions, pairs = COMPARISONS.get(program, HISTORY.get(program, (3, None))[:1] + ([],))
            medians, context = run_google_benchmark(path, repetitions)
            heap = heap or context.get("heap")
            if program in HISTORY:
                for case_and_size, ratio in history_ratios(medians).items():
                    ratios.setdefault((program, case_and_size), []).append(ratio)
            elif program in PROBES:
                probes.setdefault(program, []).append(max(medians.values()))
            elif pairs:
                for side, baseline, _ in pairs:
                    ratios.setdefault((program, side), []).append(named(medians, side) / named(medians, baseline))
            else:
                for name, value in medians.items():
                    unknown.setdefault((program, name), []).append(value)

    print(f"\nheap: {heap or 'not reported'}; {rounds} rounds; ratio = application side / baseline "
          "(medians of each round)\n")
    print(f"{'benchmark':<44} {'min':>6} {'median':>7} {'max':>6}  compares")
    for program in programs:
        if program == MEMORY_PROGRAM:
            low, mid, high = spread(ratios[(program, "memory")])
            print(f"{'json_memory':<44} {low:6.2f} {mid:7.2f} {high:6.2f}  "
                  "peak memory of a 1 MB decode, a decoder made for it / RapidJSON DOM")
        for side, baseline, what in COMPARISONS.get(program, (0, []))[1]:
            if (program, side) in ratios:
                low, mid, high = spread(ratios[(program, side)])
                print(f"{program + ' ' + side[3:]:<44} {low:6.2f} {mid:7.2f} {high:6.2f}  {what}")
        if program in HISTORY:
            print_history(program, ratios)
        if program in probes:
            low, mid, high = spread(probes[program])
            print(f"{program:<44} {low:6.1f} {mid:7.1f} {high:6.1f}  ms, slowest case: {PROBES[program]} (no baseline)")
    for (program, name), values in sorted(unknown.items()):
        low, mid, high = spread(values)
        print(f"{program + ' ' + name[3:]:<44} {low:6.1f} {mid:7.1f} {high:6.1f}  ms (no comparison listed)")


if __name__ == "__main__":
    main()
