# cmake -DTEMPLATE=... -DOUTPUT=... -DVERSION=... [-DCLI=path/to/lumivo-cli] -P ManPage.cmake
# Fills a man page template: @PROJECT_VERSION@, @LUMIVO_MAN_DATE@ and, when CLI is given, @LUMIVO_CLI_COMMANDS@
# with the commands "lumivo-cli --help" lists, so the page always names every command the program has.

# Text for roff: backslashes and hyphens escaped, a leading dot or quote made harmless.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(PROJECT_VERSION "${VERSION}")
string(TIMESTAMP LUMIVO_MAN_DATE "%Y-%m-%d" UTC) # follows SOURCE_DATE_EPOCH when set

set(LUMIVO_CLI_COMMANDS "")
if(CLI)
  execute_process(COMMAND "${CLI}" --help OUTPUT_VARIABLE help RESULT_VARIABLE result ERROR_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CLI} --help failed: ${result}")
  endif()
  # After the line "Příkazy:" each command is a line indented by two spaces (its usage), then its summary
  # indented by six.
  # Semicolons in the texts would split CMake's list: they travel as a placeholder until written.
  string(REPLACE ";" "<semicolon>" help "${help}")
  string(REPLACE "\n" ";" lines "${help}")
  set(in_commands FALSE)
  set(count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "^Příkazy:")
      set(in_commands TRUE)
    elseif(in_commands AND line MATCHES "^      (.+)$")
      roff_text(text "${CMAKE_MATCH_1}")
      string(APPEND LUMIVO_CLI_COMMANDS "${text}\n")
    elseif(in_commands AND line MATCHES "^  ([^ ].*)$")
      roff_text(text "${CMAKE_MATCH_1}")
      string(APPEND LUMIVO_CLI_COMMANDS ".TP\n.B ${text}\n")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${CLI} --help listed no commands")
  endif()
endif()

string(REPLACE "<semicolon>" ";" LUMIVO_CLI_COMMANDS "${LUMIVO_CLI_COMMANDS}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
