# Writes one language's navigation and chapter pages from its content pages, so that a
# chapter's title or sections are written in one place:
#   left_tutorial_<chapter>.htm  every chapter, the current one with its sections
#   tutorial_<chapter>.htm       the frameset of the two, which chapter links open
# A chapter's title is the first heading of right_tutorial_<chapter>.htm, its sections are
# that page's second-level headings with an id, and the pages' language is its html element's.
# words.cmake in the language folder gives the navigation's heading and the manual's title.
#   cmake -DPAGES=<language folder> -DOUT=<folder> -DCHAPTERS=index,iii,... -P navigation.cmake

string(REPLACE "," ";" chapters "${CHAPTERS}")
include(${PAGES}/words.cmake)

# A semicolon would split the texts as CMake lists; it stands as this mark in between.
set(semicolon "{semicolon}")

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
  set(sections_${chapter} "")
  string(REGEX MATCHALL "<h2 id=\"[^\"]+\">[^\n]*</h2>" headings "${page}")
  foreach(heading IN LISTS headings)
    string(REGEX MATCH "<h2 id=\"([^\"]+)\">([^\n]*)</h2>" _ "${heading}")
    string(APPEND sections_${chapter} "<li><a href=\"right_tutorial_${chapter}.htm#"
           "${CMAKE_MATCH_1}\" target=\"Content\">${CMAKE_MATCH_2}</a></li>\n")
  endforeach()
endforeach()

set(meta "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n")
set(style "<link rel=\"stylesheet\" type=\"text/css\" href=\"media/kelvanta_mod.css\">\n")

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
  string(CONCAT frames
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
    "\"http://www.w3.org/TR/html4/frameset.dtd\">\n"
    "<html lang=\"${language}\">\n<head>\n${meta}"
    "<title>${title} &ndash; ${manualTitle}</title>\n${style}</head>\n"
    "<frameset cols=\"25%,*\">\n"
    "<frame src=\"left_tutorial_${current}.htm\" name=\"Navigation\" scrolling=\"yes\" "
    "marginwidth=\"20\" marginheight=\"20\">\n"
    "<frame src=\"right_tutorial_${current}.htm\" name=\"Content\" marginwidth=\"20\" "
    "marginheight=\"20\">\n"
    "<noframes><body><p><a href=\"right_tutorial_${current}.htm\">${title}</a></p></body>"
    "</noframes>\n</frameset>\n</html>\n")
  string(REPLACE "${semicolon}" ";" navigation "${navigation}")
  string(REPLACE "${semicolon}" ";" frames "${frames}")
  file(WRITE ${OUT}/left_tutorial_${current}.htm "${navigation}")
  file(WRITE ${OUT}/tutorial_${current}.htm "${frames}")
endforeach()
