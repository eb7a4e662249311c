# Renders one skin picture source into PNGs at 1x and 1.5x (for 96 and 144 DPI).
#   SVG      the source
#   OUT_DIR  where the PNGs go
#   RSVG     the rsvg-convert program
# A source named "x.states.svg" is a button: x_normal, x_hot and x_pushed are drawn from it by
# turning on its hover plate (the rect with fill-opacity="0") and recolouring its glyph.
# A source named "p.tab.svg" is a device tab: p + device_normal, _selected, _synchro_normal and
# _synchro_selected. Any other "x.svg" gives x.png.
cmake_minimum_required(VERSION 3.25)

set(glyph "#8B93A5")
set(plate "#1E232D")
set(accent "#2EC5FF")

function(render text name)
    foreach(scale 1 1.5)
        if(scale STREQUAL "1")
            set(out "${OUT_DIR}/${name}.png")
        else()
            set(out "${OUT_DIR}/${name}@1.5x.png")
        endif()
        set(tmp "${OUT_DIR}/.${name}.render.svg")
        file(WRITE "${tmp}" "${text}")
        execute_process(COMMAND "${RSVG}" --zoom ${scale} --output "${out}" "${tmp}"
            RESULT_VARIABLE rc ERROR_VARIABLE err)
        file(REMOVE "${tmp}")
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "rsvg-convert failed for ${SVG}: ${err}")
        endif()
    endforeach()
endfunction()

file(READ "${SVG}" source)
get_filename_component(file "${SVG}" NAME)
file(MAKE_DIRECTORY "${OUT_DIR}")

if(file MATCHES "^(.+)\\.states\\.svg$")
    set(name "${CMAKE_MATCH_1}")
    render("${source}" "${name}_normal")
    string(REPLACE "fill-opacity=\"0\"" "fill-opacity=\"1\"" lit "${source}")
    if(name STREQUAL "closebtn")
        string(REPLACE "${plate}" "#E5484D" hot "${lit}")
        string(REPLACE "${glyph}" "#FFFFFF" hot "${hot}")
        string(REPLACE "${plate}" "#C23A3F" pushed "${lit}")
        string(REPLACE "${glyph}" "#FFFFFF" pushed "${pushed}")
    else()
        string(REPLACE "${glyph}" "#F2F4F8" hot "${lit}")
        string(REPLACE "${plate}" "#161A21" pushed "${lit}")
        string(REPLACE "${glyph}" "${accent}" pushed "${pushed}")
    endif()
    render("${hot}" "${name}_hot")
    render("${pushed}" "${name}_pushed")
elseif(file MATCHES "^(.*)\\.tab\\.svg$")
    set(prefix "${CMAKE_MATCH_1}")
    string(REPLACE "#171A21" "#132630" selected "${source}")
    string(REPLACE "#2A303B" "${accent}" selected "${selected}")
    string(REPLACE "${glyph}" "${accent}" selected "${selected}")
    string(REPLACE "<g id=\"sync\" opacity=\"0\">" "<g id=\"sync\">" synchro "${source}")
    string(REPLACE "<g id=\"sync\" opacity=\"0\">" "<g id=\"sync\">" synchro_selected "${selected}")
    render("${source}" "${prefix}device_normal")
    render("${selected}" "${prefix}device_selected")
    render("${synchro}" "${prefix}device_synchro_normal")
    render("${synchro_selected}" "${prefix}device_synchro_selected")
else()
    string(REGEX REPLACE "\\.svg$" "" name "${file}")
    render("${source}" "${name}")
endif()
