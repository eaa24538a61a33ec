"""Writes the DXF fixtures of the exchange tests (run once by hand; the files are committed).

    python3 make_dxf_fixtures.py      # needs the ezdxf module
"""
import ezdxf

# Every entity kind the point import reads, in model space, plus what it must ignore.
doc = ezdxf.new("R2010")
msp = doc.modelspace()
blk = doc.blocks.new("TREE")
blk.add_point((900, 900, 99))                                   # block content: ignored
msp.add_point((10.0, 20.0, 30.5))                               # 1
msp.add_point((11.0, 21.0, 0.0))                                # dropped (z = 0)
msp.add_line((1, 2, 5.0), (3, 4, 6.0))                          # 2, 3
msp.add_lwpolyline([(100, 200), (101, 201), (102, 202), (103, 203), (104, 204)],
                   dxfattribs={"elevation": 12.5})              # 4..8
msp.add_polyline3d([(50, 60, 7.0), (51, 61, 0.0), (52, 62, 8.0)])  # 9, 10
msp.add_3dface([(0, 0, 0), (1, 0, 0), (1, 1, 0), (1, 1, 0)])    # 11..14 (any height)
mesh = msp.add_mesh()
with mesh.edit_data() as data:
    data.vertices = [(5, 5, 0), (6, 5, 1), (6, 6, 2)]
    data.faces = [(0, 1, 2)]                                    # 15..17 (any height)
msp.add_circle((300, 400, 9.0), radius=2)                       # 18
msp.add_arc((310, 410, 0.0), radius=2, start_angle=0, end_angle=90)  # dropped
msp.add_ellipse((320, 420, 9.5), major_axis=(5, 0, 0), ratio=0.5)  # 19
spline = msp.add_open_spline([(0, 0, 1), (10, 10, 2), (20, 0, 3), (30, 10, 0)], degree=3)
spline.fit_points = [(0, 0, 77), (30, 10, 77)]                  # 20..22 (control points only)
msp.add_solid([(40, 40, 4), (41, 40, 4), (41, 41, 0)])          # corners with z != 0
msp.add_text("Пикет", dxfattribs={"insert": (1, 1, 1)})          # ignored
msp.add_blockref("TREE", (500, 500, 5))                         # ignored
doc.layouts.get("Layout1").add_point((700, 700, 70))            # paper space: ignored
doc.saveas("dxf_entities.dxf")

# The same drawing with CR LF line ends.
with open("dxf_entities.dxf", "rb") as f:
    data = f.read()
with open("dxf_entities_crlf.dxf", "wb") as f:
    f.write(data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n"))

# 2-D points only.
doc = ezdxf.new("R2010")
for i in range(3):
    doc.modelspace().add_point((i, i))
doc.saveas("dxf_points_2d.dxf")

# An R12 drawing in code page 1251: POLYLINE/VERTEX, Cyrillic text, padded group codes.
doc = ezdxf.new("R12")
doc.encoding = "cp1251"
msp = doc.modelspace()
msp.add_text("Отметка", dxfattribs={"insert": (0, 0, 0)})
msp.add_polyline3d([(1, 1, 101.0), (2, 2, 102.0)])
msp.add_point((3, 3, 103.0))
doc.saveas("dxf_r12_cp1251.dxf")

# A binary DXF.
doc = ezdxf.new("R12")
doc.modelspace().add_point((1, 2, 3))
doc.saveas("dxf_binary.dxf", fmt="bin")
