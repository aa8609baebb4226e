# Sourced by the web scripts: what Debian's emscripten needs to run.
# emcc's JavaScript steps load acorn from Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Newer node's built-in fetch trips this emscripten's generated code.
case " ${NODE_OPTIONS:-} " in *" --no-experimental-fetch "*) ;; *) export NODE_OPTIONS="${NODE_OPTIONS:-} --no-experimental-fetch";; esac
