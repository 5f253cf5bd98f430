#!/usr/bin/env python3
"""Writes the hand-made seeds of gnr_fuzz_collada into the folder given (fuzz/corpus/collada):
the kinds of document the COLLADA decoder's tests write by hand."""
import os
import sys

HEAD = ('<?xml version="1.0" encoding="utf-8"?>\n'
        '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">\n'
        '<asset><unit name="meter" meter="1"/><up_axis>Z_UP</up_axis></asset>\n')


def document(libraries, scene="s"):
    return HEAD + libraries + '<scene><instance_visual_scene url="#%s"/></scene>\n</COLLADA>\n' % scene


def source(sid, values, stride):
    names = "ST" if stride == 2 else "XYZ"
    params = "".join('<param name="%s" type="float"/>' % names[i] for i in range(stride))
    return ('<source id="%s"><float_array id="%s-a" count="%d">%s</float_array><technique_common>'
            '<accessor source="#%s-a" count="%d" stride="%d">%s</accessor></technique_common></source>\n'
            % (sid, sid, len(values), " ".join(str(v) for v in values), sid, len(values) // stride, stride, params))


def geometry(gid, positions, primitives, more=""):
    return ('<library_geometries><geometry id="%s" name="%s"><mesh>%s%s<vertices id="%s-v">'
            '<input semantic="POSITION" source="#%s-p"/></vertices>%s</mesh></geometry></library_geometries>\n'
            % (gid, gid, source(gid + "-p", positions, 3), more, gid, gid, primitives))


VERTEX = '<input semantic="VERTEX" source="#g-v" offset="0"/>'
SEVEN = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0, 0, 2, 1, 0, 3, 0, 0]
TRIANGLE = geometry("g", [0, 0, 0, 1, 0, 0, 0, 1, 0], '<triangles count="1">' + VERTEX + '<p>0 1 2</p></triangles>')


def scene(nodes):
    return '<library_visual_scenes><visual_scene id="s">%s</visual_scene></library_visual_scenes>\n' % nodes


SEEDS = {
    "fan.dae": document(geometry("g", SEVEN, '<trifans count="1">' + VERTEX + '<p>0 1 2 3 4</p></trifans>') +
                        scene('<node id="n"><instance_geometry url="#g"/></node>')),
    "strip.dae": document(geometry("g", SEVEN, '<tristrips count="1">' + VERTEX + '<p>0 1 2 3 4</p></tristrips>') +
                          scene('<node id="n"><instance_geometry url="#g"/></node>')),
    "cycle.dae": document(TRIANGLE + '<library_nodes><node id="L1"><instance_geometry url="#g"/>'
                          '<instance_node url="#L2"/></node><node id="L2"><instance_node url="#L1"/></node>'
                          '</library_nodes>\n' + scene('<node id="N"><matrix>2 0 0 1 0 1 0 2 0 0 1 3 0 0 0 1</matrix>'
                                                       '<instance_node url="#L1"/></node>')),
    "extras.dae": document(TRIANGLE + scene(
        '<node id="n"><instance_geometry url="#g"/><extra><technique profile="Quarnel"><attributes>'
        '<attr key="f" type="float"><v>1.5</v><v>2</v></attr><attr key="i" type="int"><v>-7</v></attr>'
        '<attr key="b" type="bool"><v>true</v></attr><attr key="s" type="string"><v>b&amp;c</v></attr>'
        '</attributes></technique></extra></node>')),
    "repair.dae": document(
        '<library_images><image id="img"><init_from>tex.png</init_from></image></library_images>\n'
        '<library_effects><effect id="e"><profile_COMMON><technique sid="t"><phong><diffuse>'
        '<texture texture="img" texcoord="UV0"/></diffuse><specular><texture texture="img" texcoord="UV0"/>'
        '</specular><shininess><float>20</float></shininess></phong></technique></profile_COMMON></effect>'
        '</library_effects>\n<library_materials><material id="M" name="M"><instance_effect url="#e"/></material>'
        '</library_materials>\n' +
        geometry("g", [0, 0, 0, 1, 0, 0, 0, 1, 0],
                 '<triangles count="1" material="sm">' + VERTEX +
                 '<input semantic="TEXCOORD" source="#g-uv" offset="0" set="0"/><p>0 1 2</p></triangles>',
                 source("g-uv", [0, 0, 1, 0, 0, 1], 2)) +
        scene('<node id="n"><instance_geometry url="#g"><bind_material><technique_common>'
              '<instance_material symbol="sm" target="#M"><bind_vertex_input semantic="UV0" '
              'input_semantic="TEXCOORD" input_set="0"/></instance_material></technique_common></bind_material>'
              '</instance_geometry></node>')),
}

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)
for name, text in SEEDS.items():
    with open(os.path.join(folder, name), "w") as f:
        f.write(text)
