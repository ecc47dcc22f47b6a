#!/usr/bin/env bash
# The folders of src/ are layers, each using only those below it:
#   base < scene < import < render < host < app
# (host/headless and host/sdl are backends of the host layer and belong to it;
# import/assimp and import/none are the import's drivers). Only the import
# layer includes Assimp's headers.
# Fails, naming the line, when a file includes a header of a layer above its
# own, or a header of a folder that is not a layer.
#   check_layers.sh SOURCE_DIR
set -euo pipefail
src=${1:?source folder}/src
rank() {
  case $1 in
    base) echo 0 ;; scene) echo 1 ;; import) echo 2 ;; render) echo 3 ;; host) echo 4 ;; app) echo 5 ;;
    *) echo -1 ;;
  esac
}
status=0
checked=0
while IFS= read -r file; do
  relative=${file#"$src"/}
  layer=${relative%%/*}
  [ "$layer" = "$relative" ] && continue  # main.cpp sits above every layer
  own=$(rank "$layer")
  if [ "$own" -lt 0 ]; then
    echo "$relative: src/$layer is not one of the layers" >&2
    status=1
    continue
  fi
  checked=$((checked + 1))
  if [ "$layer" != import ] && grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<assimp/' "$file" >/dev/null; then
    echo "$relative includes Assimp: only src/import may" >&2
    status=1
  fi
  while IFS=: read -r line text; do
    included=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
    target=${included%%/*}
    [ "$target" = "$included" ] && continue  # a header beside the file
    theirs=$(rank "$target")
    if [ "$theirs" -lt 0 ] || [ "$theirs" -gt "$own" ]; then
      echo "$relative:$line includes \"$included\": $layer may use only the layers below it" >&2
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -name '*.cpp' -o -name '*.h' | sort)
[ $status -eq 0 ] && echo "layers: $checked files include only their own layer and those below"
exit $status
