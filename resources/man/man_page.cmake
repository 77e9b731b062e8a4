# cmake -DPROGRAM=<binary> -DINCLUDE=<.h2m> -DOUTPUT=<page.1.gz> -P man_page.cmake
# A manual page from the program's own --help and --version (help2man), gzipped as Debian wants.
find_program(HELP2MAN help2man REQUIRED)
find_program(GZIP gzip REQUIRED)

# The texts in English, and the configuration's place as a user reads it rather than the one of
# whoever builds (the help shows where the configuration is).
set(ENV{LC_ALL} C.UTF-8)
set(ENV{LANGUAGE} "")
set(ENV{HOME} "~")
unset(ENV{XDG_CONFIG_HOME})

string(REGEX REPLACE "\\.gz$" "" page "${OUTPUT}")
execute_process(
  COMMAND ${HELP2MAN} --no-info --section=1 --include=${INCLUDE} --output=${page} ${PROGRAM}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "help2man failed on ${PROGRAM}")
endif()
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND ${GZIP} -9nf ${page} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${page}")
endif()
