#!/usr/bin/env python3
"""Checks the starter catalogue (temas.csv, preguntas.csv, jugadores.csv) before it ships.

Usage: check_catalogue.py [folder]   (default: the folder this script lives in)
Prints a summary per group and per position of the correct option; exits 1 on any problem.
"""

import collections
import csv
import io
import os
import sys

GROUPS = [f"Grupo {n}" for n in range(1, 12)]
MIN_PER_GROUP = 10

HEADERS = {
    "temas.csv": ["ID", "Nombre", "Nota"],
    "preguntas.csv": ["Pregunta", "RespuestaValida", "Respuesta1", "Respuesta2", "Respuesta3", "Tema", "Grupo"],
    "jugadores.csv": ["Jugador", "Activo", "Puntuacion"],
}

# Widths of the text columns as the program's field definitions declare them.
WIDTHS = {
    "temas.csv": {"ID": 20, "Nombre": 200, "Nota": 200},
    "preguntas.csv": {"Tema": 20, "Grupo": 20},
    "jugadores.csv": {"Jugador": 200},
}
# The game query reads Tema and Grupo 10 characters wide.
GAME_QUERY_WIDTH = 10

problems = []
warnings = []


def problem(where, text):
    problems.append(f"{where}: {text}")


def warning(where, text):
    warnings.append(f"{where}: {text}")


def read_table(folder, name):
    """Returns the data rows as dicts, or None when the file cannot be used at all."""
    path = os.path.join(folder, name)
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        problem(name, f"cannot be read ({e.strerror})")
        return None
    if raw.startswith(b"\xef\xbb\xbf"):
        problem(name, "starts with a UTF-8 byte order mark")
        raw = raw[3:]
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        problem(name, f"is not valid UTF-8 (byte {e.start})")
        return None
    if text and not text.endswith("\n"):
        warning(name, "last line has no line end")

    # Each record is kept with the line on which it starts, for the messages below.
    records, numbers = [], []
    reader = csv.reader(io.StringIO(text, newline=""), delimiter=",", quotechar='"',
                        doublequote=True, strict=True)
    start = 1
    try:
        for record in reader:
            records.append(record)
            numbers.append(start)
            start = reader.line_num + 1
    except csv.Error as e:
        problem(name, f"is not well-formed CSV near line {reader.line_num} ({e})")
        return None
    if not records:
        problem(name, "is empty")
        return None

    header = records[0]
    if header != HEADERS[name]:
        problem(name, f"header is {header}, expected {HEADERS[name]}")
        return None

    rows = []
    for number, record in zip(numbers[1:], records[1:]):
        where = f"{name} line {number}"
        if len(record) != len(header):
            problem(where, f"has {len(record)} fields, expected {len(header)}")
            continue
        row = dict(zip(header, record))
        for column, value in row.items():
            if value.strip() == "":
                problem(where, f"{column} is empty")
            elif value != value.strip():
                problem(where, f"{column} has leading or trailing blanks: {value!r}")
            try:
                value.encode("cp1252")
            except UnicodeEncodeError as e:
                problem(where, f"{column} has a character outside code page 1252: {value[e.start]!r}")
        for column, width in WIDTHS[name].items():
            if len(row[column]) > width:
                problem(where, f"{column} is {len(row[column])} characters, at most {width} allowed")
        row["_where"] = where
        rows.append(row)
    if not rows:
        problem(name, "has no data rows")
    return rows


def check_topics(rows):
    ids = set()
    for row in rows:
        if row["ID"] in ids:
            problem(row["_where"], f"topic ID {row['ID']!r} appears twice")
        ids.add(row["ID"])
        if len(row["ID"]) > GAME_QUERY_WIDTH:
            warning(row["_where"], f"topic ID {row['ID']!r} is wider than the game query's {GAME_QUERY_WIDTH}")
    return ids


