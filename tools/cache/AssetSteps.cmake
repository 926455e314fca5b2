# Asset steps through the build's asset cache (tools/cache/AssetCache.h): each step's outputs are
# stored under a key made from its command and settings, the bytes of its inputs and the identities
# of the tools it runs, so that another build folder of the same sources (release, test, benchmarks)
# copies them instead of making them again.
#
# The cache folder: the CMake variable VELMORA_BUILD_CACHE, else the environment variable of that
# name when the build runs, else $XDG_CACHE_HOME/velmora-build, else ~/.cache/velmora-build.
#
# A tool's identity is a file of digests, made once per build folder: for a program, its version
# answer, its executable, the libraries it loads and the files it reads besides them (plugins,
# fonts); for a tool of ours, its sources and the headers they include, of it and of the libraries it
# links, and the system libraries among those. Our tools' outputs do not depend on the compiler or
# its flags (a release build's and a sanitizer build's come out alike), so such builds share entries.
include_guard(GLOBAL)

set(VELMORA_BUILD_CACHE "" CACHE PATH
    "Folder of the asset cache (empty: \$VELMORA_BUILD_CACHE, else \$XDG_CACHE_HOME/velmora-build or ~/.cache/velmora-build)")
set(VELMORA_TOOL_IDS "${CMAKE_BINARY_DIR}/asset-tools" CACHE INTERNAL "")

# velmora_identify_program(<name> <program> [VERSION_ARGS <args...>] [FILES <files...>])
# FILES: what the program reads besides the libraries it links (plugins, fonts).
function(velmora_identify_program name program)
  cmake_parse_arguments(ARG "" "" "VERSION_ARGS;FILES" ${ARGN})
  get_property(known GLOBAL PROPERTY VELMORA_TOOL_NAMES)
  if(NOT name IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY VELMORA_TOOL_NAMES "${name}")
    set_property(GLOBAL PROPERTY VELMORA_TOOL_${name}_PROGRAM "${program}")
    set_property(GLOBAL PROPERTY VELMORA_TOOL_${name}_VERSION_ARGS "${ARG_VERSION_ARGS}")
    set_property(GLOBAL PROPERTY VELMORA_TOOL_${name}_FILES "${ARG_FILES}")
  endif()
endfunction()

# velmora_identify_target(<target>): a tool of ours, known by the target's name.
function(velmora_identify_target target)
  get_property(known GLOBAL PROPERTY VELMORA_TOOL_NAMES)
  if(NOT target IN_LIST known)
    set_property(GLOBAL APPEND PROPERTY VELMORA_TOOL_NAMES "${target}")
    set_property(GLOBAL PROPERTY VELMORA_TOOL_${target}_TARGET TRUE)
  endif()
endfunction()

# velmora_cache_arguments(<args var> <depends var> <tool names...>): the cache's options for a step
# that runs those tools, and what the step depends on for them.
function(velmora_cache_arguments args_var deps_var)
  set(args)
  if(VELMORA_BUILD_CACHE)
    list(APPEND args --cache "${VELMORA_BUILD_CACHE}")
  endif()
  list(APPEND args --root "@S=${CMAKE_SOURCE_DIR}" --root "@B=${CMAKE_BINARY_DIR}")
  set(deps)
  foreach(tool ${ARGN})
    list(APPEND args --tool "${VELMORA_TOOL_IDS}/${tool}.id")
    list(APPEND deps "${VELMORA_TOOL_IDS}/${tool}.id")
    get_property(ours GLOBAL PROPERTY VELMORA_TOOL_${tool}_TARGET)
    if(ours)
      list(APPEND deps ${tool})
    endif()
  endforeach()
  set(${args_var} ${args} PARENT_SCOPE)
  set(${deps_var} ${deps} PARENT_SCOPE)
endfunction()

