# Helpers for the install tests.
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# A PNG of the given size: the signature and the IHDR's width and height.
check_png() {
  local file=$1 width=$2 height=$3
  [ -s "$file" ] || fail "$file was not written"
  local head
  head=$(od -An -tx1 -N24 "$file" | tr -d ' \n')
  [ "${head:0:16}" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
  [ $((16#${head:32:8})) -eq "$width" ] || fail "$file is $((16#${head:32:8})) wide, not $width"
  [ $((16#${head:40:8})) -eq "$height" ] || fail "$file is $((16#${head:40:8})) high, not $height"
}
