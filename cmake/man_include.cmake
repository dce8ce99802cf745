# Writes help2man's include file OUT for TOOL: a COMMANDS section with the
# --help of each of its COMMANDS (if any), and SEE ALSO.
# cmake -DTOOL=... -DCOMMANDS="a;b" -DOUT=... -P man_include.cmake
set(text "")
if(COMMANDS)
  set(text "[COMMANDS]\n")
  foreach(command IN LISTS COMMANDS)
    execute_process(COMMAND ${TOOL} ${command} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${TOOL} ${command} --help failed")
    endif()
    # Each line as it is printed: roff's no-fill mode between .nf and .fi.
    string(REPLACE "\\" "\\e" help "${help}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
    string(APPEND text ".SS \"${command}\"\n.nf\n${help}.fi\n")
  endforeach()
endif()
string(APPEND text "[SEE ALSO]\n.BR lstinst (1),\n.BR lstpack (1),\n.BR lstcheck (1),\n.BR mkpe (1)\n")
file(WRITE ${OUT} "${text}")
