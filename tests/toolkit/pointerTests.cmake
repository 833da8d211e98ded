# Included by CTest after the GoogleTest cases are discovered.
set_tests_properties(
  InfoBox.RestingShowsTheHoverTextInItsFontAndLeavingRestoresTheSettings
  PROPERTIES RUN_SERIAL TRUE)