# velmora_asset_step(OUTPUT <files...> COMMAND <command...> [THEN <command...>] [INPUTS <files...>]
#                    [INPUT_FOLDERS <folders...>] [TOOLS <names...>] [DEPENDS <more...>] COMMENT <text>)
# COMMAND runs through velmora_cached: on a hit the outputs are copied from the cache instead. The key
# covers COMMAND, the outputs' names, the bytes of INPUTS and of every file in INPUT_FOLDERS when the
# step runs, and the TOOLS' identities. THEN runs after it either way.
function(velmora_asset_step)
  cmake_parse_arguments(ARG "" "COMMENT" "OUTPUT;COMMAND;THEN;INPUTS;INPUT_FOLDERS;TOOLS;DEPENDS" ${ARGN})
  velmora_cache_arguments(args deps ${ARG_TOOLS})
  foreach(input ${ARG_INPUTS})
    list(APPEND args --in "${input}")
  endforeach()
  foreach(folder ${ARG_INPUT_FOLDERS})
    list(APPEND args --in-folder "${folder}")
  endforeach()
  foreach(output ${ARG_OUTPUT})
    list(APPEND args --out "${output}")
  endforeach()
  set(then)
  if(ARG_THEN)
    set(then COMMAND ${ARG_THEN})
  endif()
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND velmora_cached ${args} -- ${ARG_COMMAND}
    ${then}
    DEPENDS velmora_cached ${ARG_INPUTS} ${deps} ${ARG_DEPENDS}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
endfunction()

# The pictures: SVGs rasterised by velmora_raster (tools/raster/Raster.cpp), atlas pages packed by
# velmora_atlas.
find_program(VELMORA_RSVG rsvg-convert REQUIRED)
# The art's text is set in DejaVu Sans, which the renderer finds among the system's fonts.
file(GLOB art_fonts /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf)
velmora_identify_program(rsvg-convert "${VELMORA_RSVG}" VERSION_ARGS --version FILES ${art_fonts})
velmora_identify_target(velmora_raster)
velmora_identify_target(velmora_atlas)

# velmora_art_name(<svg> <var>): how a label names the SVG's pictures, e.g. "button (tablet and phone,
# 1x to 3x)"; "<stem>~tablet.svg" and "<stem>~phone.svg" have only that device's.
function(velmora_art_name svg var)
  get_filename_component(stem "${svg}" NAME_WE)
  set(devices "tablet and phone")
  if(stem MATCHES "~(tablet|phone)$")
    set(devices "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "~(tablet|phone)$" "" stem "${stem}")
  endif()
  set(${var} "${stem} (${devices}, 1x to 3x)" PARENT_SCOPE)
endfunction()

# velmora_rasterise(<outputs var> DIR <folder> LABEL <text> SVGS <svgs...> [OPTIONS <driver options...>])
# The step that draws the SVGs' PNGs at scales 1 to 3 for tablets and phones into the folder,
# labelled "Rasterising <text>".
function(velmora_rasterise outputs_var)
  cmake_parse_arguments(ARG "" "DIR;LABEL" "SVGS;OPTIONS" ${ARGN})
  velmora_cache_arguments(cache deps rsvg-convert velmora_raster)
  set(outputs)
  foreach(svg ${ARG_SVGS})
    get_filename_component(stem "${svg}" NAME_WE)
    set(devices tablet phone)
    if(stem MATCHES "~(tablet|phone)$")
      set(devices "${CMAKE_MATCH_1}")
      string(REGEX REPLACE "~(tablet|phone)$" "" stem "${stem}")
    endif()
    foreach(device ${devices})
      foreach(scale 1x 2x 3x)
        list(APPEND outputs "${ARG_DIR}/${stem}~${scale}~${device}.png")
      endforeach()
    endforeach()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
    COMMAND velmora_raster svg ${cache} --rsvg "${VELMORA_RSVG}" --dir "${ARG_DIR}" ${ARG_OPTIONS} ${ARG_SVGS}
    DEPENDS ${ARG_SVGS} ${deps}
    COMMENT "Rasterising ${ARG_LABEL}"
    VERBATIM)
  set(${outputs_var} ${outputs} PARENT_SCOPE)
