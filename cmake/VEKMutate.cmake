# Copies IN to OUT with the text of the file PATTERN replaced by the text of
# the file REPLACEMENT. A pattern that is not found fails the build, so a
# mutant never silently becomes the real module.
file(READ ${IN} source)
file(READ ${PATTERN} pattern)
file(READ ${REPLACEMENT} replacement)
string(FIND "${source}" "${pattern}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "mutant: the pattern of ${PATTERN} is not in ${IN}")
endif()
string(REPLACE "${pattern}" "${replacement}" mutated "${source}")
file(WRITE ${OUT}.tmp "${mutated}")
file(RENAME ${OUT}.tmp ${OUT})
