# Writes one language's navigation and chapter pages from its content pages, so that a
# chapter's title or sections are written in one place:
#   left_tutorial_<chapter>.htm       every chapter, the current one with its sections
#   tutorial_<chapter>.htm            the frameset of the two, which chapter links open
#   tutorial_<chapter>_<section>.htm  the same frameset scrolled to a section, made for each
#                                     one that another chapter's page links to
# A chapter's title is the first heading of right_tutorial_<chapter>.htm, its sections are
# that page's second- and third-level headings with an id (the third level listed under the
# second), and the pages' language is its html element's. A link from one chapter to a
# section of another opens that section's frameset (target "_top"), so that the navigation
# at the left shows the chapter that is read.
# words.cmake in the language folder gives the navigation's heading and the manual's title.
#   cmake -DPAGES=<language folder> -DOUT=<folder> -DCHAPTERS=index,iii,... -P navigation.cmake

string(REPLACE "," ";" chapters "${CHAPTERS}")
include(${PAGES}/words.cmake)

# A semicolon would split the texts as CMake lists; it stands as this mark in between.
set(semicolon "{semicolon}")

# The navigation's list items of `chapter`'s sections, from the headings of its `page`.
function(section_items chapter page result)
  string(REGEX MATCHALL "<h[23] id=\"[^\"]+\">[^\n]*</h[23]>" headings "${page}")
  set(items "")
  set(open "")  # what closes the item of the last second-level heading
  foreach(heading IN LISTS headings)
    string(REGEX MATCH "<h([23]) id=\"([^\"]+)\">([^\n]*)</h[23]>" _ "${heading}")
    string(CONCAT item "<li><a href=\"right_tutorial_${chapter}.htm#${CMAKE_MATCH_2}\" "
           "target=\"Content\">${CMAKE_MATCH_3}</a>")
    if(CMAKE_MATCH_1 STREQUAL "3" AND NOT open STREQUAL "")
      if(open STREQUAL "</li>\n")
        string(APPEND items "\n<ul>\n")
        set(open "</ul>\n</li>\n")
      endif()
      string(APPEND items "${item}</li>\n")
    else()
      string(APPEND items "${open}${item}")
      set(open "</li>\n")
    endif()
  endforeach()
  set(${result} "${items}${open}" PARENT_SCOPE)
endfunction()

set(linked "")
foreach(chapter IN LISTS chapters)
  set(source ${PAGES}/right_tutorial_${chapter}.htm)
  file(READ ${source} page)
  string(REPLACE ";" "${semicolon}" page "${page}")
  if(NOT page MATCHES "<html lang=\"([a-z]+)\">")
    message(FATAL_ERROR "${source}: no language in its html element")
  endif()
  set(language ${CMAKE_MATCH_1})
  if(NOT page MATCHES "<h1[^>]*>([^\n]*)</h1>")
    message(FATAL_ERROR "${source}: no first heading")
  endif()
  set(title_${chapter} "${CMAKE_MATCH_1}")
  section_items(${chapter} "${page}" sections_${chapter})
  string(REGEX MATCHALL "href=\"tutorial_[a-z]+_[A-Za-z0-9_-]+\\.htm\"" links "${page}")
  list(APPEND linked ${links})
endforeach()
list(REMOVE_DUPLICATES linked)

set(meta "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n")
set(style "<link rel=\"stylesheet\" type=\"text/css\" href=\"media/kelvanta_mod.css\">\n")

# Writes `file`: the frameset of `chapter`'s navigation and its content page at `place`
# (the page's name, with an anchor for a section).
function(write_frameset file chapter place)
  set(title "${title_${chapter}}")
  string(CONCAT frames
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
    "\"http://www.w3.org/TR/html4/frameset.dtd\">\n"
    "<html lang=\"${language}\">\n<head>\n${meta}"
    "<title>${title} &ndash; ${manualTitle}</title>\n${style}</head>\n"
    "<frameset cols=\"25%,*\">\n"
    "<frame src=\"left_tutorial_${chapter}.htm\" name=\"Navigation\" scrolling=\"yes\" "
    "marginwidth=\"20\" marginheight=\"20\">\n"
    "<frame src=\"${place}\" name=\"Content\" marginwidth=\"20\" marginheight=\"20\">\n"
    "<noframes><body><p><a href=\"${place}\">${title}</a></p></body>"
    "</noframes>\n</frameset>\n</html>\n")
  string(REPLACE "${semicolon}" ";" frames "${frames}")
  file(WRITE ${OUT}/${file} "${frames}")
endfunction()

foreach(current IN LISTS chapters)
  set(title "${title_${current}}")
  set(list "")
  foreach(chapter IN LISTS chapters)
    set(link "<a href=\"tutorial_${chapter}.htm\" target=\"_top\">${title_${chapter}}</a>")
    if(chapter STREQUAL current AND NOT sections_${chapter} STREQUAL "")
      string(APPEND list "<li class=\"current\">${link}\n<ul>\n${sections_${chapter}}</ul>\n"
             "</li>\n")
    elseif(chapter STREQUAL current)
      string(APPEND list "<li class=\"current\">${link}</li>\n")
    else()
      string(APPEND list "<li>${link}</li>\n")
    endif()
  endforeach()

  string(CONCAT navigation
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
    "\"http://www.w3.org/TR/html4/loose.dtd\">\n"
    "<html lang=\"${language}\">\n<head>\n${meta}<title>${title}</title>\n${style}</head>\n"
    "<body class=\"navigation\">\n"
    "<p><img class=\"logo\" src=\"media/kelvanta_icon.svg\" alt=\"Kelvanta\"></p>\n"
    "<h1>${title}</h1>\n<h2>${chaptersHeading}</h2>\n<ul>\n${list}</ul>\n</body>\n</html>\n")
  string(REPLACE "${semicolon}" ";" navigation "${navigation}")
  file(WRITE ${OUT}/left_tutorial_${current}.htm "${navigation}")
  write_frameset(tutorial_${current}.htm ${current} right_tutorial_${current}.htm)
endforeach()

# The section framesets of an earlier run may no longer be linked to.
file(GLOB earlier ${OUT}/tutorial_*_*.htm)
if(earlier)
  file(REMOVE ${earlier})
endif()
foreach(link IN LISTS linked)
  string(REGEX MATCH "tutorial_([a-z]+)_([A-Za-z0-9_-]+)\\.htm" file "${link}")
  write_frameset(${file} ${CMAKE_MATCH_1} "right_tutorial_${CMAKE_MATCH_1}.htm#${CMAKE_MATCH_2}")
endforeach()
