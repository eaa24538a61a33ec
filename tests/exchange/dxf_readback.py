"""Reads a drawing with ezdxf and prints what the DXF export tests check, as one JSON object.

    /usr/bin/python3 dxf_readback.py FILE.dxf

Exit code 3 when ezdxf is not installed, 2 when the file does not load.
"""
import json
import sys

try:
    import ezdxf
    from ezdxf.lldxf.encoding import decode_dxf_unicode
    from ezdxf.tools.text import caret_decode
except ImportError as error:  # the test reports this as a failure, not a skip
    print(f"ezdxf is not installed for /usr/bin/python3: {error}", file=sys.stderr)
    sys.exit(3)


def text_of(value):
    return decode_dxf_unicode(caret_decode(value))


def main(path):
    try:
        doc = ezdxf.readfile(path)
    except Exception as error:  # noqa: BLE001 - any load failure is the answer
        print(f"ezdxf cannot load {path}: {type(error).__name__}: {error}", file=sys.stderr)
        sys.exit(2)
    auditor = doc.audit()
    out = {
        "dxfversion": doc.dxfversion,
        "encoding": doc.encoding,
        "audit_errors": [str(e.message) for e in auditor.errors],
        "audit_fixes": [str(e.message) for e in auditor.fixes],
        "layers": [
            {"name": layer.dxf.name, "color": layer.dxf.color, "lineweight": layer.dxf.lineweight}
            for layer in doc.layers
        ],
        "styles": [
            {"name": s.dxf.name, "font": s.dxf.font, "oblique": s.dxf.get("oblique", 0.0)}
            for s in doc.styles
        ],
        "linetypes": {},
        "entities": [],
    }
    for lt in doc.linetypes:
        pattern = [float(t.value) for t in lt.pattern_tags.tags if t.code in (40, 49)]
        out["linetypes"][lt.dxf.name] = {"description": lt.dxf.get("description", ""), "pattern": pattern}
    for e in doc.modelspace():
        item = {"type": e.dxftype(), "layer": e.dxf.layer, "color": e.dxf.get("color", 256),
                "lineweight": e.dxf.get("lineweight", -1)}
        if e.dxf.hasattr("true_color"):
            item["true_color"] = e.dxf.true_color
        if e.dxf.hasattr("linetype"):
            item["linetype"] = e.dxf.linetype
        if e.dxf.hasattr("ltscale"):
            item["ltscale"] = e.dxf.ltscale
        t = e.dxftype()
        if t == "TEXT":
            item["text"] = text_of(e.dxf.text)
            item["insert"] = list(e.dxf.insert)
            item["height"] = e.dxf.height
            item["style"] = e.dxf.get("style", "Standard")
            item["oblique"] = e.dxf.get("oblique", 0.0)
            item["halign"] = e.dxf.get("halign", 0)
            if e.dxf.hasattr("align_point"):
                item["align_point"] = list(e.dxf.align_point)
        elif t == "LWPOLYLINE":
            item["points"] = [[p[0], p[1]] for p in e.get_points("xy")]
            item["elevation"] = e.dxf.get("elevation", 0.0)
            item["closed"] = e.closed
        elif t in ("POINT",):
            item["location"] = list(e.dxf.location)
        elif t == "LINE":
            item["start"] = list(e.dxf.start)
            item["end"] = list(e.dxf.end)
        elif t == "CIRCLE":
            item["center"] = list(e.dxf.center)
            item["radius"] = e.dxf.radius
        elif t in ("3DFACE", "SOLID"):
            item["vertices"] = [list(e.dxf.get(f"vtx{i}")) for i in range(4)]
        elif t == "HATCH":
            item["solid"] = bool(e.dxf.solid_fill)
            item["hatch_style"] = e.dxf.hatch_style
            item["paths"] = [[[v[0], v[1]] for v in p.vertices] for p in e.paths]
        out["entities"].append(item)
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