endfunction()

# velmora_atlas_page(NAME <atlas> VARIANT <v> LAYOUT <--rotate|--whole> FROM <folder> STEMS <stems...>
#                    [PACK <folder>] [TEXT_ATLAS <file>])
# The page <atlas>~<v> (PNG and atlas XML) in the packaged images from the sprites
# <folder>/<stem>~<v>.png, copied into the pack's folder too when given.
function(velmora_atlas_page)
  cmake_parse_arguments(ARG "" "NAME;VARIANT;LAYOUT;FROM;PACK;TEXT_ATLAS" "STEMS" ${ARGN})
  set(images "${VELMORA_ASSET_DIR}/images")
  set(args)
  set(inputs)
  foreach(stem ${ARG_STEMS})
    list(APPEND args "${ARG_FROM}/${stem}~${ARG_VARIANT}.png=${stem}.png")
    list(APPEND inputs "${ARG_FROM}/${stem}~${ARG_VARIANT}.png")
  endforeach()
  list(LENGTH inputs count)
  set(page "${images}/${ARG_NAME}~${ARG_VARIANT}.xml" "${images}/${ARG_NAME}~${ARG_VARIANT}.png")
  set(outputs ${page})
  if(ARG_TEXT_ATLAS)
    list(APPEND args --text-atlas "${ARG_TEXT_ATLAS}")
    list(APPEND outputs "${ARG_TEXT_ATLAS}")
  endif()
  set(copy_to_pack)
  if(ARG_PACK)
    set(copy_to_pack THEN "${CMAKE_COMMAND}" -E copy ${page} "${ARG_PACK}")
  endif()
  velmora_asset_step(OUTPUT ${outputs}
    COMMAND $<TARGET_FILE:velmora_atlas> --out "${images}" --name "${ARG_NAME}" --suffix "~${ARG_VARIANT}" ${ARG_LAYOUT}
            ${args}
    ${copy_to_pack}
    INPUTS ${inputs}
    TOOLS velmora_atlas
    COMMENT "Packing the atlas page ${ARG_NAME}~${ARG_VARIANT} (${count} sprites)")
endfunction()

