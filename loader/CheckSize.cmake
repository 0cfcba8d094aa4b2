# Fails when FILE is MAX bytes or larger.
file(SIZE "${FILE}" size)
message(STATUS "${FILE}: ${size} bytes (limit ${MAX})")
if(NOT size LESS MAX)
  message(FATAL_ERROR "${FILE} is ${size} bytes: it must stay under ${MAX} bytes")
endif()
