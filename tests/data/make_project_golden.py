#!/usr/bin/python3
# Writes the expected project files of the golden-file tests (project_golden_*.json).
# "@FOLDER@" stands for the test's project folder.
import json

A = ("1", 5432100.125, 412345.5, 151.0, "опора ЛЭП")
B = ("2", 5432110.0, 412345.5, 152.25, "")
C = ("3", 5432105.0, 412360.75, 150.5, "")


def full(p):
    return {"name": p[0], "north": p[1], "east": p[2], "height": p[3], "annotation": p[4]}


def vertex(p):
    return {"name": p[0], "north": p[1], "east": p[2], "height": p[3]}


def boundary(p):
    return {"north": p[1], "east": p[2], "height": p[3], "name": p[0]}


def document(save_as):
    info = {
        "name": "Тест",
        "folder": "@FOLDER@",
        "survey_scale": "500",
        "contour_height": "0.25",
        "thick_contour_step": "1",
        "created_date": "2024-03-05 07:08:09",
        "modified_date": "2024-03-05 07:08:09",
        "version": "1.0",
    }
    rec = vertex if save_as else full
    graphics = {
        "points": [full(A)],
        "lines": [], "polylines": [], "polygons": [], "arcs": [], "circles": [], "fills": [],
        "texts": [],
        "contours": [{"points": [(vertex if save_as else boundary)(p) for p in (A, B, C)]}],
        "tin_triangles": [{"point_a": rec(A), "point_b": rec(B), "point_c": rec(C)}],
        "contour_lines": [{
            "elevation": 151.0,
            "polylines": [[[412345.5, 5432100.125], [412350.0, 5432105.0], [412352.5, 5432103.75]]],
            "thick": True,
        }],
        "grid_nodes": [{"east": 412340.0, "north": 5432100.0}, {"east": 412390.0, "north": 5432100.0}],
    }
    view = {
        "show_points": True,
        "show_point_names": True,
        "show_point_heights": True,
        "show_point_descriptions": False,
        "show_structure_lines": True,
        "show_surface_contours": True,
        "show_tin_surface": False,
        "show_contours": True,
        "show_symbols": True,
    }
    doc = {"project_info": info, "graphics": graphics, "view_settings": view}
    if save_as:
        doc["settings"] = {
            "autosave_path": "/home/user/Загрузки/AutoSave",
            "autosave_interval": 7,
            "cursor_size": 50,
            "language": "Русский",
        }
    return doc


for name, save_as in (("project_golden_save.json", False), ("project_golden_save_as.json", True)):
    with open(name, "w", encoding="utf-8") as f:
        f.write(json.dumps(document(save_as), indent=4, ensure_ascii=False))
