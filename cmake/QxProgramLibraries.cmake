# cmake -DPROGRAM=<program> -DLIBDIR=<first program folder> -DDST=<second program folder> -P QxProgramLibraries.cmake
# Puts beside the second program every library of the build that it loads, so that its folder runs
# when it is copied alone. The libraries are looked for beside the program first, then in the
# first program folder; system libraries stay where they are and are not looked at. The second program's own main
# library is never replaced by the first one's. A library is copied when the second folder lacks
# it or the first one's is newer.
cmake_minimum_required(VERSION 3.25)
if(NOT PROGRAM OR NOT LIBDIR OR NOT DST)
  message(FATAL_ERROR "PROGRAM, LIBDIR and DST must be set")
endif()
file(REAL_PATH ${LIBDIR} _libdir)
# The libraries are resolved as the program loads them: beside it, through its run path ($ORIGIN).
# One the second folder lacks is copied there from the first and the walk repeats, so that the
# libraries it loads in turn are found beside it as well. (Searching the first folder directly
# would find them too, but CMake warns about every library found only that way.)
set(_copied)
while(TRUE)
  # Only the build's own libraries are looked up and walked into: walking the system's (Qt's
  # hundred) again at each round cost about a minute of processor time.
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${PROGRAM}
    PRE_INCLUDE_REGEXES "^lib(QX|Qx|qx)"
    PRE_EXCLUDE_REGEXES ".*"
    RESOLVED_DEPENDENCIES_VAR _resolved
    UNRESOLVED_DEPENDENCIES_VAR _unresolved)
  set(_more FALSE)
  foreach(_lib IN LISTS _unresolved)
    if(EXISTS ${_libdir}/${_lib} AND NOT _lib IN_LIST _copied)
      file(COPY_FILE ${_libdir}/${_lib} ${DST}/${_lib})
      list(APPEND _copied ${_lib})
      set(_more TRUE)
    endif()
  endforeach()
  if(NOT _more)
    break()
  endif()
endwhile()
# A library already copied resolves to its copy beside the program, so the first folder's file of
# the same name is what decides whether the copy is out of date.
foreach(_lib IN LISTS _resolved)
  get_filename_component(_name ${_lib} NAME)
  set(_first ${_libdir}/${_name})
  if(EXISTS ${_first} AND NOT _name STREQUAL "libQX_Main.so")
    if(NOT EXISTS ${DST}/${_name} OR ${_first} IS_NEWER_THAN ${DST}/${_name})
      file(COPY_FILE ${_first} ${DST}/${_name})
    endif()
  endif()
endforeach()
foreach(_lib IN LISTS _unresolved)
  if(_lib MATCHES "^lib(QX|Qx|qx)")
    message(FATAL_ERROR "The second program needs ${_lib}, which the build did not make")
  endif()
endforeach()
