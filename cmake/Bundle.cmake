# Lays out application bundles in the build tree, as on macOS:
#   <bundle>/Contents/Info.plist
#   <bundle>/Contents/MacOS/<program>
#   <bundle>/Contents/Resources/    images (rendered from resources/images/*.svg at twice their
#                                   point size), Fonts/, LicenseAgreement.txt
#
#   kq_bundle_resources(<target> <bundle dir>)
#       a target (built by default) that fills the bundle's Info.plist and Resources.
#   kq_bundle_executable(<executable target> <bundle dir> <folder below Contents>)
#       puts the program into the bundle (MacOS, Library/LaunchServices, Library/Executables)
#       and makes it depend on that bundle's resources when they are laid out by this file.
#
# The application bundle is KQ_BUNDLE_DIR; its resources target is kitloom_bundle_resources.
# Test programs that load resources get a bundle of their own in their build folder.
# Included once, by the top-level CMakeLists.txt, so every folder sees KQ_BUNDLE_DIR.

set(KQ_BUNDLE_DIR "${CMAKE_BINARY_DIR}/OV-Kitloom.app")
set(KQ_FONT_DIR "${CMAKE_SOURCE_DIR}/build/fonts/ttf" CACHE PATH
    "TrueType faces of the user interface, installed by scripts/fonts.sh")
find_program(KQ_RSVG_CONVERT rsvg-convert REQUIRED)

function(kq_bundle_resources target bundle)
  set(resources "${bundle}/Contents/Resources")
  set(outputs "")

  file(GLOB images CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/images/*.svg")
  foreach(svg IN LISTS images)
    get_filename_component(name "${svg}" NAME_WE)
    set(png "${resources}/${name}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${resources}"
      COMMAND ${KQ_RSVG_CONVERT} --zoom=2 --output "${png}" "${svg}"
      DEPENDS "${svg}" VERBATIM)
    list(APPEND outputs "${png}")
  endforeach()

  file(GLOB fonts CONFIGURE_DEPENDS "${KQ_FONT_DIR}/*.ttf")
  if(NOT fonts)
    message(WARNING "No fonts in ${KQ_FONT_DIR}: run scripts/fonts.sh (scripts/setup.sh does)")
  endif()
  foreach(font IN LISTS fonts)
    get_filename_component(name "${font}" NAME)
    set(copy "${resources}/Fonts/${name}")
    add_custom_command(OUTPUT "${copy}"
      COMMAND ${CMAKE_COMMAND} -E copy_if_different "${font}" "${copy}"
      DEPENDS "${font}" VERBATIM)
    list(APPEND outputs "${copy}")
  endforeach()

  set(licence "${resources}/LicenseAgreement.txt")
  add_custom_command(OUTPUT "${licence}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            "${CMAKE_SOURCE_DIR}/resources/LicenseAgreement.txt" "${licence}"
    DEPENDS "${CMAKE_SOURCE_DIR}/resources/LicenseAgreement.txt" VERBATIM)
  list(APPEND outputs "${licence}")

  configure_file("${CMAKE_SOURCE_DIR}/resources/Info.plist.in" "${bundle}/Contents/Info.plist" @ONLY)
  add_custom_target(${target} ALL DEPENDS ${outputs})
  set_property(GLOBAL PROPERTY "KQ_BUNDLE_RESOURCES_${bundle}" ${target})
endfunction()

function(kq_bundle_executable target bundle folder)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${bundle}/Contents/${folder}")
  get_property(resources GLOBAL PROPERTY "KQ_BUNDLE_RESOURCES_${bundle}")
  if(resources)
    add_dependencies(${target} ${resources})
  endif()
endfunction()

kq_bundle_resources(kitloom_bundle_resources "${KQ_BUNDLE_DIR}")
