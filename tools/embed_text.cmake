# Turns a text file into a header holding it as a raw string literal.
file(READ ${IN} CONTENT)
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#pragma once\nnamespace orvane::generated {\ninline constexpr const char link_opener_js[] = R\"ORVANE_JS(${CONTENT})ORVANE_JS\";\n}\n")
