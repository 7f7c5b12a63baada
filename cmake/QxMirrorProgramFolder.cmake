# cmake -DSRC=<program folder> -DDST=<second program folder> -P QxMirrorProgramFolder.cmake
# Lays out the second program's folder from the first one's resources: settings, templates and
# their side files, samples, and the fresh databases of DB/. Programs and libraries are not copied
# (the second program has its own main library and loads the others from the first folder), nor
# what a run of the first program made there (its taxpayers' databases, logs, saved returns,
# downloads, backups). A file is copied when the second folder lacks it or the first one's is
# newer, so a database the second program wrote stays until the build makes a new one.
cmake_minimum_required(VERSION 3.25)
if(NOT SRC OR NOT DST)
  message(FATAL_ERROR "SRC and DST must be set")
endif()
set(_run_made DB log OutFile download tmp ExtTmp Backup screenshots)
file(GLOB _entries RELATIVE ${SRC} ${SRC}/*)
set(_files)
foreach(_e IN LISTS _entries)
  if(IS_DIRECTORY ${SRC}/${_e})
    if(NOT _e IN_LIST _run_made)
      file(GLOB_RECURSE _sub LIST_DIRECTORIES false RELATIVE ${SRC} ${SRC}/${_e}/*)
      list(APPEND _files ${_sub})
    endif()
  elseif(NOT _e MATCHES "\\.so(\\.[0-9.]+)?$" AND NOT _e MATCHES "\\.log$" AND NOT _e STREQUAL "QxClient")
    # Programs (ELF files) stay where they are; the program is named too, since while it is being
    # linked its file may not yet start as an ELF file.
    file(READ ${SRC}/${_e} _magic LIMIT 4 HEX)
    if(NOT _magic STREQUAL "7f454c46")
      list(APPEND _files ${_e})
    endif()
  endif()
endforeach()
foreach(_db taxdb.db Tax_Invoice.db)
  if(EXISTS ${SRC}/DB/${_db})
    list(APPEND _files DB/${_db})
  endif()
endforeach()
foreach(_f IN LISTS _files)
  if(NOT EXISTS ${DST}/${_f} OR ${SRC}/${_f} IS_NEWER_THAN ${DST}/${_f})
    get_filename_component(_dir ${DST}/${_f} DIRECTORY)
    file(MAKE_DIRECTORY ${_dir})
    file(COPY_FILE ${SRC}/${_f} ${DST}/${_f})
  endif()
endforeach()
