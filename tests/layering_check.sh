#!/usr/bin/env bash
# Fails when a source file includes a header of a layer to its right
# (core <- exchange <- actions <- canvas <- gui), or when a Qhull, CGAL, GEOS or Clipper
# header appears outside the one wrapper file of that library.
set -u
root="${1:-$(dirname "$0")/..}"
cd "$root/src" || exit 2

layers=(core exchange actions canvas gui)
rank() {
    local i
    for i in "${!layers[@]}"; do
        [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

status=0
while IFS= read -r -d '' file; do
    layer=${file%%/*}
    own=$(rank "$layer")
    [ "$own" -lt 0 ] && continue   # main.cpp sits on top of everything
    while IFS= read -r inc; do
        target=${inc%%/*}
        r=$(rank "$target")
        if [ "$r" -gt "$own" ]; then
            echo "layering: $file includes \"$inc\" (layer $target is to the right of $layer)"
            status=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find . \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0')

# library header pattern | the one file allowed to include it
wrappers=(
    'libqhull_r/|core/tin/qhull_gate.cpp'
    'CGAL/|core/tin/constrained_triangulation.cpp'
    'geos_c.h|exchange/geos_clip.cpp'
    'clipper.hpp|exchange/clipper_clip.cpp'
    'polyclipping/|exchange/clipper_clip.cpp'
)
for entry in "${wrappers[@]}"; do
    pattern=${entry%%|*}
    allowed=${entry#*|}
    while IFS= read -r hit; do
        [ -z "$hit" ] && continue
        if [ "$hit" != "$allowed" ]; then
            echo "wrapper: $hit includes a $pattern header (only $allowed may)"
            status=1
        fi
    done < <(grep -rlE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$pattern" --include='*.h' --include='*.cpp' . | sed 's#^\./##')
done

[ "$status" -eq 0 ] && echo "layering: every include follows the layer order"
exit "$status"
