# Copies the program's private fonts out of the system's font packages into <data>/Font under
# the names the program loads. The first candidate that exists wins; a font with no candidate
# on this machine is skipped without a word (the program falls back to other fonts).
#   FONT_DIR  destination folder
cmake_minimum_required(VERSION 3.25)

set(Simplified_Chinese.ttf
    /usr/share/fonts/truetype/wqy/wqy-microhei.ttc
    /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc)
set(Velmaran-Regular.otf
    /usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf
    /usr/share/fonts/opentype/cantarell/Cantarell-VF.otf)
set(NotoSansThai-Regular.ttf
    /usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf)
set(NotoSansCJKtc-Regular.otf
    /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc
    /usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
    /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)

# A file already shipped under another name is not shipped twice: the program would load the
# same font twice for nothing.
file(MAKE_DIRECTORY "${FONT_DIR}")
set(shipped "")
foreach(target Simplified_Chinese.ttf Velmaran-Regular.otf NotoSansThai-Regular.ttf
        NotoSansCJKtc-Regular.otf)
    set(chosen "")
    foreach(candidate IN LISTS ${target})
        if(EXISTS "${candidate}" AND NOT candidate IN_LIST shipped)
            set(chosen "${candidate}")
            break()
        endif()
    endforeach()
    if(chosen)
        file(COPY_FILE "${chosen}" "${FONT_DIR}/${target}" ONLY_IF_DIFFERENT)
        list(APPEND shipped "${chosen}")
    else()
        file(REMOVE "${FONT_DIR}/${target}")
    endif()
endforeach()
