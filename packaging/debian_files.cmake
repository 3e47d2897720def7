# Runs inside cpack once the install rules have filled the staging tree and before the .deb is
# made: adds what a Debian package carries beyond a plain install.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/photocap")

function(gzipForDebian file)
  # -n leaves out the name and time stamp, so the same input gives the same bytes.
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
  file(CHMOD "${file}.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# cpack strips the binaries with plain strip, which keeps the compiler's notes.
foreach(program photocap photocap-check)
  execute_process(COMMAND "${CPACK_PHOTOCAP_STRIP}" --remove-section=.comment --remove-section=.note
    "${root}/bin/${program}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${root}/bin/${program} failed")
  endif()
  gzipForDebian("${root}/share/man/man1/${program}.1")
endforeach()
gzipForDebian("${root}/share/man/man1/photocap-shards.1")
# Debian compresses documents over 4 kB in the documentation folder.
gzipForDebian("${doc}/README.md")

# The copyright file with the font licence's full text, which is not among the common licences of
# a Debian system: each line indented by one space, an empty line written as " .".
execute_process(
  COMMAND sed -e "s/[[:space:]]*$//" -e "s/^$/./" -e "s/^/ /" "${CPACK_PHOTOCAP_FONT_LICENSE}"
  OUTPUT_VARIABLE licenceText RESULT_VARIABLE failed)
if(failed OR licenceText STREQUAL "")
  message(FATAL_ERROR "cannot read the font licence ${CPACK_PHOTOCAP_FONT_LICENSE}")
endif()
file(READ "${CPACK_PHOTOCAP_PACKAGING_DIR}/copyright" copyright)
file(WRITE "${doc}/copyright" "${copyright}License: OFL-1.1\n${licenceText}")
file(CHMOD "${doc}/copyright" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

configure_file("${CPACK_PHOTOCAP_PACKAGING_DIR}/changelog" "${doc}/changelog" @ONLY)
gzipForDebian("${doc}/changelog")

file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(CHMOD "${root}/share/lintian" "${root}/share/lintian/overrides" PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY_FILE "${CPACK_PHOTOCAP_PACKAGING_DIR}/lintian-overrides" "${root}/share/lintian/overrides/photocap")
file(CHMOD "${root}/share/lintian/overrides/photocap" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