def check_questions(rows, topic_ids):
    seen = {}
    per_group = collections.Counter()
    per_position = collections.Counter()
    per_group_position = collections.defaultdict(collections.Counter)
    per_topic = collections.Counter()
    for row in rows:
        where = row["_where"]
        options = [row["Respuesta1"], row["Respuesta2"], row["Respuesta3"]]
        if row["Grupo"] not in GROUPS:
            problem(where, f"Grupo {row['Grupo']!r} is not one of \"Grupo 1\" .. \"Grupo 11\"")
        if topic_ids is not None and row["Tema"] not in topic_ids:
            problem(where, f"Tema {row['Tema']!r} is not a topic ID of temas.csv")
        if len(set(options)) != 3:
            problem(where, f"the three options are not distinct: {options}")
        matches = [i for i, option in enumerate(options) if option == row["RespuestaValida"]]
        if len(matches) != 1:
            problem(where, f"RespuestaValida {row['RespuestaValida']!r} equals {len(matches)} options, expected exactly 1")
        text = row["Pregunta"]
        if text in seen:
            problem(where, f"same question as {seen[text]}")
        seen.setdefault(text, where)
        if "?" in text and "¿" not in text:
            warning(where, "question has a closing ? but no opening ¿")
        if text.count("«") != text.count("»"):
            warning(where, "unbalanced « » quotes")
        per_group[row["Grupo"]] += 1
        per_topic[row["Tema"]] += 1
        if len(matches) == 1:
            letter = "ABC"[matches[0]]
            per_position[letter] += 1
            per_group_position[row["Grupo"]][letter] += 1

    for group in GROUPS:
        if per_group[group] < MIN_PER_GROUP:
            problem("preguntas.csv", f"{group} has {per_group[group]} questions, at least {MIN_PER_GROUP} needed")
    for topic in sorted((topic_ids or set()) - set(per_topic)):
        warning("preguntas.csv", f"topic {topic!r} has no question")

    print(f"Questions: {len(rows)}")
    print("Per group:            total    A    B    C")
    for group in GROUPS:
        p = per_group_position[group]
        print(f"  {group:<18} {per_group[group]:>7} {p['A']:>4} {p['B']:>4} {p['C']:>4}")
    total = sum(per_position.values()) or 1
    print("Correct option position:")
    for letter in "ABC":
        print(f"  {letter}: {per_position[letter]:>4} ({100.0 * per_position[letter] / total:.0f} %)")
    print("Per topic: " + ", ".join(f"{t} {n}" for t, n in sorted(per_topic.items())))


def check_players(rows):
    names = set()
    for row in rows:
        where = row["_where"]
        if row["Activo"] not in ("Sí", "No"):
            problem(where, f"Activo is {row['Activo']!r}, expected \"Sí\" or \"No\"")
        try:
            score = int(row["Puntuacion"])
            if not -2**31 <= score < 2**31:
                problem(where, "Puntuacion does not fit a 32-bit signed integer")
        except ValueError:
            problem(where, f"Puntuacion {row['Puntuacion']!r} is not an integer")
        if row["Jugador"] in names:
            problem(where, f"player {row['Jugador']!r} appears twice")
        names.add(row["Jugador"])
    print(f"Players: {len(rows)} ({', '.join(r['Jugador'] for r in rows)})")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    topics = read_table(folder, "temas.csv")
    questions = read_table(folder, "preguntas.csv")
    players = read_table(folder, "jugadores.csv")

    # Without a usable topics file the questions' topics cannot be judged; that file's own problem is reported.
    topic_ids = check_topics(topics) if topics is not None else None
    if topics is not None:
        print(f"Topics: {len(topics)} ({', '.join(sorted(topic_ids))})")
    if questions is not None:
        check_questions(questions, topic_ids)
    if players is not None:
        check_players(players)

    for text in warnings:
        print(f"warning: {text}")
    for text in problems:
        print(f"PROBLEM: {text}", file=sys.stderr)
    if problems:
        print(f"{len(problems)} problem(s) found.", file=sys.stderr)
        return 1
    print("Catalogue OK.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