# What a target of ours is made from, of it and of every library it links: its sources, its include
# folders in the tree, and the system libraries it links.
function(velmora_target_files sources_var includes_var libraries_var target)
  set(sources)
  set(includes)
  set(libraries)
  set(seen)
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<(TARGET_NAME_IF_EXISTS|LINK_ONLY):(.+)>$")
      set(item "${CMAKE_MATCH_2}")
    endif()
    if(item MATCHES "^\\$<")
      continue()
    endif()
    if(TARGET "${item}")
      get_target_property(aliased "${item}" ALIASED_TARGET)
      if(aliased)
        set(item "${aliased}")
      endif()
      if(item IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${item}")
      get_target_property(imported "${item}" IMPORTED)
      set(links)
      if(NOT imported)
        get_target_property(dir "${item}" SOURCE_DIR)
        get_target_property(item_sources "${item}" SOURCES)
        foreach(source ${item_sources})
          if(NOT source MATCHES "^\\$<")
            get_filename_component(source "${source}" ABSOLUTE BASE_DIR "${dir}")
            list(APPEND sources "${source}")
          endif()
        endforeach()
        get_target_property(item_includes "${item}" INCLUDE_DIRECTORIES)
        foreach(include ${item_includes})
          string(FIND "${include}/" "${CMAKE_SOURCE_DIR}/" at)
          if(at EQUAL 0 AND NOT include MATCHES "\\$<")
            list(APPEND includes "${include}")
          endif()
        endforeach()
        get_target_property(links "${item}" LINK_LIBRARIES)
      endif()
      get_target_property(interface "${item}" INTERFACE_LINK_LIBRARIES)
      foreach(link ${links} ${interface})
        if(link)
          list(APPEND queue "${link}")
        endif()
      endforeach()
    elseif(IS_ABSOLUTE "${item}" AND EXISTS "${item}")
      file(REAL_PATH "${item}" real)
      list(APPEND libraries "${real}")
    endif()
  endwhile()
  foreach(var sources includes libraries)
    list(REMOVE_DUPLICATES ${var})
    set(${${var}_var} ${${var}} PARENT_SCOPE)
  endforeach()
endfunction()

# Once every folder has been read: a step per tool identity, all under the target velmora_tool_ids.
function(velmora_tool_identities)
  get_property(names GLOBAL PROPERTY VELMORA_TOOL_NAMES)
  set(ids)
  foreach(name ${names})
    set(id "${VELMORA_TOOL_IDS}/${name}.id")
    get_property(program GLOBAL PROPERTY VELMORA_TOOL_${name}_PROGRAM)
    set(args)
    set(deps)
    if(program)
      get_property(version_args GLOBAL PROPERTY VELMORA_TOOL_${name}_VERSION_ARGS)
      get_property(files GLOBAL PROPERTY VELMORA_TOOL_${name}_FILES)
      list(APPEND args --program "${program}")
      foreach(arg ${version_args})
        list(APPEND args --version-arg "${arg}")
      endforeach()
      foreach(file ${files})
        list(APPEND args --file "${file}")
      endforeach()
      # The libraries it loads as well, so that an upgraded one identifies the tool again.
      execute_process(COMMAND ldd "${program}" OUTPUT_VARIABLE listing ERROR_QUIET RESULT_VARIABLE failed)
      set(deps "${program}" ${files})
      if(NOT failed)
        string(REGEX MATCHALL "=> /[^ ]+ \\(" libraries "${listing}")
        foreach(library ${libraries})
          string(REGEX REPLACE "^=> (/[^ ]+) \\($" "\\1" library "${library}")
          list(APPEND deps "${library}")
        endforeach()
      endif()
    else()
      # The step hashes the sources and the headers they include from the include folders; it runs
      # again when any header there changes, and leaves the identity as it was unless one it reads did.
      velmora_target_files(sources includes libraries ${name})
      set(deps ${sources} ${libraries})
      foreach(source ${sources})
        list(APPEND args --source "${source}")
      endforeach()
      foreach(include ${includes})
        list(APPEND args --include-dir "${include}")
        file(GLOB headers CONFIGURE_DEPENDS "${include}/*.h")
        list(APPEND deps ${headers})
      endforeach()
      foreach(library ${libraries})
        list(APPEND args --file "${library}")
      endforeach()
    endif()
    add_custom_command(OUTPUT "${id}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${VELMORA_TOOL_IDS}"
      COMMAND velmora_cached identify --out "${id}" --root "@S=${CMAKE_SOURCE_DIR}" --root "@B=${CMAKE_BINARY_DIR}"
              ${args}
      DEPENDS ${deps}
      COMMENT "Identifying ${name} for the asset cache"
      VERBATIM)
    list(APPEND ids "${id}")
  endforeach()
  add_custom_target(velmora_tool_ids DEPENDS ${ids})
  # The tools skip the leak check at exit in a sanitizer build (ToolSanitizerDefaults.cpp says why).
  # Added once the identities are taken: it shapes no output, and a release build and a sanitizer
  # build must identify a tool alike to share its entries.
  if(VELMORA_SANITIZE)
    foreach(tool velmora_cached ${names})
      get_property(ours GLOBAL PROPERTY VELMORA_TOOL_${tool}_TARGET)
      if(ours OR tool STREQUAL "velmora_cached")
        target_sources(${tool} PRIVATE "${CMAKE_SOURCE_DIR}/tools/common/ToolSanitizerDefaults.cpp")
      endif()
    endforeach()
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL velmora_tool_identities)
